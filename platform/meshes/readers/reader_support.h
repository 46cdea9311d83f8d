#pragma once
// Small pieces several model readers share.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/meshes/mesh_model.h"

namespace tv::readers {

// Appends a polygon of `n` corners as a fan of n - 2 triangles. Fans are right
// for the convex polygons exporters write; fewer than three corners add none.
inline void appendFan(std::vector<uint32_t>& out, const uint32_t* corners, size_t n) {
    for (size_t i = 2; i < n; ++i) {
        out.push_back(corners[0]);
        out.push_back(corners[i - 1]);
        out.push_back(corners[i]);
    }
}

// Newell's normal of a polygon (corners index `pts`), as long as twice its
// area: robust for polygons that are not quite planar.
TAffineVector polygonNormal(const std::vector<TAffineVector>& pts, const std::vector<uint32_t>& poly);
TAffineVector polygonNormal(const std::vector<TAffineVector>& pts, const uint32_t* poly, size_t n);

// Point tests one file may spend on ear clipping before its readers fall back
// to fans: crafted files of huge concave polygons must not keep a reader busy
// for minutes.
inline constexpr uint64_t kEarClipBudget = uint64_t(1) << 26;

// Splits a polygon (corners index `pts`) into triangles by clipping ears in
// the plane `normal` faces, so concave outlines come out right; returns
// corner positions in `poly` by threes, in the polygon's own turning order.
// Falls back to a fan for what is left when no ear remains (a polygon that
// crosses itself) or once `budget` is spent; every step takes from `budget`.
std::vector<size_t> triangulate(const std::vector<TAffineVector>& pts, const std::vector<uint32_t>& poly,
                                const TAffineVector& normal, uint64_t& budget);
// The same for the `n` corners at `poly`, into `tris` (cleared first), with
// `ring` as working space: a reader calling it per polygon allocates nothing
// once the two have grown.
void triangulate(const std::vector<TAffineVector>& pts, const uint32_t* poly, size_t n, const TAffineVector& normal,
                 uint64_t& budget, std::vector<size_t>& tris, std::vector<size_t>& ring);

// True when `poly` is strictly convex in the plane `normal` faces and goes
// round once, so that a fan covers it exactly.
bool isConvexPolygon(const std::vector<TAffineVector>& pts, const std::vector<uint32_t>& poly,
                     const TAffineVector& normal);

// OBJ-style line continuation: a backslash ending a line (blanks may follow
// it) joins the next line to it. Returns false, leaving `out` alone, when
// `in` has none; otherwise `out` holds the joined text, never longer than
// `in`. The line ends taken out of a joined line follow it as empty lines, so
// every line after it keeps its number. Comment lines ('#') never continue:
// exporters end them with Windows folder names.
bool joinContinuedLines(const std::vector<uint8_t>& in, std::vector<uint8_t>& out);

// `name` as a file beside `modelFile` (in the model's folder); `name` itself
// when it is absolute or the model has no folder.
std::string besideModel(const std::string& modelFile, const std::string& name);

// The face-group mesh's first triangle face group with material `material`,
// made at the end of the list if it has none yet.
TFaceGroup& triangleGroupFor(TMeshObject& mesh, const std::string& material);

// Smooth per-vertex normals from the triangles of every face group (area
// weighted), for formats that store none.
void computeNormals(TMeshObject& mesh);

}  // namespace tv::readers

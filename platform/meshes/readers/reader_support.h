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

#pragma once
// Biquadratic Bezier patches as curved map surfaces store them: a grid of
// control points (both sides odd, at least 3) made of 3x3 sub-patches that
// share their border rows and columns.
//
// Every patch is tessellated at one fixed level, and a border curve depends
// only on its own three control points, evaluated so that walking it in
// either direction gives the same bits. Neighbouring patches that share an
// edge therefore produce identical vertices along it: no cracks.
#include <cstdint>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/vector_math.h"
#include "platform/meshes/mesh_model.h"

namespace tv {

struct TPatchVertex {
    TAffineVector Position;
    TAffineVector Normal;
    TTexPoint TexCoord{0, 0};
    TTexPoint LightMapCoord{0, 0};
    TColorVector Color{1, 1, 1, 1};
};

struct TPatchGrid {
    int Columns = 0, Rows = 0;         // vertices across and down
    std::vector<TPatchVertex> Vertices;  // row-major, Columns x Rows
};

// Number of vertices a width x height control grid gives at `level`
// subdivisions per sub-patch side (for budgets before tessellating).
uint64_t patchVertexCount(int width, int height, int level);

// Tessellates a row-major width x height control grid. Fails when the sizes
// are not odd and at least 3, when the grid holds fewer points than that, or
// when the level is below 1.
TPatchGrid tessellatePatch(const TPatchVertex* control, int width, int height, int level);

// Two triangles per grid cell, as indices into the grid's vertices.
std::vector<uint32_t> patchTriangles(const TPatchGrid& grid);

}  // namespace tv

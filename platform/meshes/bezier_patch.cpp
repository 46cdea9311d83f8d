#include "platform/meshes/bezier_patch.h"

#include <string>

#include "platform/core/error.h"

namespace tv {

namespace {

// Quadratic Bernstein weights at s = j / level, with r = 1 - s computed as
// (level - j) / level so that the reversed parameter swaps s and r exactly.
struct Weights {
    float b0, b1, b2;
};

Weights weightsAt(int j, int level) {
    const float s = static_cast<float>(j) / static_cast<float>(level);
    const float r = static_cast<float>(level - j) / static_cast<float>(level);
    return {r * r, 2.0f * (s * r), s * s};
}

// The outer weights are summed first: reversing the curve swaps a and c and
// b0 and b2, and addition is commutative, so both directions agree bit for bit.
// At an end (s = 0 or 1) the result is the end point itself.
float blend(float a, float b, float c, const Weights& w) { return (a * w.b0 + c * w.b2) + b * w.b1; }

TAffineVector blend(const TAffineVector& a, const TAffineVector& b, const TAffineVector& c, const Weights& w) {
    return {blend(a.x, b.x, c.x, w), blend(a.y, b.y, c.y, w), blend(a.z, b.z, c.z, w)};
}

TTexPoint blend(const TTexPoint& a, const TTexPoint& b, const TTexPoint& c, const Weights& w) {
    return {blend(a[0], b[0], c[0], w), blend(a[1], b[1], c[1], w)};
}

TColorVector blend(const TColorVector& a, const TColorVector& b, const TColorVector& c, const Weights& w) {
    return {blend(a.x, b.x, c.x, w), blend(a.y, b.y, c.y, w), blend(a.z, b.z, c.z, w), blend(a.w, b.w, c.w, w)};
}

TPatchVertex blend(const TPatchVertex& a, const TPatchVertex& b, const TPatchVertex& c, const Weights& w) {
    TPatchVertex v;
    v.Position = blend(a.Position, b.Position, c.Position, w);
    v.Normal = blend(a.Normal, b.Normal, c.Normal, w);
    v.TexCoord = blend(a.TexCoord, b.TexCoord, c.TexCoord, w);
    v.LightMapCoord = blend(a.LightMapCoord, b.LightMapCoord, c.LightMapCoord, w);
    v.Color = blend(a.Color, b.Color, c.Color, w);
    return v;
}

void checkSizes(int width, int height, int level) {
    if (width < 3 || height < 3 || width % 2 == 0 || height % 2 == 0)
        fail("a curved patch of " + std::to_string(width) + " x " + std::to_string(height) +
             " control points is not made of 3 x 3 pieces (both sizes must be odd and at least 3)");
    if (level < 1) fail("a curved patch needs at least one subdivision");
}

}  // namespace

uint64_t patchVertexCount(int width, int height, int level) {
    if (width < 3 || height < 3 || level < 1) return 0;
    const uint64_t cols = static_cast<uint64_t>((width - 1) / 2) * static_cast<uint64_t>(level) + 1;
    const uint64_t rows = static_cast<uint64_t>((height - 1) / 2) * static_cast<uint64_t>(level) + 1;
    return cols * rows;
}

TPatchGrid tessellatePatch(const TPatchVertex* control, int width, int height, int level) {
    checkSizes(width, height, level);
    const int piecesX = (width - 1) / 2, piecesY = (height - 1) / 2;
    TPatchGrid grid;
    grid.Columns = piecesX * level + 1;
    grid.Rows = piecesY * level + 1;
    grid.Vertices.resize(static_cast<size_t>(grid.Columns) * static_cast<size_t>(grid.Rows));

    std::vector<Weights> weights(static_cast<size_t>(level) + 1);
    for (int j = 0; j <= level; ++j) weights[static_cast<size_t>(j)] = weightsAt(j, level);

    auto at = [&](int col, int row) -> const TPatchVertex& {
        return control[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col)];
    };
    for (int gy = 0; gy < grid.Rows; ++gy) {
        // The last row of vertices belongs to the last piece (at its far end).
        const int py = gy / level < piecesY ? gy / level : piecesY - 1;
        const Weights& wv = weights[static_cast<size_t>(gy - py * level)];
        for (int gx = 0; gx < grid.Columns; ++gx) {
            const int px = gx / level < piecesX ? gx / level : piecesX - 1;
            const Weights& wu = weights[static_cast<size_t>(gx - px * level)];
            TPatchVertex rows[3];
            for (int k = 0; k < 3; ++k) {
                const int r = 2 * py + k, c = 2 * px;
                rows[k] = blend(at(c, r), at(c + 1, r), at(c + 2, r), wu);
            }
            TPatchVertex v = blend(rows[0], rows[1], rows[2], wv);
            v.Normal = normalized(v.Normal);
            grid.Vertices[static_cast<size_t>(gy) * static_cast<size_t>(grid.Columns) + static_cast<size_t>(gx)] = v;
        }
    }
    return grid;
}

std::vector<uint32_t> patchTriangles(const TPatchGrid& grid) {
    std::vector<uint32_t> out;
    if (grid.Columns < 2 || grid.Rows < 2) return out;
    out.reserve(static_cast<size_t>(grid.Columns - 1) * static_cast<size_t>(grid.Rows - 1) * 6);
    const uint32_t cols = static_cast<uint32_t>(grid.Columns);
    for (uint32_t y = 0; y + 1 < static_cast<uint32_t>(grid.Rows); ++y)
        for (uint32_t x = 0; x + 1 < cols; ++x) {
            const uint32_t v00 = y * cols + x, v10 = v00 + 1, v01 = v00 + cols, v11 = v01 + 1;
            out.insert(out.end(), {v00, v10, v01, v10, v11, v01});
        }
    return out;
}

}  // namespace tv

#pragma once
// Triangles that can leave no fragment, found before they are sent.
//
// A filled triangle makes a fragment only for a pixel whose centre it
// covers (without multisampling or polygon smoothing). A crowd seen from
// afar is mostly triangles smaller than a pixel that cover no centre; a
// software rasteriser still transforms, sets up and bins every one of them
// on the drawing thread. Leaving those out of the index list changes no
// pixel, no depth value and no stencil value: every triangle that is kept
// is drawn as before, in the same order, from the same vertices.
//
// The test is conservative: a centre within kCoverageMargin pixels of a
// triangle counts as covered (far above the rounding of either side's
// transform and the rasteriser's snapping to sub-pixel positions), a
// triangle with a corner on or behind the eye plane, or with a non-finite
// corner, is kept, and so is any triangle spanning more than a few centres.
#include <cstdint>
#include <vector>

#include "platform/core/vector_math.h"

namespace tv {

inline constexpr float kCoverageMargin = 1.0f / 32;

// Where the pipeline puts a vertex: object space to clip space, then the
// viewport in window pixels.
struct TWindowMapping {
    TMatrix toClip = TMatrix::identity();  // model-view times projection (row vectors)
    float x = 0, y = 0, width = 0, height = 0;
};

// A vertex in window pixels; w <= 0 (or not finite): not placed.
struct TWindowPoint {
    float x = 0, y = 0, w = 0;
};

// Places each of `vertices` in the window.
void placeInWindow(const TWindowMapping& m, const TAffineVector* vertices, size_t count, std::vector<TWindowPoint>& out);

// Appends to `kept` the triangles (index triples) of `indices` that may
// cover a pixel centre of the viewport; a trailing partial triple is kept as
// it is. Every index must be below points.size(). Returns how many
// triangles were left out.
size_t keepCoveringTriangles(const TWindowMapping& m, const std::vector<TWindowPoint>& points, const uint32_t* indices,
                             size_t count, std::vector<uint32_t>& kept);

// Whether the bound drawing state makes fragments only at covered pixel
// centres: rendering (not selecting or feedback), both faces filled, no
// polygon smoothing, no multisampling. A GL context must be current.
bool coverageByPixelCentres();

// The current GL model-view, projection and viewport (a context must be
// current).
TWindowMapping currentWindowMapping();

}  // namespace tv

#pragma once
// What one frame of a viewer cost: the triangles and draw calls it sent to
// the driver, the objects the walk drew and culled, and where its time went.
// A viewer keeps the figures of its last frame for the host to read.
//
// The counts are gathered at the drawing calls themselves: whatever issues a
// glDraw*/glBegin draw or replays a display list reports it with
// countDraw() / countDrawCounts(), so that a new kind of object or a new
// drawing path (batched, instanced) keeps the figures exact by adding one
// line beside its draw.
#include <chrono>
#include <cstdint>

#include "platform/render/gl.h"

namespace tv {

// Work sent to the driver: triangles (strips, fans, quads and polygons as
// the triangles they make; lines and points none) and draw calls.
struct TDrawCounts {
    uint64_t triangles = 0;
    uint64_t drawCalls = 0;

    TDrawCounts& operator+=(const TDrawCounts& o) {
        triangles += o.triangles;
        drawCalls += o.drawCalls;
        return *this;
    }
};

struct TRenderStats {
    TDrawCounts draws;
    uint64_t objectsDrawn = 0;   // objects whose drawing sent a draw call (an amalgamated group is one)
    uint64_t objectsCulled = 0;  // objects the walk skipped as outside the view
    // Milliseconds. Walking: the pass outside the objects' own drawing
    // (matrices, culling, sorting, materials). Drawing: the clear and the
    // objects' drawing calls, as long as the driver takes to queue them.
    // Presenting: everything after the pass until the frame is on the
    // window (resolving, read-back or blit, swap); a driver that rasterises
    // behind the calls finishes the frame's pixels there.
    double walkMs = 0, drawMs = 0, presentMs = 0;
};

// Triangles made by `count` vertices (or indices) drawn as `mode`.
uint64_t trianglesOf(GLenum mode, uint64_t count);

// The draw counts of the frame being rendered; null when no counted render
// is running (picking, pictures, display-list compiles counted elsewhere).
TDrawCounts* activeDrawCounts();

// One draw call of `count` vertices as `mode`, repeated `instances` times.
inline void countDraw(GLenum mode, uint64_t count, uint64_t instances = 1) {
    if (TDrawCounts* c = activeDrawCounts()) {
        c->triangles += trianglesOf(mode, count) * instances;
        ++c->drawCalls;
    }
}
// Draws recorded earlier (a display list's contents) replayed as a whole.
inline void countDrawCounts(const TDrawCounts& counts) {
    if (TDrawCounts* c = activeDrawCounts()) *c += counts;
}

// For the lifetime of the scope, draws count into `target` (null: nowhere);
// the previous target comes back after it, so scopes nest.
class TDrawCountScope {
public:
    explicit TDrawCountScope(TDrawCounts* target);
    ~TDrawCountScope();
    TDrawCountScope(const TDrawCountScope&) = delete;
    TDrawCountScope& operator=(const TDrawCountScope&) = delete;

private:
    TDrawCounts* previous_;
};

// The walk's object counts and its split of time between walking and
// drawing, for the frame being rendered; null when none is counted.
TRenderStats* activeRenderStats();
class TRenderStatsScope {
public:
    explicit TRenderStatsScope(TRenderStats* target);
    ~TRenderStatsScope();
    TRenderStatsScope(const TRenderStatsScope&) = delete;
    TRenderStatsScope& operator=(const TRenderStatsScope&) = delete;

private:
    TRenderStats* previous_;
    TDrawCountScope draws_;
};

using TStatsClock = std::chrono::steady_clock;
inline double millisecondsSince(TStatsClock::time_point start) {
    return std::chrono::duration<double, std::milli>(TStatsClock::now() - start).count();
}

}  // namespace tv

#include "platform/meshes/pixel_coverage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/render/gl.h"

namespace tv {

namespace {

// More centres than this under a triangle's box: kept without looking
// closer (such a triangle almost always covers one).
constexpr float kMostCentresTested = 16;

bool coversCentre(const TWindowPoint& a, const TWindowPoint& b, const TWindowPoint& c, int x0, int x1, int y0, int y1) {
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    const float s = area >= 0 ? 1.0f : -1.0f;
    // Each edge's function, scaled so that the margin is a distance in
    // pixels: a centre counts as inside when it lies at most the margin
    // outside every edge.
    struct Edge {
        float dx, dy, px, py, slack;
    };
    auto edge = [&](const TWindowPoint& p, const TWindowPoint& q) {
        const float dx = q.x - p.x, dy = q.y - p.y;
        return Edge{s * dx, s * dy, p.x, p.y, -kCoverageMargin * std::sqrt(dx * dx + dy * dy)};
    };
    const Edge e[3] = {edge(a, b), edge(b, c), edge(c, a)};
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
            bool inside = true;
            for (const Edge& k : e) inside = inside && k.dx * (cy - k.py) - k.dy * (cx - k.px) >= k.slack;
            if (inside) return true;
        }
    return false;
}

// The same test for a box holding one centre, without branches: most
// triangles that reach the test are of this kind, and whether they cover
// its centre is as good as random to the processor's branch prediction.
bool coversOneCentre(const TWindowPoint& a, const TWindowPoint& b, const TWindowPoint& c, int x, int y) {
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    const float s = area >= 0 ? 1.0f : -1.0f;
    const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
    auto holds = [&](const TWindowPoint& p, const TWindowPoint& q) {
        const float dx = s * (q.x - p.x), dy = s * (q.y - p.y);
        return dx * (cy - p.y) - dy * (cx - p.x) >= -kCoverageMargin * std::sqrt(dx * dx + dy * dy);
    };
    return holds(a, b) & holds(b, c) & holds(c, a);
}

}  // namespace

void placeInWindow(const TWindowMapping& m, const TAffineVector* v, size_t count, std::vector<TWindowPoint>& out) {
    out.resize(count);
    const float hx = m.width / 2, hy = m.height / 2;
    const TMatrix& t = m.toClip;
    for (size_t i = 0; i < count; ++i) {
        const TAffineVector& p = v[i];
        const float cx = p.x * t[0].x + p.y * t[1].x + p.z * t[2].x + t[3].x;
        const float cy = p.x * t[0].y + p.y * t[1].y + p.z * t[2].y + t[3].y;
        const float cw = p.x * t[0].w + p.y * t[1].w + p.z * t[2].w + t[3].w;
        TWindowPoint& w = out[i];
        w.w = 0;
        // Near the eye plane a division would lose the corner: not placed.
        if (!(cw > 1e-6f)) continue;
        w.x = m.x + (cx / cw + 1) * hx;
        w.y = m.y + (cy / cw + 1) * hy;
        if (std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(cw)) w.w = cw;
    }
}

namespace {

// floor() for values already held within a few pixels of the viewport
// (well inside int range): without SSE4.1 the library call is most of the
// test's cost.
inline int floorInt(float v) {
    const int i = static_cast<int>(v);
    return v < static_cast<float>(i) ? i - 1 : i;
}

// What the test needs of each vertex, worked out once per vertex rather
// than once per corner (a mesh has fewer vertices than corners): the
// centre columns and rows its corner bounds a box with, and the sides of
// the viewport it lies beyond. The floors and clamps of a box's edges are
// monotonic, so the least and greatest of its corners' own are the values
// taken of the box.
struct CornerCells {
    int x0, x1, y0, y1;
    unsigned flags;
};
constexpr unsigned kUnplaced = 1, kLeft = 2, kBelow = 4, kRight = 8, kAbove = 16;
// Meshes up to this many vertices keep their cells on the stack.
constexpr size_t kCellsOnStack = 1024;

}  // namespace

size_t keepCoveringTriangles(const TWindowMapping& m, const std::vector<TWindowPoint>& pts, const uint32_t* indices,
                             size_t count, std::vector<uint32_t>& kept) {
    const size_t whole = count - count % 3;
    const size_t first = kept.size();
    kept.resize(first + count);
    uint32_t* out = kept.data() + first;
    // Pixel centres lie at column + 0.5 for the viewport's columns (and so
    // for rows). A box edge is compared with them as floor(edge - 0.5): the
    // centres inside [lo, hi] are the columns floor(lo - 0.5) + 1 up to
    // floor(hi - 0.5). Edges are first held within a pixel of the viewport.
    const float left = m.x, bottom = m.y, right = m.x + m.width, top = m.y + m.height;
    const bool empty = !(m.width >= 1 && m.height >= 1) || !(right < 1e9f && top < 1e9f && left > -1e9f && bottom > -1e9f);
    if (empty) {
        std::copy(indices, indices + count, out);
        return 0;
    }
    const float lo = kCoverageMargin + 0.5f, hi = kCoverageMargin - 0.5f;
    const int firstColumn = static_cast<int>(left), lastColumn = static_cast<int>(right) - 1;
    const int firstRow = static_cast<int>(bottom), lastRow = static_cast<int>(top) - 1;
    CornerCells onStack[kCellsOnStack];
    std::vector<CornerCells> onHeap;
    CornerCells* cells = onStack;
    if (pts.size() > kCellsOnStack) onHeap.resize(pts.size()), cells = onHeap.data();
    for (size_t i = 0; i < pts.size(); ++i) {
        const TWindowPoint& p = pts[i];
        CornerCells& c = cells[i];
        if (!(p.w > 0)) {
            c = {0, 0, 0, 0, kUnplaced};
            continue;
        }
        // Held within a pixel of the viewport on both sides, so that any
        // corner converts; that changes a box's cells only where all three
        // corners lie beyond one side, and such a triangle is left out.
        c.x0 = floorInt(std::clamp(p.x - lo, left - 1, right + 1));
        c.x1 = floorInt(std::clamp(p.x + hi, left - 1, right + 1));
        c.y0 = floorInt(std::clamp(p.y - lo, bottom - 1, top + 1));
        c.y1 = floorInt(std::clamp(p.y + hi, bottom - 1, top + 1));
        c.flags = (p.x + hi < left ? kLeft : 0) | (p.y + hi < bottom ? kBelow : 0) | (p.x - lo > right ? kRight : 0) |
                  (p.y - lo > top ? kAbove : 0);
    }
    size_t dropped = 0;
    for (size_t t = 0; t < whole; t += 3) {
        const uint32_t ia = indices[t], ib = indices[t + 1], ic = indices[t + 2];
        const CornerCells &ca = cells[ia], &cb = cells[ib], &cc = cells[ic];
        bool keep = true;  // a corner not placed: kept
        if (!((ca.flags | cb.flags | cc.flags) & kUnplaced)) {
            const int x0 = std::max(std::min(std::min(ca.x0, cb.x0), cc.x0) + 1, firstColumn);
            const int x1 = std::min(std::max(std::max(ca.x1, cb.x1), cc.x1), lastColumn);
            const int y0 = std::max(std::min(std::min(ca.y0, cb.y0), cc.y0) + 1, firstRow);
            const int y1 = std::min(std::max(std::max(ca.y1, cb.y1), cc.y1), lastRow);
            if ((ca.flags & cb.flags & cc.flags) || x0 > x1 || y0 > y1)
                keep = false;  // wholly beside the viewport, or no centre in its box
            else if (x0 == x1 && y0 == y1)
                keep = coversOneCentre(pts[ia], pts[ib], pts[ic], x0, y0);
            else if (float(x1 - x0 + 1) * float(y1 - y0 + 1) <= kMostCentresTested)
                keep = coversCentre(pts[ia], pts[ib], pts[ic], x0, x1, y0, y1);
        }
        out[0] = ia, out[1] = ib, out[2] = ic;
        out += keep ? 3 : 0;
        dropped += keep ? 0 : 1;
    }
    for (size_t t = whole; t < count; ++t) *out++ = indices[t];
    kept.resize(static_cast<size_t>(out - kept.data()));
    return dropped;
}

bool coverageByPixelCentres() {
    GLint mode = 0;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    if (mode != GL_RENDER) return false;
    GLint fill[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, fill);
    if (fill[0] != GL_FILL || fill[1] != GL_FILL) return false;
    if (glIsEnabled(GL_POLYGON_SMOOTH)) return false;
    // Sample buffers arrived with OpenGL 1.3; before it there are none.
    static const bool samples = [] {
        const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        int major = 0, minor = 0;
        return v && std::sscanf(v, "%d.%d", &major, &minor) == 2 && (major > 1 || (major == 1 && minor >= 3));
    }();
    if (samples) {
        GLint buffers = 0;
        glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
        if (buffers > 0 && glIsEnabled(GL_MULTISAMPLE)) return false;
    }
    return true;
}

TWindowMapping currentWindowMapping() {
    TMatrix mv, proj;
    glGetFloatv(GL_MODELVIEW_MATRIX, mv.data());
    glGetFloatv(GL_PROJECTION_MATRIX, proj.data());
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    TWindowMapping m;
    m.toClip = mv * proj;
    m.x = float(vp[0]), m.y = float(vp[1]), m.width = float(vp[2]), m.height = float(vp[3]);
    return m;
}

}  // namespace tv

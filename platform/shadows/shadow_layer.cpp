#include "platform/shadows/shadow_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/core/work_share.h"
#include "platform/os/processors.h"
#include "platform/render/depth_bits.h"

namespace tv {

namespace {

int roundToInt(double v) { return static_cast<int>(std::lround(v)); }

// A depth picture's values read as floats, from floats or from fixed point.
struct FloatDepths {
    const float* p = nullptr;
    float operator[](size_t i) const { return p[i]; }
    FloatDepths offset(size_t i) const { return {p + i}; }
};
struct BitDepths {
    const uint32_t* p = nullptr;
    float operator[](size_t i) const { return depthBitsToFloat(p[i]); }
    BitDepths offset(size_t i) const { return {p + i}; }
};

bool hasDepths(const TDepthPicture& d) { return d.depth || d.bits; }
FloatDepths depthsOf(const TDepthPicture& d, FloatDepths) { return {d.depth}; }
BitDepths depthsOf(const TDepthPicture& d, BitDepths) { return {d.bits}; }

// Everything a pixel's test reads, worked out once per layer.
template <class ViewerDepths, class CasterDepths>
struct Tester {
    ViewerDepths vdepth;
    int vw, vh;
    CasterDepths cdepth;
    int cw, ch;
    TVector m0, m1, m2, m3;  // rows of viewerToCaster
    float sx, ox, sy, oy;    // viewer pixel -> normalised device coordinates
    int a;
    float tolerance;
    bool soft, frust, sky, fade;

    explicit Tester(const TShadowLayerJob& job)
        : vdepth(depthsOf(job.viewer, ViewerDepths{})),
          vw(hasDepths(job.viewer) ? job.viewer.width : 0),
          vh(hasDepths(job.viewer) ? job.viewer.height : 0),
          cdepth(depthsOf(job.caster, CasterDepths{})),
          cw(hasDepths(job.caster) ? job.caster.width : 0),
          ch(hasDepths(job.caster) ? job.caster.height : 0),
          m0(job.viewerToCaster[0]),
          m1(job.viewerToCaster[1]),
          m2(job.viewerToCaster[2]),
          m3(job.viewerToCaster[3]),
          sx(vw > 0 ? 2.0f / static_cast<float>(vw) : 0),
          ox(vw > 0 ? 1.0f / static_cast<float>(vw) - 1.0f : 0),
          sy(vh > 0 ? 2.0f / static_cast<float>(vh) : 0),
          oy(vh > 0 ? 1.0f / static_cast<float>(vh) - 1.0f : 0),
          a(std::clamp(job.settings.alpha, 0, 255)),
          tolerance(job.settings.tolerance),
          soft(job.settings.soft),
          frust(job.settings.frustShadow),
          sky(job.settings.skyShadow),
          fade(job.settings.depthFade) {}

    // The part of a layer row's projection that does not change along it.
    struct Row {
        ViewerDepths depth;  // the viewer's row, null above or below it
        TVector base;
    };
    Row row(int yTop) const {
        Row r;
        const int yb = vh - 1 - yTop;
        if (yb < 0 || yb >= vh) return r;
        r.depth = vdepth.offset(size_t(yb) * size_t(vw));
        const float ny = static_cast<float>(yb) * sy + oy;
        // z = 2d - 1: the -1 goes here, the 2d per pixel.
        r.base = {m1.x * ny + m3.x - m2.x, m1.y * ny + m3.y - m2.y, m1.z * ny + m3.z - m2.z,
                  m1.w * ny + m3.w - m2.w};
        return r;
    }

    int fadeValue(float z) const {
        if (!fade) return 0;
        return std::clamp(roundToInt(a * (10.0 * z - 9.0)), 0, a);
    }

    int value(const Row& r, int x) const {
        if (!r.depth.p || x >= vw) return sky ? a : 0;
        const float d = r.depth[x];
        if (!(d < 1.0f)) return sky ? a : 0;
        const float nx = static_cast<float>(x) * sx + ox, nz = 2.0f * d;
        const float cx = r.base.x + m0.x * nx + m2.x * nz, cy = r.base.y + m0.y * nx + m2.y * nz;
        const float cz = r.base.z + m0.z * nx + m2.z * nz, cwv = r.base.w + m0.w * nx + m2.w * nz;
        if (!(cwv > 0)) return frust ? a : 0;
        const float inv = 1.0f / cwv;
        const float px = (cx * inv + 1.0f) * 0.5f * static_cast<float>(cw);
        const float py = (cy * inv + 1.0f) * 0.5f * static_cast<float>(ch);
        const float z = (cz * inv + 1.0f) * 0.5f;
        if (!(px >= 0 && px < static_cast<float>(cw) && py >= 0 && py < static_cast<float>(ch)))
            return frust ? a : fadeValue(z);
        const int c = std::min(static_cast<int>(px), cw - 1), rr = std::min(static_cast<int>(py), ch - 1);
        const float t = (1.0f - z) * tolerance, zt = z - t;
        if (!soft || rr < 1) {
            // The common test: one caster sample, already inside the picture.
            if (zt > cdepth[size_t(rr) * size_t(cw) + size_t(c)]) return a;
            return fadeValue(z);
        }
        const int f = fadeValue(z);
        auto S = [&](int i, int j) {
            i = std::clamp(i, 0, ch - 1);
            j = std::clamp(j, 0, cw - 1);
            return zt > cdepth[size_t(i) * size_t(cw) + size_t(j)] ? a : f;
        };
        const double fx = px - std::floor(px), fy = py - std::floor(py);
        const int up = S(rr - 1, c), down = S(rr + 1, c), left = S(rr, c - 1), right = S(rr, c + 1);
        return roundToInt((up + (down - up) * fy + left + (right - left) * fx + S(rr, c)) / 3.0);
    }
};

// Grid lines of the 16-in-1 test: every fourth index, and the last.
std::vector<int> gridLines(int n) {
    std::vector<int> g;
    for (int i = 0; i < n; i += 4) g.push_back(i);
    if (n > 0 && g.back() != n - 1) g.push_back(n - 1);
    return g;
}

// Rows [y0, y1) one pixel at a time.
template <class Tester>
size_t layerRowsPerPixel(const Tester& t, const TShadowLayerJob& job, int y0, int y1) {
    const int w = job.width;
    for (int y = y0; y < y1; ++y) {
        const typename Tester::Row r = t.row(y);
        uint8_t* out = job.out + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) out[x] = static_cast<uint8_t>(t.value(r, x));
    }
    return size_t(y1 - y0) * size_t(w);
}

// Block rows [k0, k1) of the 16-in-1 grid: the grid points are tested, and a
// block whose four corners agree takes their value; the pixels of the others
// are tested one by one. Blocks hold their top and left edges; the last
// block of a row or column holds its far edge too. Output goes row by row,
// neighbouring agreeing blocks of one value filled as one run.
template <class Tester>
size_t layerBlocks(const Tester& t, const TShadowLayerJob& job, const std::vector<int>& gx, const std::vector<int>& gy,
                   size_t k0, size_t k1) {
    const int w = job.width;
    const size_t nx = gx.size(), lastRow = gy.size() - 1;
    const size_t blocks = nx > 1 ? nx - 1 : 1;
    size_t tested = 0;
    std::vector<uint8_t> top(nx), bottom(nx);
    // Per block: 1 when its corners agree.
    std::vector<uint8_t> agree(blocks);
    auto gridRow = [&](int y, std::vector<uint8_t>& vals) {
        const typename Tester::Row r = t.row(y);
        for (size_t i = 0; i < nx; ++i) vals[i] = static_cast<uint8_t>(t.value(r, gx[i]));
        tested += nx;
    };
    gridRow(gy[k0], top);
    // The top grid row of a part is the bottom one of the part above:
    // tested again here, counted there.
    if (k0 > 0) tested -= nx;
    for (size_t k = k0; k < k1; ++k) {
        const int y0 = gy[k], y1 = gy[std::min(k + 1, lastRow)];
        if (y1 != y0)
            gridRow(y1, bottom);
        else
            bottom = top;
        const int yEnd = (k + 1 >= lastRow) ? y1 + 1 : y1;
        bool anyDisagree = false;
        for (size_t i = 0; i < blocks; ++i) {
            const size_t i1 = std::min(i + 1, nx - 1);
            const uint8_t v = top[i];
            agree[i] = top[i1] == v && bottom[i] == v && bottom[i1] == v;
            anyDisagree |= !agree[i];
        }
        for (int y = y0; y < yEnd; ++y) {
            uint8_t* out = job.out + size_t(y) * size_t(w);
            const bool gridY = y == y0 || y == y1;
            const std::vector<uint8_t>& g = y == y0 ? top : bottom;
            const typename Tester::Row r = anyDisagree ? t.row(y) : typename Tester::Row{};
            size_t i = 0;
            while (i < blocks) {
                if (agree[i]) {
                    // A run of agreeing blocks of one value: one fill.
                    const uint8_t v = top[i];
                    size_t j = i + 1;
                    while (j < blocks && agree[j] && top[j] == v) ++j;
                    const int x0 = gx[i], xEnd = (j >= blocks) ? gx[std::min(j, nx - 1)] + 1 : gx[j];
                    std::memset(out + x0, v, size_t(xEnd - x0));
                    i = j;
                    continue;
                }
                const size_t i1 = std::min(i + 1, nx - 1);
                const int x0 = gx[i], x1 = gx[i1];
                const int xEnd = (i + 1 >= blocks) ? x1 + 1 : x1;
                for (int x = x0; x < xEnd; ++x) {
                    if (gridY && (x == x0 || x == x1)) {
                        out[x] = g[x == x0 ? i : i1];
                        continue;
                    }
                    out[x] = static_cast<uint8_t>(t.value(r, x));
                    ++tested;
                }
                ++i;
            }
        }
        std::swap(top, bottom);
    }
    return tested;
}

// Rows [y0, y1)'s spans of values that are not 0.
void findRowSpans(const TShadowLayerJob& job, int y0, int y1) {
    const int w = job.width;
    for (int y = y0; y < y1; ++y) {
        const uint8_t* row = job.out + size_t(y) * size_t(w);
        int first = 0;
        uint64_t eight;
        while (first + 8 <= w && (std::memcpy(&eight, row + first, 8), eight == 0)) first += 8;
        while (first < w && row[first] == 0) ++first;
        int end = w;
        if (first == w) {
            end = w;
        } else {
            while (end - 8 >= first && (std::memcpy(&eight, row + end - 8, 8), eight == 0)) end -= 8;
            while (row[end - 1] == 0) --end;
        }
        job.rowSpans[2 * size_t(y)] = first;
        job.rowSpans[2 * size_t(y) + 1] = end;
    }
}

// Layers are shared out so that each thread has at least this many pixels
// of the layer: waking a thread and handing it work costs microseconds.
constexpr int64_t kPixelsPerThread = int64_t(1) << 16;
constexpr int kMaxThreads = 8;

// Calls f with the tester for the job's kinds of depth pictures.
template <class F>
auto withTester(const TShadowLayerJob& job, F&& f) {
    if (job.viewer.bits) {
        if (job.caster.bits) return f(Tester<BitDepths, BitDepths>(job));
        return f(Tester<BitDepths, FloatDepths>(job));
    }
    if (job.caster.bits) return f(Tester<FloatDepths, BitDepths>(job));
    return f(Tester<FloatDepths, FloatDepths>(job));
}

template <class Tester>
size_t computeLayer(const Tester& t, const TShadowLayerJob& job) {
    const int64_t pixels = int64_t(job.width) * job.height;
    int threads = job.threads;
    if (threads <= 0) {
        static const int cores = os::usableProcessors();
        // Measured at 640 x 480: 16-in-1 gains little past four threads (its
        // work is a few hundred microseconds), the pixel test little past eight.
        const bool sixteen = job.settings.optimise16in1;
        const int64_t perThread = sixteen ? kPixelsPerThread : kPixelsPerThread / 2;
        threads = static_cast<int>(std::clamp<int64_t>(pixels / perThread, 1, std::min(cores, sixteen ? 4 : 8)));
    }
    threads = std::clamp(threads, 1, kMaxThreads);

    std::vector<int> gx, gy;
    size_t units = size_t(job.height);  // rows, or block rows for 16-in-1
    if (job.settings.optimise16in1) {
        gx = gridLines(job.width);
        gy = gridLines(job.height);
        units = gy.size() > 1 ? gy.size() - 1 : 1;
    }
    // Parts of a few bands each, taken in turn by the threads there are:
    // small enough that a thread that starts late leaves little to wait for.
    const size_t perPart = job.settings.optimise16in1 ? 8 : 16;
    const size_t parts = (units + perPart - 1) / perPart;
    std::vector<size_t> counts(parts);
    // A part's rows from the top, the grid line below it included.
    auto waitForRows = [&](int rows) {
        if (!job.viewerRowsIn) return;
        rows = std::min(rows, job.viewer.height);
        job.viewerRowsIn->waitFor(rows);
    };
    shareWork(static_cast<int>(parts), threads, [&](int part) {
        const size_t u0 = size_t(part) * perPart, u1 = std::min(units, u0 + perPart);
        waitForRows(job.settings.optimise16in1 ? gy[std::min(u1, gy.size() - 1)] + 1 : static_cast<int>(u1));
        if (!job.settings.optimise16in1) {
            counts[size_t(part)] = layerRowsPerPixel(t, job, static_cast<int>(u0), static_cast<int>(u1));
            if (job.rowSpans) findRowSpans(job, static_cast<int>(u0), static_cast<int>(u1));
            if (job.rowsMade) job.rowsMade(static_cast<int>(u0), static_cast<int>(u1));
            return;
        }
        counts[size_t(part)] = layerBlocks(t, job, gx, gy, u0, u1);
        // A part's rows: from its top grid line to the next part's, the last
        // part's through the bottom row.
        const int y0 = gy[u0], y1 = u1 >= units ? job.height : gy[u1];
        if (job.rowSpans) findRowSpans(job, y0, y1);
        if (job.rowsMade) job.rowsMade(y0, y1);
    }, job.whileMaking ? &job.whileMaking : nullptr);
    size_t tested = 0;
    for (size_t c : counts) tested += c;
    return tested;
}

}  // namespace

int shadowValueAt(const TShadowLayerJob& job, int x, int y) {
    return withTester(job, [&](const auto& t) { return t.value(t.row(y), x); });
}

size_t computeShadowLayer(const TShadowLayerJob& job) {
    if (job.width <= 0 || job.height <= 0 || !job.out) {
        if (job.whileMaking) job.whileMaking();
        return 0;
    }
    return withTester(job, [&](const auto& t) { return computeLayer(t, job); });
}

}  // namespace tv

#pragma once
// The shadow test of layer pixels: one at a time, and along a list of
// columns of one row, eight at a time where the processor has AVX2 (each
// lane giving exactly the one-pixel test's value).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/render/depth_bits.h"
#include "platform/shadows/shadow_layer.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define TV_SHADOW_AVX2 1
#include "platform/shadows/shadow_tester_avx2.h"
#else
#define TV_SHADOW_AVX2 0
#endif

namespace tv::shadow_test {

inline int roundToInt(double v) { return static_cast<int>(std::lround(v)); }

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

inline bool hasDepths(const TDepthPicture& d) { return d.depth || d.bits; }
inline FloatDepths depthsOf(const TDepthPicture& d, FloatDepths) { return {d.depth}; }
inline BitDepths depthsOf(const TDepthPicture& d, BitDepths) { return {d.bits}; }

#if TV_SHADOW_AVX2
inline bool hasAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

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

    // vals[i] = value(r, xs[i]) for n increasing columns.
    void columns(const Row& r, const int* xs, size_t n, uint8_t* vals) const {
        size_t i = 0;
#if TV_SHADOW_AVX2
        if (r.depth.p && hasAvx2()) {
            size_t inRow = n;
            while (inRow > 0 && xs[inRow - 1] >= vw) --inRow;
            i = columnsAvx2(*this, r, xs, inRow, vals);
            if (i < inRow) {
                // The last few, in lanes filled out with the last column.
                const size_t i0 = i;
                int last[8];
                uint8_t lastValues[8];
                for (size_t k = 0; k < 8; ++k) last[k] = xs[std::min(i0 + k, inRow - 1)];
                columnsAvx2(*this, r, last, 8, lastValues);
                for (; i < inRow; ++i) vals[i] = lastValues[i - i0];
            }
        }
#endif
        for (; i < n; ++i) vals[i] = static_cast<uint8_t>(value(r, xs[i]));
    }
};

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

}  // namespace tv::shadow_test

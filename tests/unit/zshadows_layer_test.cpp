// The shadow layer computed on the processor: each pixel's value from the
// viewer's and the caster's depths, and the 16-in-1 reduction against the
// layer tested pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "platform/render/depth_bits.h"
#include "platform/render/projection.h"
#include "platform/render/render_context.h"
#include "platform/render/render_target.h"
#include "platform/shadows/shadow_layer.h"
#include "platform/shadows/zshadows.h"

namespace tv {
namespace {

// A viewer and a caster of the same size whose views coincide: the viewer's
// normalised coordinates are the caster's clip coordinates, so viewer pixel
// (x, row) projects onto the centre of caster pixel (x, row) at the depth the
// viewer has there.
struct Views {
    int w, h;
    std::vector<float> viewer, caster;
    Views(int width, int height, float viewerDepth, float casterDepth)
        : w(width), h(height), viewer(size_t(w) * h, viewerDepth), caster(size_t(w) * h, casterDepth) {}
    // Bottom-up rows, as read from OpenGL.
    float& casterAt(int x, int row) { return caster[size_t(row) * w + x]; }
    float& viewerAt(int x, int row) { return viewer[size_t(row) * w + x]; }

    TShadowLayerJob job(std::vector<uint8_t>& out, const TShadowLayerSettings& s) {
        TShadowLayerJob j;
        j.viewer = {viewer.data(), w, h};
        j.caster = {caster.data(), w, h};
        j.settings = s;
        j.width = w;
        j.height = h;
        out.assign(size_t(w) * h, 77);
        j.out = out.data();
        return j;
    }
};

TShadowLayerSettings plain(int alpha = 200) {
    TShadowLayerSettings s;
    s.alpha = alpha;
    s.optimise16in1 = false;
    return s;
}

// Layer rows run top-down: layer row y is the views' bottom-up row h-1-y.
int valueAt(Views& v, const TShadowLayerSettings& s, int x, int row) {
    std::vector<uint8_t> out;
    return shadowValueAt(v.job(out, s), x, v.h - 1 - row);
}

TEST(ShadowValue, DepthTestWithTolerance) {
    Views v(4, 4, 0.5f, 0.5f);
    // z = 0.5, t = (1 - z) * tolerance: in shadow when z - t > caster depth.
    TShadowLayerSettings s = plain();
    const float t = 0.5f * s.tolerance;
    struct Case {
        float casterDepth;
        int expected;
    } cases[] = {{0.5f, 0}, {0.5f - t + 0.001f, 0}, {0.5f - t - 0.001f, 200}, {0.1f, 200}, {0.9f, 0}};
    for (const Case& c : cases) {
        v.casterAt(1, 2) = c.casterDepth;
        EXPECT_EQ(valueAt(v, s, 1, 2), c.expected) << c.casterDepth;
    }
    // A larger tolerance lifts the near miss out of shadow.
    v.casterAt(1, 2) = 0.49f;
    EXPECT_EQ(valueAt(v, s, 1, 2), 200);
    s.tolerance = 0.1f;
    EXPECT_EQ(valueAt(v, s, 1, 2), 0);
}

TEST(ShadowValue, SkyAndFrustum) {
    Views v(4, 4, 1.0f, 0.0f);
    TShadowLayerSettings s = plain(128);
    EXPECT_EQ(valueAt(v, s, 0, 0), 0);
    s.skyShadow = true;
    EXPECT_EQ(valueAt(v, s, 0, 0), 128);

    // Moved half the view to the right, the right half falls outside the caster.
    Views m(4, 4, 0.5f, 1.0f);
    std::vector<uint8_t> out;
    TShadowLayerSettings f = plain(128);
    TShadowLayerJob j = m.job(out, f);
    j.viewerToCaster[3].x = 1.0f;
    EXPECT_EQ(shadowValueAt(j, 0, 0), 0);  // inside and lit
    EXPECT_EQ(shadowValueAt(j, 3, 0), 0);  // outside, FrustShadow off
    j.settings.frustShadow = true;
    EXPECT_EQ(shadowValueAt(j, 3, 0), 128);
    EXPECT_EQ(shadowValueAt(j, 0, 0), 0);
    // Behind the caster (w <= 0) counts as outside.
    j.viewerToCaster[3].w = -5.0f;
    EXPECT_EQ(shadowValueAt(j, 0, 0), 128);
}

TEST(ShadowValue, DepthFadeShadesTheLastTenth) {
    TShadowLayerSettings s = plain(200);
    s.depthFade = true;
    // Lit pixels (the caster sees them): a * (10 z - 9), held to 0..a.
    for (float z : {0.5f, 0.9f, 0.95f, 0.99f}) {
        Views v(4, 4, z, 1.0f);
        const int expected = std::clamp(static_cast<int>(std::lround(200 * (10.0 * z - 9.0))), 0, 200);
        EXPECT_NEAR(valueAt(v, s, 2, 2), expected, 1) << z;
    }
    // Outside the caster's view without FrustShadow the fade applies too.
    Views v(4, 4, 0.95f, 1.0f);
    std::vector<uint8_t> out;
    TShadowLayerJob j = v.job(out, s);
    j.viewerToCaster[3].x = 5.0f;
    EXPECT_NEAR(shadowValueAt(j, 1, 1), 100, 1);
}

TEST(ShadowValue, SoftAveragesTheNeighbours) {
    Views v(5, 5, 0.5f, 1.0f);
    TShadowLayerSettings s = plain(240);
    s.soft = true;
    // Only the neighbour above is in shadow: at a pixel centre (fx = fy = 0.5)
    // it weighs 1/2 of 1/3.
    v.casterAt(2, 3) = 0.0f;
    EXPECT_EQ(valueAt(v, s, 2, 2), 40);
    v.casterAt(2, 2) = 0.0f;  // and the pixel itself: (120 + 240) / 3
    EXPECT_EQ(valueAt(v, s, 2, 2), 120);
    // Row 0 is never blended.
    v.casterAt(2, 1) = 0.0f;
    EXPECT_EQ(valueAt(v, s, 2, 0), 0);
    v.casterAt(2, 0) = 0.0f;
    EXPECT_EQ(valueAt(v, s, 2, 0), 240);
    // Neighbours past the caster's edges read its edge.
    Views e(3, 3, 0.5f, 0.0f);
    EXPECT_EQ(valueAt(e, s, 2, 2), 240);
    EXPECT_EQ(valueAt(e, s, 0, 1), 240);
}

TEST(ShadowValue, LayerLargerThanTheViewerReadsNoDepth) {
    Views v(4, 4, 0.5f, 0.0f);
    std::vector<uint8_t> out;
    TShadowLayerSettings s = plain(90);
    TShadowLayerJob j = v.job(out, s);
    EXPECT_EQ(shadowValueAt(j, 2, 2), 90);
    EXPECT_EQ(shadowValueAt(j, 9, 2), 0);  // beyond the viewer: background
    j.settings.skyShadow = true;
    EXPECT_EQ(shadowValueAt(j, 2, 7), 90);
}

// A scene with a large shadowed rectangle, the shadow of a thin post one
// pixel wide, and lit ground elsewhere.
Views shadowedScene(int w, int h) {
    Views v(w, h, 0.5f, 1.0f);
    for (int row = 10; row < 61; ++row)
        for (int x = 13; x < 70; ++x) v.casterAt(x, row) = 0.2f;
    for (int row = 0; row < h; ++row) v.casterAt(85, row) = 0.2f;  // 85 lies between grid columns 84 and 88
    for (int x = 0; x < 20; ++x) v.viewerAt(x, h - 1) = 1.0f;     // a strip of sky along the top
    return v;
}

TEST(ShadowLayer, SixteenInOneMatchesThePixelTestWhereverCornersDisagree) {
    const int w = 101, h = 75;  // sides that are not multiples of four
    Views v = shadowedScene(w, h);
    std::vector<uint8_t> exact, fast;
    TShadowLayerSettings s = plain(255);
    const size_t all = computeShadowLayer(v.job(exact, s));
    EXPECT_EQ(all, size_t(w) * h);
    s.optimise16in1 = true;
    const size_t tested = computeShadowLayer(v.job(fast, s));

    // Grid lines: every fourth index and the last one.
    auto lines = [](int n) {
        std::vector<int> g;
        for (int i = 0; i < n; i += 4) g.push_back(i);
        if (g.back() != n - 1) g.push_back(n - 1);
        return g;
    };
    const std::vector<int> gx = lines(w), gy = lines(h);
    size_t agreeing = 0, differing = 0;
    for (size_t j = 0; j + 1 < gy.size(); ++j)
        for (size_t i = 0; i + 1 < gx.size(); ++i) {
            const int x0 = gx[i], x1 = gx[i + 1], y0 = gy[j], y1 = gy[j + 1];
            auto at = [&](const std::vector<uint8_t>& l, int x, int y) { return l[size_t(y) * w + x]; };
            const uint8_t c = at(exact, x0, y0);
            const bool agree = at(exact, x1, y0) == c && at(exact, x0, y1) == c && at(exact, x1, y1) == c;
            (agree ? agreeing : differing)++;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    if (agree)
                        ASSERT_EQ(at(fast, x, y), c) << x << "," << y;
                    else
                        ASSERT_EQ(at(fast, x, y), at(exact, x, y)) << x << "," << y;
                }
        }
    EXPECT_GT(differing, 0u);
    EXPECT_GT(agreeing, differing);
    // The post's shadow falls inside blocks whose corners are all lit.
    EXPECT_EQ(exact[size_t(h - 1 - 30) * w + 85], 255);
    EXPECT_EQ(fast[size_t(h - 1 - 30) * w + 85], 0);
    EXPECT_LT(tested * 3, all);
}

TEST(ShadowLayer, SmoothScenesTestAFewPixelsAndAgreeEverywhere) {
    const int w = 640, h = 480;
    Views v(w, h, 0.5f, 1.0f);
    for (int row = 100; row < 300; ++row)
        for (int x = 200; x < 500; ++x) v.casterAt(x, row) = 0.1f;
    std::vector<uint8_t> exact, fast;
    TShadowLayerSettings s = plain(255);
    computeShadowLayer(v.job(exact, s));
    s.optimise16in1 = true;
    const size_t tested = computeShadowLayer(v.job(fast, s));
    EXPECT_EQ(fast, exact);
    EXPECT_LE(tested * 8, size_t(w) * h);
}

// The layer tests many pixels at a time where the processor allows; each
// must come out as the one-pixel test gives it, in a view that the caster
// sees in perspective from elsewhere, with the edge cases of every setting:
// pixels behind the caster, outside its picture, on its first row, on the
// background, and depths that are not numbers.
TEST(ShadowLayer, EveryPixelAsTestedAlone) {
    const int w = 203, h = 61;
    Views v(w, h, 0.5f, 0.5f);
    v.caster.resize(size_t(64) * 48);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) v.viewerAt(x, row) = 0.2f + 0.0037f * float((x * 13 + row * 7) % 211);
    for (int x = 0; x < w; x += 17) v.viewerAt(x, 5) = 1.0f;
    v.viewerAt(3, 3) = std::nanf("");
    v.viewerAt(4, 3) = -std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < v.caster.size(); ++i) v.caster[i] = 0.72f + 0.0004f * float((i * 31) % 577);
    std::vector<uint32_t> bits(v.viewer.size());
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = std::isfinite(v.viewer[i]) ? static_cast<uint32_t>(double(std::clamp(v.viewer[i], 0.0f, 1.0f)) * 4294967295.0) : 0;
    TMatrix toCaster = lookAlongMatrix({0.3f, 0.2f, -2.5f}, {-0.1f, -0.05f, 1}, {0, 1, 0}) *
                       frustumMatrix(-0.4, 0.5, -0.35, 0.3, 1, 4);
    for (bool soft : {false, true})
        for (bool fade : {false, true})
            for (bool edges : {false, true})
                for (bool fixedPoint : {false, true}) {
                    TShadowLayerSettings s = plain(170);
                    s.soft = soft;
                    s.depthFade = fade;
                    s.frustShadow = s.skyShadow = edges;
                    std::vector<uint8_t> out;
                    TShadowLayerJob j = v.job(out, s);
                    j.caster = {v.caster.data(), 64, 48};
                    if (fixedPoint) j.viewer = {nullptr, w, h, bits.data()};
                    j.viewerToCaster = toCaster;
                    computeShadowLayer(j);
                    size_t differing = 0, shadowed = 0, lit = 0;
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) {
                            const int one = shadowValueAt(j, x, y), layer = out[size_t(y) * w + x];
                            differing += one != layer;
                            shadowed += layer == 170;
                            lit += layer == 0;
                        }
                    EXPECT_EQ(differing, 0u) << soft << fade << edges << fixedPoint;
                    EXPECT_GT(shadowed, 100u);
                    EXPECT_GT(lit, 100u) << shadowed << " " << edges;
                }
}

TEST(ShadowLayer, ThreadsGiveTheSameLayer) {
    Views v = shadowedScene(101, 75);
    for (bool sixteen : {false, true}) {
        TShadowLayerSettings s = plain(180);
        s.optimise16in1 = sixteen;
        s.soft = true;
        std::vector<uint8_t> one, many;
        TShadowLayerJob a = v.job(one, s);
        a.threads = 1;
        TShadowLayerJob b = v.job(many, s);
        b.threads = 7;
        computeShadowLayer(a);
        computeShadowLayer(b);
        EXPECT_EQ(one, many) << sixteen;
    }
}

// Parts wait for the viewer's rows they read as they come in; a layer taller
// than the viewer (one resized after its depth reader was made) reads no row
// below it and must not wait for one.
TEST(ShadowLayer, PartsWaitForTheirRowsAndNoneBelowTheViewer) {
    Views v = shadowedScene(101, 75);
    for (bool sixteen : {false, true})
        for (int layerHeight : {75, 160}) {
            TShadowLayerSettings s = plain(120);
            s.optimise16in1 = sixteen;
            std::vector<uint8_t> whole, parts;
            TShadowLayerJob a = v.job(whole, s);
            a.height = layerHeight;
            whole.assign(size_t(101) * size_t(layerHeight), 0);
            a.out = whole.data();
            computeShadowLayer(a);
            std::atomic<int> rowsIn{20};
            TShadowLayerJob b = a;
            parts.assign(whole.size(), 9);
            b.out = parts.data();
            b.threads = 4;
            b.viewerRowsIn = &rowsIn;
            b.whileMaking = [&](const std::function<bool()>& makeOne) {
                rowsIn.store(75, std::memory_order_release);
                while (makeOne()) {}
            };
            computeShadowLayer(b);
            EXPECT_EQ(parts, whole) << sixteen << " " << layerHeight;
        }
}

TEST(ShadowLayer, DegenerateSizes) {
    for (auto [w, h] : {std::pair{1, 1}, {1, 9}, {9, 1}, {5, 5}}) {
        Views v(w, h, 0.5f, 0.0f);
        std::vector<uint8_t> out;
        TShadowLayerSettings s = plain(60);
        s.optimise16in1 = true;
        computeShadowLayer(v.job(out, s));
        for (uint8_t b : out) EXPECT_EQ(b, 60) << w << "x" << h;
    }
    TShadowLayerJob none;
    EXPECT_EQ(computeShadowLayer(none), 0u);
}

// The depth readers keep fixed-point depths; a layer computed from them is
// the layer of the floats they stand for, whichever picture holds which.
TEST(ShadowLayer, FixedPointDepthsGiveTheLayerOfTheirFloats) {
    const int w = 101, h = 75;
    Views v = shadowedScene(w, h);
    // Depths that vary, so that the conversion decides tests near the edge.
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            v.viewerAt(x, row) = std::min(v.viewerAt(x, row), 0.45f + 0.001f * float((x * 7 + row * 3) % 97));
            v.casterAt(x, row) = std::min(v.casterAt(x, row), 0.44f + 0.0011f * float((x * 5 + row * 11) % 89));
        }
    auto bitsOf = [](std::vector<float>& depths) {
        std::vector<uint32_t> bits(depths.size());
        for (size_t i = 0; i < depths.size(); ++i) {
            bits[i] = static_cast<uint32_t>(std::llround(double(depths[i]) * 4294967295.0));
            depths[i] = depthBitsToFloat(bits[i]);
        }
        return bits;
    };
    const std::vector<uint32_t> viewerBits = bitsOf(v.viewer), casterBits = bitsOf(v.caster);
    for (bool sixteen : {false, true})
        for (bool soft : {false, true}) {
            TShadowLayerSettings s = plain(210);
            s.optimise16in1 = sixteen;
            s.soft = soft;
            s.depthFade = true;
            std::vector<uint8_t> floats;
            computeShadowLayer(v.job(floats, s));
            for (int kinds = 1; kinds < 4; ++kinds) {
                std::vector<uint8_t> out;
                TShadowLayerJob j = v.job(out, s);
                if (kinds & 1) j.viewer = {nullptr, w, h, viewerBits.data()};
                if (kinds & 2) j.caster = {nullptr, w, h, casterBits.data()};
                computeShadowLayer(j);
                EXPECT_EQ(out, floats) << sixteen << soft << kinds;
                EXPECT_EQ(shadowValueAt(j, 40, 30), floats[size_t(30) * w + 40]);
            }
        }
}

TEST(ShadowLayer, RowSpansBoundEveryRowsShadow) {
    struct Case {
        int w, h;
        float casterDepth;  // for small views: 0 shadows them all, 1 none
    } cases[] = {{101, 75, -1}, {640, 130, -1}, {9, 1, 0}, {1, 9, 0}, {5, 5, 1}};
    for (const auto [w, h, casterDepth] : cases) {
        Views v = casterDepth < 0 ? shadowedScene(w, h) : Views(w, h, 0.5f, casterDepth);
        for (bool sixteen : {false, true})
            for (int threads : {1, 5}) {
                TShadowLayerSettings s = plain(140);
                s.optimise16in1 = sixteen;
                std::vector<uint8_t> out;
                std::vector<int> spans(2 * size_t(h), -7);
                TShadowLayerJob j = v.job(out, s);
                j.threads = threads;
                j.rowSpans = spans.data();
                computeShadowLayer(j);
                size_t shadowedRows = 0;
                for (int y = 0; y < h; ++y) {
                    int first = w, end = w;
                    for (int x = 0; x < w; ++x) {
                        if (out[size_t(y) * w + x] == 0) continue;
                        if (first == w) first = x;
                        end = x + 1;
                    }
                    shadowedRows += first < w;
                    EXPECT_EQ(spans[2 * size_t(y)], first) << w << "x" << h << " row " << y << sixteen << threads;
                    EXPECT_EQ(spans[2 * size_t(y) + 1], end) << w << "x" << h << " row " << y << sixteen << threads;
                }
                if (h > 60) {
                    EXPECT_GT(shadowedRows, 0u);
                }
            }
    }
}

TEST(DepthRead, OnlyWhatLiesOutsideTheReadCornerBecomesFar) {
    struct Case {
        int readWidth, readHeight;
    } cases[] = {{5, 4}, {3, 2}, {0, 0}, {5, 0}, {0, 4}, {9, 9}};
    for (const Case& c : cases) {
        std::vector<uint32_t> d(5 * 4, 7);
        fillDepthOutside(5, 4, c.readWidth, c.readHeight, d.data());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(d[size_t(y) * 5 + x], x < c.readWidth && y < c.readHeight ? 7u : UINT32_MAX)
                    << c.readWidth << "x" << c.readHeight << " at " << x << "," << y;
    }
    EXPECT_EQ(depthBitsToFloat(UINT32_MAX), 1.0f);
    EXPECT_EQ(depthBitsToFloat(0), 0.0f);
}

TEST(ZShadowsObject, DefaultsAndLayerTextureSides) {
    TGLZShadows z(nullptr);
    EXPECT_EQ(z.Width(), 0);
    EXPECT_EQ(z.TextureWidth(), 64);
    EXPECT_EQ(z.TextureHeight(), 64);
    EXPECT_FLOAT_EQ(z.Tolerance(), 0.015f);
    EXPECT_EQ(z.Optimise, TOptimise::opNone);
    EXPECT_FALSE(z.Soft || z.FrustShadow || z.SkyShadow || z.DepthFade);
    EXPECT_EQ(z.Color.w, 1.0f);
    EXPECT_EQ(z.Color.x + z.Color.y + z.Color.z, 0.0f);
    struct Case {
        int set, side, texture;
    } cases[] = {{0, 0, 2}, {1, 1, 2}, {2, 2, 2}, {3, 3, 4}, {100, 100, 128}, {640, 640, 1024},
                 {-7, 0, 2}, {100000, 8192, 8192}};
    for (const Case& c : cases) {
        z.SetWidth(c.set);
        z.SetHeight(c.set);
        EXPECT_EQ(z.Width(), c.side) << c.set;
        EXPECT_EQ(z.TextureWidth(), c.texture) << c.set;
        EXPECT_EQ(z.TextureHeight(), c.texture) << c.set;
    }
    EXPECT_THROW(z.SetTolerance(NAN), std::exception);
    EXPECT_FLOAT_EQ(z.Tolerance(), 0.015f);
}

TEST(ZShadowsObject, AFreedViewerOrCasterLeavesNothingToDo) {
    auto* viewer = new TGLSceneViewer(nullptr);
    auto* caster = new TGLMemoryViewer(nullptr);
    TGLZShadows z(nullptr);
    z.SetViewer(viewer);
    EXPECT_EQ(z.Width(), viewer->Width());
    z.SetCaster(caster);
    EXPECT_THROW(z.CastShadow(), std::exception);  // no camera yet
    EXPECT_EQ(z.Caster(), caster);                  // a missing camera is not a failed render
    delete caster;
    EXPECT_EQ(z.Caster(), nullptr);
    z.CastShadow();  // nothing without a caster
    delete viewer;
    EXPECT_EQ(z.Viewer(), nullptr);
    TGLRenderContextInfo rci;
    z.BuildList(rci);  // draws nothing, touches no GL
    EXPECT_TRUE(z.Layer().empty());
}

}  // namespace
}  // namespace tv

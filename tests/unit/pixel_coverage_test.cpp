// Which triangles can cover a pixel centre: the cases between "drops a
// triangle that shows" (a wrong picture) and "keeps every triangle" (no
// gain), on an 8 x 8 viewport with corners given in window pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "platform/meshes/pixel_coverage.h"

using namespace tv;

namespace {

TWindowMapping viewport8() {
    TWindowMapping m;
    m.width = 8, m.height = 8;
    return m;
}

struct Case {
    const char* what;
    TWindowPoint a, b, c;
    bool kept;
};

TEST(PixelCoverage, KeepsExactlyTheTrianglesThatMayCoverACentre) {
    constexpr float m = kCoverageMargin;
    const Case cases[] = {
        {"inside one pixel, off its centre", {1.6f, 1.6f, 1}, {1.9f, 1.6f, 1}, {1.6f, 1.9f, 1}, false},
        {"around a centre", {2.3f, 2.3f, 1}, {2.8f, 2.3f, 1}, {2.3f, 2.8f, 1}, true},
        {"the same, wound the other way", {2.3f, 2.3f, 1}, {2.3f, 2.8f, 1}, {2.8f, 2.3f, 1}, true},
        {"box holds a centre, the sliver misses it", {1.0f, 1.2f, 1}, {1.9f, 2.0f, 1}, {1.9f, 2.1f, 1}, false},
        {"centre just outside an edge, within the margin", {2.5f + m / 2, 2.0f, 1}, {3.4f, 2.0f, 1},
         {2.5f + m / 2, 3.0f, 1}, true},
        {"centre outside an edge by twice the margin", {2.5f + 2 * m, 2.0f, 1}, {3.4f, 2.0f, 1},
         {2.5f + 2 * m, 3.0f, 1}, false},
        {"a corner on the eye plane", {1.6f, 1.6f, 0}, {1.9f, 1.6f, 1}, {1.6f, 1.9f, 1}, true},
        {"beside the viewport, over centres it lacks", {-5.0f, 1.0f, 1}, {-3.0f, 1.0f, 1}, {-4.0f, 3.0f, 1}, false},
        {"above the viewport", {1.0f, 9.0f, 1}, {3.0f, 9.0f, 1}, {2.0f, 11.0f, 1}, false},
        {"reaching in from far outside", {-1e20f, -1e20f, 1}, {1e20f, -1e20f, 1}, {0.0f, 1e20f, 1}, true},
        {"over many centres", {0.0f, 0.0f, 1}, {7.0f, 0.0f, 1}, {0.0f, 7.0f, 1}, true},
        {"along a row of centres with no area", {0.5f, 0.5f, 1}, {3.5f, 0.5f, 1}, {2.0f, 0.5f, 1}, true},
    };
    for (const Case& k : cases) {
        const std::vector<TWindowPoint> pts = {k.a, k.b, k.c};
        const uint32_t tri[] = {0, 1, 2};
        std::vector<uint32_t> kept;
        const size_t dropped = keepCoveringTriangles(viewport8(), pts, tri, 3, kept);
        EXPECT_EQ(kept.size(), k.kept ? 3u : 0u) << k.what;
        EXPECT_EQ(dropped, k.kept ? 0u : 1u) << k.what;
    }
}

TEST(PixelCoverage, KeepsOrderAppendsAndLeavesATrailingPartialTriple) {
    const std::vector<TWindowPoint> pts = {
        {2.3f, 2.3f, 1}, {2.8f, 2.3f, 1}, {2.3f, 2.8f, 1},  // covers (2.5, 2.5)
        {1.6f, 1.6f, 1}, {1.9f, 1.6f, 1}, {1.6f, 1.9f, 1},  // covers nothing
        {4.3f, 4.3f, 1}, {4.8f, 4.3f, 1}, {4.3f, 4.8f, 1},  // covers (4.5, 4.5)
    };
    const std::vector<uint32_t> indices = {6, 7, 8, 3, 4, 5, 0, 1, 2, 4, 5};
    std::vector<uint32_t> kept = {99};
    EXPECT_EQ(keepCoveringTriangles(viewport8(), pts, indices.data(), indices.size(), kept), 1u);
    EXPECT_EQ(kept, (std::vector<uint32_t>{99, 6, 7, 8, 0, 1, 2, 4, 5}));
}

TEST(PixelCoverage, ViewportOffsetMovesTheCentres) {
    TWindowMapping m = viewport8();
    m.x = 100, m.y = 50;
    // At 101.5 / 51.5 in window pixels: covered in the moved viewport only.
    const std::vector<TWindowPoint> pts = {{101.3f, 51.3f, 1}, {101.8f, 51.3f, 1}, {101.3f, 51.8f, 1}};
    const uint32_t tri[] = {0, 1, 2};
    std::vector<uint32_t> kept;
    EXPECT_EQ(keepCoveringTriangles(m, pts, tri, 3, kept), 0u);
    EXPECT_EQ(keepCoveringTriangles(viewport8(), pts, tri, 3, kept), 1u);
}

TEST(PixelCoverage, PlacesVerticesThroughTheMatrixAndViewport) {
    TWindowMapping m;
    m.x = 10, m.y = 20, m.width = 200, m.height = 100;
    // A projection that divides by -z (row vectors: w = -z).
    m.toClip = {{TVector{1, 0, 0, 0}, TVector{0, 1, 0, 0}, TVector{0, 0, 1, -1}, TVector{0, 0, 0, 0}}};
    const TAffineVector v[] = {{1, -0.5f, -2}, {0, 0, 1}, {NAN, 0, -1}, {0, 0, -1e-9f}};
    std::vector<TWindowPoint> out;
    placeInWindow(m, v, 4, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_FLOAT_EQ(out[0].x, 10 + (0.5f + 1) * 100);
    EXPECT_FLOAT_EQ(out[0].y, 20 + (-0.25f + 1) * 50);
    EXPECT_FLOAT_EQ(out[0].w, 2);
    EXPECT_EQ(out[1].w, 0) << "behind the eye: not placed";
    EXPECT_EQ(out[2].w, 0) << "not a number: not placed";
    EXPECT_EQ(out[3].w, 0) << "on the eye plane: not placed";
}

}  // namespace

// Small triangles scattered over and around a viewport, some with a corner
// far beyond it: every one that covers a pixel centre (by exact edge
// functions, without the margin) is kept.
TEST(PixelCoverage, NeverLeavesOutATriangleThatCoversACentre) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> across(-3, 14), jitter(-1.2f, 1.2f);
    size_t covering = 0, left = 0;
    for (int round = 0; round < 2000; ++round) {
        TWindowMapping m;
        m.x = float(int(rng() % 5)) - 2, m.y = float(int(rng() % 5)) - 2;
        m.width = float(1 + rng() % 10), m.height = float(1 + rng() % 10);
        std::vector<TWindowPoint> pts;
        for (int t = 0; t < 8; ++t) {
            const float cx = across(rng), cy = across(rng);
            for (int k = 0; k < 3; ++k) pts.push_back({cx + jitter(rng), cy + jitter(rng), 1});
            if (rng() % 4 == 0) pts.back().x = rng() % 2 ? 1e20f : -3e9f;
        }
        std::vector<uint32_t> indices(pts.size());
        for (uint32_t i = 0; i < indices.size(); ++i) indices[i] = i;
        std::vector<uint32_t> kept;
        keepCoveringTriangles(m, pts, indices.data(), indices.size(), kept);
        for (size_t t = 0; t < pts.size(); t += 3) {
            const TWindowPoint &a = pts[t], &b = pts[t + 1], &c = pts[t + 2];
            auto edge = [](const TWindowPoint& p, const TWindowPoint& q, double x, double y) {
                return (double(q.x) - p.x) * (y - p.y) - (double(q.y) - p.y) * (x - p.x);
            };
            bool covers = false;
            for (int y = int(m.y); y < int(m.y + m.height) && !covers; ++y)
                for (int x = int(m.x); x < int(m.x + m.width) && !covers; ++x) {
                    const double e0 = edge(a, b, x + 0.5, y + 0.5), e1 = edge(b, c, x + 0.5, y + 0.5),
                                 e2 = edge(c, a, x + 0.5, y + 0.5);
                    covers = (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
                }
            if (!covers) continue;
            ++covering;
            const bool found = std::search(kept.begin(), kept.end(), indices.begin() + long(t),
                                           indices.begin() + long(t) + 3) != kept.end();
            left += !found;
            EXPECT_TRUE(found) << "round " << round << ", triangle " << t / 3;
        }
        if (left > 3) break;
    }
    EXPECT_GT(covering, 1000u) << "the rounds cover centres often enough to tell";
}

// Ear clipping tests its candidates a block of corners at a time. It must
// choose exactly the ears, and spend exactly the budget, that testing every
// corner one by one does, whatever the polygon: what a file gives is
// triangulated the same on every load, and a crafted file runs out of
// budget at the same point.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/meshes/readers/reader_support.h"

namespace {

using tv::TAffineVector;
using Point2 = std::array<float, 2>;

// Ear clipping written the plain way: every candidate walks every corner
// left, in ring order, until one blocks it.
void plainTriangulate(const std::vector<TAffineVector>& pts, const std::vector<uint32_t>& poly,
                      const TAffineVector& normal, uint64_t& budget, std::vector<size_t>& tris) {
    const size_t n = poly.size();
    tris.clear();
    if (n < 3) return;
    if (n == 3) {
        tris = {0, 1, 2};
        return;
    }
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    const int drop = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
    const int u = (drop + 1) % 3, v = (drop + 2) % 3;
    const float sign = normal[drop] < 0 ? -1.0f : 1.0f;
    auto at = [&](size_t i) { return Point2{pts[poly[i]][u], pts[poly[i]][v]}; };
    auto area2 = [&](const Point2& a, const Point2& b, const Point2& c) {
        return sign * ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]));
    };
    if (n == 4 && budget > 0) {
        const Point2 a = at(3), b = at(0), c = at(1), p = at(2);
        bool ear = area2(a, b, c) > 0;
        if (ear && !(p == a || p == b || p == c))
            ear = !(area2(a, b, p) >= 0 && area2(b, c, p) >= 0 && area2(c, a, p) >= 0);
        if (ear) {
            budget = budget > 5 ? budget - 5 : 0;
            tris = {3, 0, 1, 1, 2, 3};
            return;
        }
    }
    std::vector<size_t> rg(n);
    for (size_t i = 0; i < n; ++i) rg[i] = i;
    size_t k = n, misses = 0, i = 0;
    while (k > 3 && misses < k && budget > 0) {
        --budget;
        const size_t ia = rg[i == 0 ? k - 1 : i - 1], ib = rg[i], ic = rg[i + 1 == k ? 0 : i + 1];
        const Point2 a = at(ia), b = at(ib), c = at(ic);
        bool ear = area2(a, b, c) > 0;
        for (size_t j = 0; ear && j < k; ++j) {
            if (budget > 0) --budget;
            const size_t q = rg[j];
            if (q == ia || q == ib || q == ic) continue;
            const Point2 p = at(q);
            if (p == a || p == b || p == c) continue;
            ear = !(area2(a, b, p) >= 0 && area2(b, c, p) >= 0 && area2(c, a, p) >= 0);
        }
        if (ear) {
            tris.insert(tris.end(), {ia, ib, ic});
            rg.erase(rg.begin() + static_cast<long>(i));
            --k;
            misses = 0;
            if (i >= k) i = 0;
        } else {
            ++misses;
            i = i + 1 == k ? 0 : i + 1;
        }
    }
    for (size_t j = 1; j + 1 < k; ++j) tris.insert(tris.end(), {rg[0], rg[j], rg[j + 1]});
}

// Random outlines on a coarse grid, so that repeated corners, corners on
// other edges, collinear runs and crossings are common; some with a NaN
// corner; lengths either side of the block size and of the reader's stack
// space; budgets from none to plenty.
TEST(ReadersTriangulate, ChoosesThePlainEarsAndSpendsThePlainBudget) {
    std::mt19937 rng(16);
    std::vector<size_t> ours, plain, ring;
    const TAffineVector normals[] = {{0, 0, 1}, {0, 0, -1}, {1, 0.2f, 0}, {0.1f, -1, 0.3f}};
    int differentFromFan = 0;
    for (int round = 0; round < 3000; ++round) {
        const size_t n = 3 + rng() % (round % 10 == 0 ? 70 : 14);
        const int grid = 2 + static_cast<int>(rng() % 6);
        std::vector<TAffineVector> pts(n);
        std::vector<uint32_t> poly(n);
        const double turn = 6.2831853 / static_cast<double>(n);
        for (size_t i = 0; i < n; ++i) {
            // Mostly a ring (convex, concave dents), sometimes anywhere.
            const bool wild = rng() % 4 == 0;
            const double r = wild ? 0 : 3 + static_cast<double>(rng() % 3);
            const float x = wild ? float(rng() % grid) : std::round(float(r * std::cos(turn * double(i))) * 2) / 2;
            const float y = wild ? float(rng() % grid) : std::round(float(r * std::sin(turn * double(i))) * 2) / 2;
            pts[i] = {x, y, float(rng() % 3)};
            poly[i] = static_cast<uint32_t>(n - 1 - i);
        }
        if (round % 97 == 0) pts[rng() % n].x = std::numeric_limits<float>::quiet_NaN();
        const TAffineVector& normal = normals[round % 4];
        const uint64_t start = round % 5 == 0 ? rng() % 200 : tv::readers::kEarClipBudget;
        uint64_t budgetOurs = start, budgetPlain = start;
        tv::readers::triangulate(pts, poly.data(), n, normal, budgetOurs, ours, ring);
        plainTriangulate(pts, poly, normal, budgetPlain, plain);
        ASSERT_EQ(ours, plain) << "round " << round << ", " << n << " corners";
        ASSERT_EQ(budgetOurs, budgetPlain) << "round " << round;
        std::vector<size_t> fan;
        for (size_t j = 1; j + 1 < n; ++j) fan.insert(fan.end(), {0, j, j + 1});
        differentFromFan += plain != fan;
    }
    // The cases reach the clipping itself, not only its fan fallback.
    EXPECT_GT(differentFromFan, 1000);
}

}  // namespace

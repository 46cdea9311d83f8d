// The terrain's tesselation, through frames drawn by the render pass: every
// frame's triangles (recorded in the terrain's local frame) must tile the
// drawn area exactly, with no crack, overlap or T-junction between tiles of
// any detail, at heights the height map gives; the triangle count follows
// CLODPrecision, the camera's distance and MaxCLODTriangles.
#include <gtest/gtest.h>

#include <cmath>
#include <unordered_map>
#include <string>
#include <tuple>

#include "platform/os/gl_context.h"
#include "platform/render/gl.h"
#include "platform/render/projection.h"
#include "platform/render/render_pass.h"
#include "platform/scene/scene.h"
#include "platform/terrain/terrain_renderer.h"

namespace tv {
namespace {

// Rolling hills with fine ripples, a sharp ridge and a pit: errors of every
// size.
uint8_t hills(int x, int y) {
    // The sum stays within 45..201, so the clamp never bites: 128 ± 43 from the waves, 30 more on
    // the ridge, 40 less in the pit. The ridge covers columns 31 and 32, so it straddles a tile
    // border at tile sizes 8, 16 and 32, where neighbours of different detail must still meet.
    double v = 128 + 40 * std::sin(x * 0.09) * std::cos(y * 0.07) + 3 * std::sin(x * 0.8 + y * 0.5);
    if (x > 30 && x < 33) v += 30;
    if ((x - 12) * (x - 12) + (y - 40) * (y - 40) < 20) v -= 40;
    return uint8_t(std::clamp(v, 0.0, 255.0));
}

// The grey comes from a plain function pointer, so only functions and lambdas that capture nothing
// can be passed.
TPicture picture(int side, uint8_t (*grey)(int, int)) {
    TPicture p;
    p.Width = p.Height = side;
    p.RGBA.resize(size_t(side) * size_t(side) * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t* px = &p.RGBA[(size_t(y) * size_t(side) + size_t(x)) * 4];
            // Equal channels make the height map's sample exactly this grey, with no rounding of a
            // mean, so tests can compare heights with ==.
            px[0] = px[1] = px[2] = grey(x, y), px[3] = 255;
        }
    return p;
}

// A scene with one terrain over one bitmap source. The scene must stay the first member: the two
// initialisers below pass its address to constructors, and members are built in declaration order.
// Rig itself deletes neither pointer.
struct Rig {
    TGLScene scene;
    TGLBitmapHDS* hds = new TGLBitmapHDS(&scene);
    TGLTerrainRenderer* terrain = new TGLTerrainRenderer(&scene);

    explicit Rig(int side = 64, uint8_t (*grey)(int, int) = hills) {
        scene.Objects().AddChild(terrain);
        hds->SetPicture(picture(side, grey));
        hds->MaxPoolSize = 8388608;
        terrain->SetHeightDataSource(hds);
        // tilingFault and the tests that read RecordedTriangles depend on this; without it they
        // have no vertices to look at.
        terrain->RecordTriangles = true;
    }
    // One frame through a 60-degree camera at `eye` looking at `at`.
    void frame(TAffineVector eye, TAffineVector at, double f = 400, int width = 640, int height = 480) {
        TGLRenderContextInfo rci;
        rci.viewportWidth = width, rci.viewportHeight = height;
        // t is half the height of the near plane, from half the 60-degree vertical angle: 0.5 *
        // tan(30°) is about 0.289. At 640 x 480 the half width is then about 0.385; t is a double,
        // so width / height is not cut to an integer.
        const double n = 0.5, t = n * std::tan(3.14159265358979 / 6);
        rci.projectionMatrix = frustumMatrix(-t * width / height, t * width / height, -t, t, n, f);
        // Up is the z axis, so the view direction must not be parallel to it. That is why the
        // views from overhead aim one unit off in y, as from (32, 32, 100) to (32, 33, 0).
        rci.modelViewMatrix = lookAlongMatrix(eye, normalized(at - eye), {0, 0, 1});
        rci.cameraPosition = eye;
        // The projection goes to GL's own matrix stack as well as into rci, and GL_PROJECTION is
        // still the current matrix mode when renderScene starts.
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(rci.projectionMatrix.data());
        renderScene(scene, rci, TRenderPassSettings{});
    }
};

// What is wrong with a frame's triangles as a tiling of the tiles they
// cover ("" when nothing is).
std::string tilingFault(const TGLTerrainRenderer& t, const TGLBitmapHDS& hds) {
    // Each three vertices are one triangle. The first loop checks them singly and gathers area per
    // tile and uses per edge; the two loops after it judge those sums. The first fault found is
    // returned, and a frame without triangles gives "" as well.
    const auto& v = t.RecordedTriangles;
    if (v.size() % 3) return "not whole triangles";
    // The size really drawn, which is smaller than TileSize() when that is huge; the areas and
    // borders below are measured in it.
    const int s = t.DrawnTileSize();
    using P = std::pair<int64_t, int64_t>;
    // The standard library has no hash for pairs. One functor serves both maps, points and edges
    // alike, and a collision costs only time because the maps still compare keys.
    struct Hash {
        size_t operator()(const P& p) const { return size_t(p.first * 1000003 + p.second); }
        size_t operator()(const std::pair<P, P>& e) const { return (*this)(e.first) * 31 + (*this)(e.second); }
    };
    std::unordered_map<std::pair<P, P>, int, Hash> edges;
    std::unordered_map<P, double, Hash> tileArea;
    for (size_t i = 0; i < v.size(); i += 3) {
        P p[3];
        for (int k = 0; k < 3; ++k) {
            // Whole coordinates make the conversion to integers below exact, so two triangles that
            // share a corner produce the same key.
            if (v[i + k].x != std::floor(v[i + k].x) || v[i + k].y != std::floor(v[i + k].y)) return "off the grid";
            p[k] = {int64_t(v[i + k].x), int64_t(v[i + k].y)};
            // Sample wraps modulo the map's side, so this also holds for repeats of the map and
            // for negative coordinates. Grey 200 must appear as exactly 72.
            const float want = float(hds.Sample(p[k].first, p[k].second)) - 128;
            if (v[i + k].z != want) return "a vertex off the height map";
        }
        // Signed area, positive when the corners run counter-clockwise seen from above: (0,0),
        // (1,0), (0,1) gives 0.5. The products are integers, so every area is an exact multiple of
        // one half.
        const double area = 0.5 * double((p[1].first - p[0].first) * (p[2].second - p[0].second) -
                                         (p[1].second - p[0].second) * (p[2].first - p[0].first));
        if (!(area > 0)) return "a triangle facing down or degenerate";
        // The centroid lies strictly inside the triangle, so it names one tile even when corners
        // sit on a border. floor keeps negative tiles apart: with s = 8, a centroid at x = -2.7
        // belongs to tile -1, not 0.
        const double cx = (p[0].first + p[1].first + p[2].first) / 3.0, cy = (p[0].second + p[1].second + p[2].second) / 3.0;
        tileArea[{int64_t(std::floor(cx / s)), int64_t(std::floor(cy / s))}] += area;
        for (int k = 0; k < 3; ++k) {
            P a = p[k], b = p[(k + 1) % 3];
            // Neighbours that both turn counter-clockwise run along their shared edge in opposite
            // directions; sorting the ends gives both the same key.
            if (b < a) std::swap(a, b);
            ++edges[{a, b}];
        }
    }
    // The areas are exact, so != is sound here. A tile of size 8 must sum to 64: less means a gap,
    // more an overlap.
    for (const auto& [tile, area] : tileArea)
        if (area != double(s) * s) return "a tile not covered exactly once";
    // An edge between two triangles counts 2. At a T-junction the long edge on one side and its
    // two halves on the other each count 1, so all three end up as lone edges.
    for (const auto& [e, count] : edges) {
        if (count == 2) continue;
        if (count > 2) return "an edge of more than two triangles";
        // A lone edge must be on the border between a drawn and an undrawn tile.
        const auto [a, b] = e;
        const bool vertical = a.first == b.first;
        const int64_t line = vertical ? a.first : a.second;
        // The remainder is 0 for negative multiples too, so line / s below divides exactly and
        // needs no floor.
        if (line % s) return "a hole inside a tile";
        const int64_t along = (vertical ? std::min(a.second, b.second) : std::min(a.first, b.first));
        // The edge's lower end picks the tile along the border. It can be negative and not a
        // multiple of s, so it needs floor: -3 with s = 8 is in tile -1.
        const int64_t k = int64_t(std::floor(double(along) / s));
        // The tiles on either side of the border. For a vertical edge at x = 16 that starts at y =
        // 3, with s = 8, they are (1, 0) and (2, 0).
        P one = vertical ? P{line / s - 1, k} : P{k, line / s - 1};
        P two = vertical ? P{line / s, k} : P{k, line / s};
        // Only tiles with triangles have an entry in tileArea. If one side has none, the edge is
        // the rim of the drawn area and is allowed.
        if (tileArea.count(one) && tileArea.count(two))
            return "a crack between two drawn tiles at " + std::to_string(a.first) + "," + std::to_string(a.second) +
                   " - " + std::to_string(b.first) + "," + std::to_string(b.second);
    }
    return "";
}

class TerrainRender : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so machines without a GL context
        // report skipped tests rather than failures.
        if (!gl::ensureContext()) GTEST_SKIP() << os::glUnavailableReason();
    }
};

TEST_F(TerrainRender, EveryFrameTilesTheTerrainWithoutCracksAtAnyPrecisionStyleAndDistance) {
    struct View {
        TAffineVector eye, at;
    };
    const View views[] = {{{32, -20, 40}, {32, 40, 0}},   // above one edge looking across
                          {{10, 10, 8}, {60, 50, -10}},   // low, grazing
                          {{32, 32, 300}, {32, 33, 0}}};  // high above
    int frames = 0;
    for (bool wrap : {false, true})
        for (auto style : {TTerrainHighResStyle::hrsFullGeometry, TTerrainHighResStyle::hrsTesselated})
            for (float quality : {0.0f, 20.0f})
                for (int precision : {1, 100, 100000})
                    for (int tileSize : {8, 32}) {
                        // r / 2 makes every tile within about 128 of the camera
                        // full-resolution: small tiles there only cost time.
                        if (quality > 0 && tileSize == 8) continue;
                        // A new rig for each combination, so no tiles or settings carry over from
                        // the one before.
                        Rig rig;
                        rig.hds->SetInfiniteWrap(wrap);
                        rig.terrain->SetQualityStyle(style);
                        rig.terrain->QualityDistance = quality;
                        rig.terrain->SetCLODPrecision(precision);
                        rig.terrain->SetTileSize(tileSize);
                        for (const View& v : views) {
                            rig.frame(v.eye, v.at, 250);
                            const std::string fault = tilingFault(*rig.terrain, *rig.hds);
                            ASSERT_EQ(fault, "") << "wrap " << wrap << " style " << int(style) << " quality " << quality
                                                 << " precision " << precision << " tile " << tileSize << " eye "
                                                 << v.eye.x << "," << v.eye.y << "," << v.eye.z;
                            ASSERT_EQ(rig.terrain->LastTriangleCount(), int(rig.terrain->RecordedTriangles.size() / 3));
                            // This leaves out the view from z = 300, which is over 200 above the
                            // highest ground (201 - 128 = 73) and so far outside a QualityDistance
                            // of 20.
                            if (quality > 0 && v.eye.z < 100) {
                                EXPECT_GT(rig.terrain->LastFrameStats().fullTiles, 0);
                            }
                            ++frames;
                        }
                    }
    // Quality 0 runs 3 precisions x 2 tile sizes, quality 20 only 3 x 1: 9 combinations, times 2
    // wraps, 2 styles and 3 views. Change this number along with the loops; it catches
    // combinations that are skipped by mistake.
    EXPECT_EQ(frames, 108);
}

TEST_F(TerrainRender, FullResolutionTilesHoldEverySampleAndTesselatedOnesDropFlatGround) {
    Rig rig(64, [](int x, int y) { return uint8_t(x < 32 ? 128 : 128 + (x * 7 + y * 13) % 50); });
    // Without wrapping only the 64 x 64 map is drawn, which makes the exact counts below possible.
    rig.hds->SetInfiniteWrap(false);
    rig.terrain->QualityDistance = 1e6f;
    rig.frame({32, 32, 100}, {32, 33, 0});
    // Two triangles for each of the 64 x 64 grid squares: 8192.
    EXPECT_EQ(rig.terrain->LastTriangleCount(), 2 * 64 * 64);
    EXPECT_EQ(rig.terrain->LastFrameStats().lodTiles, 0);
    rig.terrain->SetQualityStyle(TTerrainHighResStyle::hrsTesselated);
    rig.frame({32, 32, 100}, {32, 33, 0});
    const int tesselated = rig.terrain->LastTriangleCount();
    // The bound is 4096 for the rough half plus 16 for the flat half's eight tiles, 4112 in all.
    EXPECT_LE(tesselated, 2 * 32 * 64 + 2 * 8);  // the flat half costs two triangles a tile
    EXPECT_GT(tesselated, 2 * 32 * 64 / 2);
    EXPECT_EQ(tilingFault(*rig.terrain, *rig.hds), "");
}

TEST_F(TerrainRender, TrianglesFallAsPrecisionRisesAndAsTheCameraMovesAway) {
    Rig rig;
    rig.hds->SetInfiniteWrap(false);
    // previous starts above any count the frames can reach, so the first comparison always holds.
    int previous = 1 << 30, first = 0, last = 0;
    for (int precision : {1, 10, 50, 100, 400, 2000, 100000}) {
        rig.terrain->SetCLODPrecision(precision);
        rig.frame({32, -30, 50}, {32, 32, 0});
        const int n = rig.terrain->LastTriangleCount();
        // Equal counts are allowed, since a step in precision need not remove a triangle.
        EXPECT_LE(n, previous) << precision;
        previous = n;
        if (!first) first = n;
        last = n;
    }
    EXPECT_GT(first, 4 * last) << first << " " << last;

    rig.terrain->SetCLODPrecision(100);
    previous = 1 << 30;
    // back is a unit vector at 45 degrees, so d alone changes the distance and the angle of view
    // stays the same. At d = 60 the eye is near (32, -10.4, 42.4).
    const TAffineVector at{32, 32, 0}, back = normalized(TAffineVector{0, -1, 1});
    int nearCount = 0;
    for (float d : {60.0f, 100.0f, 200.0f, 400.0f, 1000.0f, 3000.0f}) {
        // The far plane is moved out to 5000 so that the map is not cut off at d = 3000.
        rig.frame(at + back * d, at, 5000);
        const int n = rig.terrain->LastTriangleCount();
        EXPECT_LE(n, previous) << d << " tiles " << rig.terrain->LastFrameStats().lodTiles;
        if (!nearCount) nearCount = n;
        previous = n;
    }
    EXPECT_GT(previous, 0);
    EXPECT_GT(nearCount, 4 * previous) << nearCount << " " << previous;
}

TEST_F(TerrainRender, MaxCLODTrianglesCapsEveryFrame) {
    // The last value is the lowest int; it and -1 must act like a budget of 0.
    for (int budget : {5000, 600, 40, 0, -1, int(0x80000000)}) {
        Rig rig;
        rig.terrain->MaxCLODTriangles = budget;
        // The finest precision asks for as many triangles as possible, so the budget is what
        // limits the frame.
        rig.terrain->SetCLODPrecision(1);
        rig.frame({32, -20, 40}, {32, 40, 0});
        const auto& s = rig.terrain->LastFrameStats();
        EXPECT_LE(s.lodTriangles, std::max(budget, 0)) << budget;
        if (budget <= 0) {
            EXPECT_EQ(rig.terrain->LastTriangleCount(), 0) << budget;
        }
        // The larger budgets must also be put to use, more than 150 triangles out of 600, and
        // still leave no cracks.
        if (budget >= 600) {
            EXPECT_GT(s.lodTriangles, budget / 4) << budget;
            EXPECT_EQ(tilingFault(*rig.terrain, *rig.hds), "") << budget;
        }
    }
    // Whatever the settings, a frame's memory stays bounded: full-resolution
    // tiles up to 2^20 samples, level-of-detail triangles up to 2^22.
    {
        Rig huge;
        // Recording would store three vertices for each of what may be millions of triangles.
        huge.terrain->RecordTriangles = false;
        huge.terrain->QualityDistance = 1e30f;
        huge.terrain->MaxCLODTriangles = 0x7FFFFFFF;
        huge.frame({32, -20, 40}, {32, 40, 0}, 3000);
        const auto& s = huge.terrain->LastFrameStats();
        EXPECT_GT(s.fullTiles, 0);
        // Tiles are 16 samples wide by default, so the limit of 2^20 samples comes to 4096 tiles.
        EXPECT_LE(int64_t(s.fullTiles) * 16 * 16, int64_t(1) << 20);
        EXPECT_LE(s.lodTriangles, 1 << 22);
        // Every tile is within the QualityDistance, so these triangles come from tiles beyond the
        // full-resolution limit.
        EXPECT_GT(s.lodTriangles, 0);
    }
    // Full-resolution tiles are not the level of detail's to cap.
    Rig rig;
    rig.terrain->MaxCLODTriangles = 0;
    rig.terrain->QualityDistance = 30;
    rig.frame({32, 32, 10}, {32, 60, 0});
    EXPECT_GT(rig.terrain->LastFrameStats().fullTriangles, 0);
    EXPECT_EQ(rig.terrain->LastFrameStats().lodTriangles, 0);
}

TEST_F(TerrainRender, SettingsFollowTheirRulesAndDropWhatTheyInvalidate) {
    Rig rig;
    struct Size {
        int in, out;
    };
    // Sizes round up to a power of two, at least 8. Above 2^30 they stay at 2^30, because the next
    // power does not fit an int.
    const Size sizes[] = {{5, 8}, {17, 32}, {32, 32}, {0, 8}, {-7, 8}, {8, 8}, {9, 16}, {1 << 30, 1 << 30},
                          {(1 << 30) + 1, 1 << 30}, {0x7FFFFFFF, 1 << 30}};
    for (const Size& s : sizes) {
        rig.terrain->SetTileSize(s.in);
        EXPECT_EQ(rig.terrain->TileSize(), s.out) << s.in;
    }
    rig.terrain->SetTileSize(32);
    rig.frame({32, 32, 100}, {32, 33, 0});
    EXPECT_GT(rig.terrain->TileCount(), 0u);
    rig.terrain->SetTileSize(17);  // rounds to the present size, yet drops the tiles
    EXPECT_EQ(rig.terrain->TileSize(), 32);
    EXPECT_EQ(rig.terrain->TileCount(), 0u);
    // A huge tile size draws in pieces of the largest drawn size.
    rig.terrain->SetTileSize(1 << 30);
    rig.hds->SetInfiniteWrap(false);
    rig.frame({32, 32, 100}, {32, 33, 0});
    EXPECT_EQ(rig.terrain->DrawnTileSize(), TGLTerrainRenderer::kMaxDrawnTileSize);
    // One piece of the largest drawn size holds the whole 64 x 64 map.
    EXPECT_EQ(rig.terrain->TileCount(), 1u);

    rig.terrain->SetCLODPrecision(0);
    EXPECT_EQ(rig.terrain->CLODPrecision(), 1);
    rig.terrain->SetCLODPrecision(-50);
    EXPECT_EQ(rig.terrain->CLODPrecision(), 1);
    rig.terrain->SetOcclusionFrameSkip(-3);
    EXPECT_EQ(rig.terrain->OcclusionFrameSkip(), 0);
    rig.terrain->SetOcclusionFrameSkip(4);
    EXPECT_EQ(rig.terrain->OcclusionFrameSkip(), 4);

    // A new source: the old one's tiles go and its pool empties.
    TGLBitmapHDS* other = new TGLBitmapHDS(&rig.scene);
    other->SetPicture(picture(16, [](int, int) { return uint8_t(10); }));
    rig.terrain->SetTileSize(16);
    // Changing the tile size dropped the tiles, so this frame fills the pool again before the
    // source is switched.
    rig.frame({32, 32, 100}, {32, 33, 0});
    EXPECT_GT(rig.hds->PoolTileCount(), 0u);
    rig.terrain->SetHeightDataSource(other);
    // The pool's limit is still 8388608, so it is the switch that empties it, not the limit.
    EXPECT_EQ(rig.hds->PoolTileCount(), 0u);
    EXPECT_EQ(rig.terrain->TileCount(), 0u);
    rig.frame({8, 8, 100}, {8, 9, 0});
    // at() throws when nothing was recorded, so an empty frame fails the test instead of reading
    // past the end.
    EXPECT_EQ(rig.terrain->RecordedTriangles.at(0).z, 10 - 128);
}

TEST_F(TerrainRender, ASourceFreedOrAScaleToNothingLeavesDefinedFrames) {
    Rig rig;
    rig.frame({32, -20, 40}, {32, 40, 0});
    EXPECT_GT(rig.terrain->LastTriangleCount(), 0);
    // rig.hds dangles from here on; the terrain has to forget the source by itself, and the next
    // frame must draw nothing.
    delete rig.hds;  // freed while the terrain holds its tiles
    EXPECT_EQ(rig.terrain->HeightDataSource(), nullptr);
    EXPECT_EQ(rig.terrain->TileCount(), 0u);
    rig.frame({32, -20, 40}, {32, 40, 0});
    EXPECT_EQ(rig.terrain->LastTriangleCount(), 0);
    EXPECT_EQ(rig.terrain->HeightAtWorldPoint({3, 3, 0}), 0);

    Rig flat;
    // A zero on any axis makes the matrix singular. With z at 0 the ground is flat but still has
    // area, so it is drawn; with x at 0, below, it has none.
    flat.terrain->SetScale({1, 1, 0});
    flat.frame({32, -20, 40}, {32, 40, 0});
    EXPECT_GT(flat.terrain->LastTriangleCount(), 0);
    EXPECT_EQ(flat.terrain->HeightAtWorldPoint({3, 3, 0}), 0);
    flat.terrain->SetScale({0, 1, 1});
    flat.frame({32, -20, 40}, {32, 40, 0});
    EXPECT_EQ(flat.terrain->LastTriangleCount(), 0);
}

TEST_F(TerrainRender, TilesNotDrawnGoBackToThePoolAfterTheFrame) {
    Rig rig(256);
    rig.hds->SetInfiniteWrap(false);
    rig.hds->MaxPoolSize = 0;  // nothing unused is kept
    rig.frame({128, 128, 30}, {128, 129, 0});  // looking straight down: a few tiles
    const size_t near = rig.terrain->TileCount();
    EXPECT_GT(near, 0u);
    // With no room for unused tiles, the pool holds exactly those the terrain still uses.
    EXPECT_EQ(rig.hds->PoolTileCount(), near);
    rig.frame({128, -100, 200}, {128, 128, 0});
    const size_t wide = rig.terrain->TileCount();
    EXPECT_GT(wide, near);
    // The same camera as in the first frame, so the counts must return to exactly near; a larger
    // one would mean tiles of the wide view were still held.
    rig.frame({128, 128, 30}, {128, 129, 0});
    EXPECT_EQ(rig.terrain->TileCount(), near);
    EXPECT_EQ(rig.hds->PoolTileCount(), near);
}

}  // namespace
}  // namespace tv

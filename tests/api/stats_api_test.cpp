// Frame statistics through the exports: what a viewer's last frame drew,
// culled and cost, read back as a host profiling its scene would.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/actor_fixtures.h"
#include "tests/support/bmp_file.h"
#include "tests/support/host_window.h"
#include "torvane.h"

namespace {

// Shared by the host window, the viewer and the shadow case, whose expected triangles are worked
// out from H.
constexpr int W = 160, H = 120;

// Gives the message as a std::string, so comparisons work on its text and the result outlasts
// later calls that set another message.
std::string lastError() { return EngineGetLastError(); }

// One frame's counts, compared as a whole.
struct Counts {
    // Doubles because the exports return doubles; the values compared are small whole numbers,
    // which a double holds exactly.
    double triangles, drawCalls, drawn, culled;
    // Compares all four fields exactly, so a failed EXPECT_EQ shows the whole frame and not just
    // the first figure that differs.
    bool operator==(const Counts&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Counts;
// without it a failure would print raw bytes.
void PrintTo(const Counts& c, std::ostream* os) {
    *os << c.triangles << " triangles, " << c.drawCalls << " calls, " << c.drawn << " drawn, " << c.culled << " culled";
}

// Each test gets its own window, engine, viewer and camera. Tests add objects, call render() and
// then compare counts().
class FrameStats : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here keeps the test body from running, but TearDown is still called, which is
        // why it checks the host again.
        if (!host.ok()) GTEST_SKIP() << "no X display";
        start();
    }
    // Kept apart from SetUp so that a test can destroy the engine and begin again with an empty
    // scene. It overwrites both handles, as the old ones belong to the destroyed engine.
    void start() {
        ASSERT_EQ(EngineCreate(), 1.0);
        viewer = ViewerCreate(0, 0, W, H, host.handle());
        ASSERT_NE(viewer, 0.0) << lastError();
        camera = CameraCreate(0);
        // The camera looks down -Z from z = 10, so objects near the origin are in view and those
        // with z above 10 are behind it.
        ASSERT_EQ(ObjectSetPosition(camera, 0, 0, 10), 1.0);
        ASSERT_EQ(ViewerSetCamera(viewer, camera), 1.0);
    }
    void TearDown() override {
        // Runs before the fixture's members are destroyed, so the engine lets go of the viewer
        // while the host window still exists.
        if (host.ok()) EngineDestroy();
    }
    void render() {
        ASSERT_EQ(ViewerRender(viewer), 1.0) << lastError();
        // A depth of 0 read back from the frame is taken to mean that no OpenGL context drew it,
        // and the test is marked as skipped.
        if (ViewerGetPixelDepth(viewer, 0, 1) == 0) GTEST_SKIP() << "no OpenGL for the viewer";
    }
    Counts counts() const {
        // Only reads the figures of the last frame and draws nothing, so it can be called again to
        // see whether something else changed them.
        return {ViewerGetFrameTriangles(viewer), ViewerGetFrameDrawCalls(viewer), ViewerGetFrameObjectsDrawn(viewer),
                ViewerGetFrameObjectsCulled(viewer)};
    }

    tv::test::HostWindow host{W, H};
    double viewer = 0, camera = 0;
};

TEST_F(FrameStats, ZeroBeforeTheFirstFrame) {
    // With an object in the scene, the zeros below come from the missing frame and not from an
    // empty scene.
    CubeCreate(1, 1, 1, 0);
    // Read at once: no paint request has been delivered to it yet.
    const double fresh = ViewerCreate(0, 0, W, H, host.handle());
    EXPECT_EQ(ViewerGetFrameTriangles(fresh), 0.0);
    EXPECT_EQ(ViewerGetFrameDrawCalls(fresh), 0.0);
    EXPECT_EQ(ViewerGetFrameObjectsDrawn(fresh), 0.0);
    EXPECT_EQ(ViewerGetFrameWalkTime(fresh), 0.0);
    EXPECT_EQ(ViewerGetFrameDrawTime(fresh), 0.0);
    EXPECT_EQ(ViewerGetFramePresentTime(fresh), 0.0);
}

TEST_F(FrameStats, CountsWhatWasDrawnAndCulled) {
    // Three cubes in front of the camera, two behind it; each of its own
    // size, so that none shares another's shape and a batch.
    double size = 1;
    // The comma makes the size grow after each cube is placed: 1.0, 1.1, 1.2 and so on. The last
    // two stand at z = 20 and 30, behind the camera at 10.
    for (double z : {0.0, -2.0, -4.0, 20.0, 30.0}) ObjectSetPosition(CubeCreate(size, 1, 1, 0), 0, 0, z), size += 0.1;
    render();
    // A cube is 12 triangles, so five make 60, with one call each because no two shapes match.
    EXPECT_EQ(counts(), (Counts{60, 5, 5, 0})) << "no culling: every cube is drawn";

    ASSERT_EQ(EngineSetCulling(2), 1.0);
    render();
    // The three cubes in front give 3 * 12 = 36 triangles; the two behind move from drawn to
    // culled.
    EXPECT_EQ(counts(), (Counts{36, 3, 3, 2}));
    EXPECT_GE(ViewerGetFrameWalkTime(viewer), 0.0);
    EXPECT_GE(ViewerGetFrameDrawTime(viewer), 0.0);
    // A single phase may be too short for the clock to measure, so each alone need only be
    // non-negative and just the sum must be positive.
    EXPECT_GT(ViewerGetFrameWalkTime(viewer) + ViewerGetFrameDrawTime(viewer) + ViewerGetFramePresentTime(viewer), 0.0);
    // The constant result stays as it was.
    EXPECT_EQ(TrisRendered(), 1.0);
}

TEST_F(FrameStats, ABatchIsOneCallForAllItsObjects) {
    // Equal sizes this time, so the five cubes share one shape and can go into a batch.
    for (double x : {-2.0, 0.0, 2.0, 4.0, 6.0}) ObjectSetPosition(CubeCreate(1, 1, 1, 0), x, 0, 0);
    render();
    const Counts c = counts();
    // Triangles and objects are the same with or without instancing, 5 * 12 and 5; only the number
    // of calls depends on the driver.
    EXPECT_EQ(c.triangles, 60);
    EXPECT_EQ(c.drawn, 5);
    // One instanced call where the driver has instancing, one a cube where not.
    EXPECT_TRUE(c.drawCalls == 1 || c.drawCalls == 5) << c.drawCalls;
}

TEST_F(FrameStats, AnAmalgamatedGroupCountsItsListOnEveryFrame) {
    const double group = DummycubeCreate(0);
    ASSERT_EQ(DummycubeSetVisible(group, 1), 1.0);
    CubeCreate(1, 1, 1, group);
    ObjectSetPosition(CubeCreate(1, 1, 1, group), 2, 0, 0);
    render();
    EXPECT_EQ(counts(), (Counts{24, 3, 3, 0})) << "the wire cube's lines are a call without triangles";

    // From here the children are replayed as part of the group's list: objects drawn fall from 3
    // to 1, while the 24 triangles and 3 calls inside the list must still be counted.
    ASSERT_EQ(DummycubeAmalgamate(group, 1), 1.0);
    for (int frame = 0; frame < 2; ++frame) {  // compiled in the first, replayed in both
        render();
        EXPECT_EQ(counts(), (Counts{24, 3, 1, 0})) << "frame " << frame;
    }
}

// Every kind of object and every drawing path reports what it sends: one
// scene of each kind, two frames (the second replays what the first
// compiled or uploaded), the figures against what that kind must draw.
TEST_F(FrameStats, EveryKindOfDrawingCountsWhatItSends) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const fs::path dir = fs::temp_directory_path() / ("torvane_stats_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string map = (dir / "map.bmp").string(), glyphs = (dir / "font.bmp").string();
    // 32 x 32 samples: four tiles of 16, rough enough for every level of detail.
    tv::test::writeFile(map, tv::test::greyBmp(32, 32, [](int x, int y) {
                            return uint8_t(128 + 40 * std::sin(x * 0.7) * std::cos(y * 0.5));
                        }));
    // A sheet of 16 columns by 6 rows of 16-pixel cells, 96 in all, one for each character from 32
    // to 127. Each cell holds a 12-pixel square of ink with a dark border of 2.
    tv::test::writeBmp(glyphs, 256, 96, [](int x, int y) {
        const bool ink = x % 16 > 1 && x % 16 < 14 && y % 16 > 1 && y % 16 < 14;
        return ink ? 0xFFFFFFu : 0u;
    });
    // Set by a kind's build step and read by its expected step, so it refers to the terrain of the
    // current engine.
    double terrain = 0;
    // The ASSERT macros return without a value, so they fit only in lambdas that return nothing; a
    // failure leaves this lambda, not the test.
    auto terrainAbove = [&](double quality, double style) {
        ASSERT_EQ(CameraSetViewDepth(camera, 5000), 1.0);
        // Above the middle of the 32 x 32 map and well over its highest point, which is about 40.
        ASSERT_EQ(ObjectSetPosition(camera, 16, 16, 200), 1.0);
        const double hds = BmpHDSCreate(map.c_str());
        ASSERT_NE(hds, 0.0) << lastError();
        // Without wrapping the map ends at its edge; otherwise it would repeat and more than four
        // tiles would be in view.
        ASSERT_EQ(BmpHDSSetInfiniteWarp(hds, 0), 1.0);
        terrain = TerrainCreate(0);
        ASSERT_EQ(TerrainSetHeightData(terrain, hds), 1.0);
        ASSERT_EQ(TerrainSetTileSize(terrain, 16), 1.0);
        // A huge distance draws every tile at full resolution, while 0 leaves them all to the
        // level of detail.
        ASSERT_EQ(TerrainSetQualityDistance(terrain, quality), 1.0);
        ASSERT_EQ(TerrainSetQualityStyle(terrain, style), 1.0);
    };
    // The frame's triangles are the terrain's own count.
    auto terrainCounts = [&](double calls) {
        // This only proves that viewer and terrain agree, so the terrain kinds also check the
        // terrain's count against a figure or a bound of their own.
        return Counts{TerrainGetLastTriCount(terrain), calls, 1, 0};
    };
    // Returns a handle, so it has to use EXPECT where the other helpers use ASSERT.
    auto bitmapFont = [&] {
        const double font = BmpfontCreate(16, 16, 1, 1, 0, 0, 32, 127);
        EXPECT_EQ(BmpfontLoad(font, glyphs.c_str()), 1.0) << lastError();
        return font;
    };
    auto library = [&] {
        // MaterialCreate is given no library, so one has to be active before the material is made.
        ASSERT_EQ(MaterialLibraryActivate(MaterialLibraryCreate()), 1.0);
        ASSERT_EQ(MaterialCreate("m", ""), 1.0) << lastError();
    };
    // build runs once on a fresh engine; expected runs after each frame, because it may read what
    // that frame left in the terrain.
    struct Kind {
        const char* name;
        std::function<void()> build;
        std::function<Counts(int frame)> expected;
    };
    // The lambdas capture the locals above by reference, which is fine as long as the list is used
    // only inside this test.
    const std::vector<Kind> kinds = {
        {"terrain, every sample: four compiled tiles of 16 strips",
         [&] { terrainAbove(1e6, 0); },
         [&](int) {
             // Two triangles for each of the 32 x 32 samples: 2048.
             EXPECT_EQ(TerrainGetLastTriCount(terrain), 2 * 32 * 32);
             return terrainCounts(4 * 16);
         }},
        {"terrain, tesselated full-resolution tiles: one list call each",
         [&] { terrainAbove(1e6, 1); },
         [&](int) {
             EXPECT_GT(TerrainGetLastTriCount(terrain), 0);
             // Tesselation merges what is flat, so the count must be below 2048, but the exact
             // figure is left open.
             EXPECT_LT(TerrainGetLastTriCount(terrain), 2 * 32 * 32);
             return terrainCounts(4);
         }},
        {"terrain, level of detail: one buffered call",
         [&] { terrainAbove(0, 0); },
         [&](int) {
             EXPECT_GT(TerrainGetLastTriCount(terrain), 0);
             return terrainCounts(1);
         }},
        {"terrain, occlusion: each tested tile in its query, then one call",
         [&] {
             terrainAbove(0, 0);
             // With so long a gap between tests, the tiles tested in frame 0 are not due again in
             // frame 1.
             ASSERT_EQ(TerrainSetOcclusionFrameSkip(terrain, 1000), 1.0);
         },
         [&](int frame) {
             EXPECT_GT(TerrainGetLastTriCount(terrain), 0);
             // Frame 0 draws the four tiles one by one, each inside its query; frame 1 has no
             // queries and sends them together.
             return terrainCounts(frame == 0 ? 4 : 1);
         }},
        {"sprites drawn alone",
         [&] {
             for (double x : {-2.0, 2.0}) {
                 const double s = SpriteCreate("", 1, 1, 0);
                 // This setting keeps the sprites out of a batch, hence two calls for two sprites.
                 ASSERT_EQ(SpriteNoZWrite(s, 1), 1.0);
                 ASSERT_EQ(ObjectSetPosition(s, x, 0, 0), 1.0);
             }
         },
         [](int) { return Counts{4, 2, 2, 0}; }},
        {"sprites of one library material: one batch",
         [&] {
             library();
             for (double x : {-2.0, 0.0, 2.0}) ASSERT_EQ(ObjectSetPosition(SpriteCreate("m", 1, 1, 0), x, 0, 0), 1.0);
         },
         [](int) { return Counts{6, 1, 3, 0}; }},
        {"HUD sprites: one batch over the scene",
         [&] {
             library();
             for (double x : {20.0, 60.0}) ASSERT_EQ(ObjectSetPosition(HUDSpriteCreate("m", 16, 16, 0), x, 20, 0), 1.0);
         },
         [](int) { return Counts{4, 1, 2, 0}; }},
        {"HUD texts of one font: one batch of their letters",
         [&] {
             const double font = bitmapFont();
             ASSERT_NE(HUDTextCreate(font, "AB", 0), 0.0) << lastError();
             ASSERT_NE(HUDTextCreate(font, "C", 0), 0.0) << lastError();
         },
         [](int) { return Counts{6, 1, 2, 0}; }},
        {"flat text: a quad a letter",
         [&] { ASSERT_NE(FlatTextCreate(bitmapFont(), "AB C", 0), 0.0) << lastError(); },
         [](int) { return Counts{6, 1, 1, 0}; }},
        {"space text: a plain letter as a box",
         [&] {
             // The letter "l" in Arial is a plain rectangle, so its solid form has six faces, 12
             // triangles.
             const double font = WindowsBitmapfontCreate("Arial", -20, 32, 125);
             ASSERT_NE(SpaceTextCreate(font, "l", 0.5, 0), 0.0) << lastError();
         },
         [](int) { return Counts{12, 1, 1, 0}; }},
        {"shadow layer: a quad for each band of rows in shadow",
         [&] {
             const double caster = MemoryViewerCreate(64, 64);
             const double casterCamera = CameraCreate(0);
             ASSERT_EQ(ObjectSetPosition(casterCamera, 0, 10, 0), 1.0);
             ASSERT_EQ(MemoryViewerSetCamera(caster, casterCamera), 1.0);
             const double shadows = ZShadowsCreate(viewer, caster, W, H);
             ASSERT_NE(shadows, 0.0) << lastError();
             ASSERT_EQ(ZShadowsSetSkyShadow(shadows, 1), 1.0);  // an empty view: every row in shadow
             ASSERT_EQ(ZShadowsSetColor(shadows, 0, 1), 1.0);
             ASSERT_EQ(ZShadowsCast(shadows), 1.0) << lastError();
             // Multisampled, so that the layer is drawn: a software rasteriser's
             // single-sampled frame has it blended on the processor, no draw.
             ASSERT_EQ(ViewerSetAntiAliasing(viewer, 4), 1.0);
         },
         [](int) { return Counts{2 * ((H + 7) / 8), 1, 1, 0}; }},
        {"lightning: the core line, then eight glow triangles a point",
         [&] {
             const double manager = ThorFXManagerCreate();
             // Ten points at eight glow triangles each give the 80 expected below; the core line
             // adds a call but no triangles.
             ASSERT_EQ(ThorFXSetMaxParticles(manager, 10), 1.0);
             ASSERT_EQ(ThorFXEnableCore(manager, 1), 1.0);
             ASSERT_EQ(ThorFXEnableGlow(manager, 1), 1.0);
             ASSERT_EQ(ObjectSetEffect(DummycubeCreate(0), ThorFXCreate(manager)), 1.0) << lastError();
             ASSERT_EQ(Update(0), 1.0);
         },
         // The carrier draws nothing itself: the effect is not an object drawn.
         [](int) { return Counts{10 * 8, 2, 0, 0}; }},
        {"blur: one quad over the view",
         [&] { ASSERT_NE(BlurCreate(0), 0.0) << lastError(); },
         [](int) { return Counts{2, 1, 1, 0}; }},
        {"morph actor: its square's two triangles in one call",
         [&] {
             const std::string file = (dir / "square.md2").string();
             tv::test::writeFile(file, tvtest::md2Square({{"stand1", 0, 0, 1}, {"stand2", 0.5f, 0, 1}}));
             ASSERT_NE(ActorCreate(file.c_str(), 0, 0), 0.0) << lastError();
         },
         [](int) { return Counts{2, 1, 1, 0}; }},
        {"cel outlines: the second pass draws the cube again",
         [&] {
             library();
             ASSERT_EQ(MaterialSetShader("m", CelShaderCreate()), 1.0) << lastError();
             ASSERT_EQ(ObjectSetMaterial(CubeCreate(1, 1, 1, 0), "m"), 1.0);
         },
         [](int) { return Counts{24, 2, 1, 0}; }},
    };
    for (const Kind& kind : kinds) {
        // Adds the kind's name to each failure inside the loop, which would otherwise show only
        // figures.
        SCOPED_TRACE(kind.name);
        // SetUp has already created an engine, so the first round replaces that one; TearDown
        // destroys the last.
        EngineDestroy();
        start();
        kind.build();
        for (int frame = 0; frame < 2; ++frame) {
            render();
            EXPECT_EQ(counts(), kind.expected(frame)) << "frame " << frame;
        }
    }
    // Reached even when a build step fails, since its ASSERT leaves only the lambda.
    fs::remove_all(dir);
}

TEST_F(FrameStats, PicturesAndPicksLeaveTheLastFrameAlone) {
    CubeCreate(1, 1, 1, 0);
    render();
    const Counts shown = counts();
    EXPECT_EQ(shown, (Counts{12, 1, 1, 0}));
    // Never rendered, so if the pick below counted as a frame, the figures would include this
    // second cube.
    CubeCreate(1, 1, 1, 0);
    ViewerGetPickedObject(viewer, W / 2, H / 2);
    EXPECT_EQ(counts(), shown);
}

TEST_F(FrameStats, ABadHandleFailsWithAMessage) {
    const double cube = CubeCreate(1, 1, 1, 0);
    // No handle at all, a live handle of another kind, and a number far outside the range of
    // handles.
    for (double h : {0.0, cube, 1e300}) {
        EXPECT_EQ(ViewerGetFrameTriangles(h), 0.0);
        // Zero is also what a viewer without a frame reports, so the message is what tells the
        // failure apart.
        EXPECT_NE(lastError(), "") << h;
        EXPECT_EQ(ViewerGetFramePresentTime(h), 0.0);
    }
}

}  // namespace

// Terrain in rendered frames (run under a display, e.g. xvfb-run): drawn
// where the height map says, never a crack seen from above at any
// precision, triangle counts that follow precision and distance, settings
// seen in the frame, tiles in use across inversion, occlusion, and sources
// swapped or scaled to nothing while drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "tests/support/bmp_file.h"
#include "tests/support/host_window.h"
#include "torvane.h"

namespace {

namespace fs = std::filesystem;

constexpr int W = 200, H = 150;
constexpr double kBlue = 16711680;  // 0x00FF0000

std::string lastError() { return EngineGetLastError(); }

// A rough landscape: every level of the hierarchy has error.
uint8_t rough(int x, int y) {
    uint32_t s = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    s ^= s >> 13, s *= 0x5bd1e995u, s ^= s >> 15;
    const double v = 128 + 60 * std::sin(x * 0.11) * std::cos(y * 0.13) + double(s % 31) - 15;
    return uint8_t(std::clamp(v, 0.0, 255.0));
}

class TerrainFrame : public ::testing::Test {
protected:
    void SetUp() override {
        if (!host.ok()) GTEST_SKIP() << "no X display";
        dir = fs::temp_directory_path() / ("torvane_terrain_render_" + std::to_string(getpid()));
        fs::create_directories(dir);
        ASSERT_EQ(EngineCreate(), 1.0);
        viewer = ViewerCreate(0, 0, W, H, host.handle());
        ASSERT_NE(viewer, 0.0) << lastError();
        camera = CameraCreate(0);
        ASSERT_EQ(CameraSetViewDepth(camera, 5000), 1.0);
        ASSERT_EQ(ViewerSetCamera(viewer, camera), 1.0);
        ASSERT_EQ(ViewerSetBackgroundColor(viewer, kBlue), 1.0);
        ASSERT_EQ(ViewerSetLighting(viewer, 0), 1.0);
        probe = DummycubeCreate(0);
    }
    void TearDown() override {
        if (!host.ok()) return;
        EngineDestroy();
        fs::remove_all(dir);
    }
    double source(int side, uint8_t (*grey)(int, int)) {
        const std::string path = (dir / ("map" + std::to_string(files++) + ".bmp")).string();
        tv::test::writeFile(path, tv::test::greyBmp(side, side, [grey](int x, int y) { return grey(x, y); }));
        double h = BmpHDSCreate(path.c_str());
        EXPECT_NE(h, 0.0) << lastError();
        return h;
    }
    double terrainOn(double hds) {
        double t = TerrainCreate(0);
        EXPECT_EQ(TerrainSetHeightData(t, hds), 1.0);
        return t;
    }
    // The camera looks down -Z with +Y up unless turned.
    void lookDownFrom(double x, double y, double z) { ASSERT_EQ(ObjectSetPosition(camera, x, y, z), 1.0); }
    void render() { ASSERT_EQ(ViewerRender(viewer), 1.0) << lastError(); }
    bool drawing() { return ViewerGetPixelDepth(viewer, 0, 1) != 0; }
    int backgroundPixels() {
        int n = 0;
        for (int y = 1; y <= H; ++y)
            for (int x = 0; x < W; ++x) n += ViewerGetPixelColor(viewer, x, y) == kBlue;
        return n;
    }
    // Whether the frame shows a surface at the world point: its depth there
    // is the point's depth.
    bool surfaceAt(double x, double y, double z) {
        const double px = ViewerWorldToScreen(viewer, float(x), float(y), float(z), 0);
        const double py = ViewerWorldToScreen(viewer, float(x), float(y), float(z), 1);
        const double depth = ViewerWorldToScreen(viewer, float(x), float(y), float(z), 2);
        const int ix = int(std::floor(px)), iy = H - int(std::floor(py));
        if (ix < 0 || ix >= W || iy < 1 || iy > H) return false;
        return std::fabs(ViewerGetPixelDepth(viewer, ix, iy) - depth) < 2e-4;
    }
    double heightUnder(double terrain, double x, double y) {
        ObjectSetPosition(probe, x, y, 0);
        return TerrainGetHeightAtObjectPosition(terrain, probe);
    }

    tv::test::HostWindow host{W, H};
    fs::path dir;
    int files = 0;
    double viewer = 0, camera = 0, probe = 0;
};

uint8_t plateau(int x, int y) { return (x >= 20 && x < 44 && y >= 20 && y < 44) ? 200 : 100; }

TEST_F(TerrainFrame, TheSurfaceIsWhereTheHeightMapSays) {
    double hds = source(64, plateau);
    BmpHDSSetInfiniteWarp(hds, 0);
    double t = terrainOn(hds);
    lookDownFrom(32, 32, 400);
    for (double quality : {0.0, 1e6}) {
        TerrainSetQualityDistance(t, quality);
        render();
        if (!drawing()) GTEST_SKIP() << "no GL context";
        EXPECT_GT(TerrainGetLastTriCount(t), 0.0);
        // On the plateau (height 72) and on the ground around it (-28).
        for (double x : {26.0, 32.0, 38.0}) {
            EXPECT_TRUE(surfaceAt(x, 31, 72)) << quality << " plateau at " << x;
            EXPECT_FALSE(surfaceAt(x, 31, -28)) << quality << " ground under the plateau at " << x;
        }
        for (double x : {4.0, 12.0, 52.0, 60.0}) {
            EXPECT_TRUE(surfaceAt(x, 10, -28)) << quality << " ground at " << x;
            EXPECT_TRUE(surfaceAt(x, 56, -28)) << quality << " ground at " << x;
        }
        // The map does not wrap: beyond its edge is the background.
        const double px = ViewerWorldToScreen(viewer, -10, 32, -28, 0), py = ViewerWorldToScreen(viewer, -10, 32, -28, 1);
        EXPECT_EQ(ViewerGetPixelColor(viewer, int(px), H - int(py)), kBlue) << quality;
    }
}

TEST_F(TerrainFrame, NoCrackIsSeenFromAboveAtAnyPrecisionOrQuality) {
    double hds = source(128, rough);
    double t = terrainOn(hds);  // wrapping: the surface fills every view from above
    struct View {
        double x, y, z, pitch;
    };
    const View views[] = {{40, 70, 150, 0}, {90, 20, 400, 0}, {64, 64, 1500, 0}, {30, -40, 200, 35}};
    int frames = 0;
    for (double quality : {0.0, 40.0})
        for (double style : {0.0, 1.0})
            for (double precision : {1.0, 100.0, 1e6})
                for (const View& v : views) {
                    TerrainSetQualityDistance(t, quality);
                    TerrainSetQualityStyle(t, style);
                    TerrainSetCLodPrecision(t, precision);
                    camera = CameraCreate(0);
                    CameraSetViewDepth(camera, 5000);
                    ViewerSetCamera(viewer, camera);
                    ObjectSetPosition(camera, v.x, v.y, v.z);
                    if (v.pitch != 0) ObjectRotate(camera, v.pitch, 0, 0);
                    render();
                    if (!drawing()) GTEST_SKIP() << "no GL context";
                    ASSERT_EQ(backgroundPixels(), 0) << "quality " << quality << " style " << style << " precision "
                                                     << precision << " camera at " << v.x << "," << v.y << "," << v.z;
                    ++frames;
                }
    EXPECT_EQ(frames, 48);
}

TEST_F(TerrainFrame, EveryCameraStyleSeesItAndPicksFindIt) {
    double hds = source(128, rough);
    double t = terrainOn(hds);
    lookDownFrom(64, 64, 400);
    for (double style : {0.0, 1.0, 3.0}) {
        ASSERT_EQ(CameraSetStyle(camera, style), 1.0);
        render();
        if (!drawing()) GTEST_SKIP() << "no GL context";
        EXPECT_GT(TerrainGetLastTriCount(t), 0.0) << style;
        EXPECT_EQ(backgroundPixels(), 0) << style;
        EXPECT_EQ(ViewerGetPickedObject(viewer, W / 2, H / 2), t) << style;
        render();  // the frame after a pick draws as before
        EXPECT_EQ(backgroundPixels(), 0) << style;
    }
}

TEST_F(TerrainFrame, LightFallsOnTheSlopesThatFaceIt) {
    // A ridge along Y: the slope x > 32 faces +X, the other -X.
    double hds = source(64, [](int x, int) { return uint8_t(188 - 3 * std::abs(x - 32)); });
    BmpHDSSetInfiniteWarp(hds, 0);
    double t = terrainOn(hds);
    ASSERT_EQ(ViewerSetLighting(viewer, 1), 1.0);
    ASSERT_EQ(ViewerSetAmbientColor(viewer, 0), 1.0);
    ObjectSetPosition(LightCreate(1, 0), 5000, 32, 300);
    lookDownFrom(32, 32, 300);
    for (double quality : {0.0, 1e6}) {
        TerrainSetQualityDistance(t, quality);
        render();
        if (!drawing()) GTEST_SKIP() << "no GL context";
        auto brightness = [&](double x) {
            const double px = ViewerWorldToScreen(viewer, float(x), 32, float(60 - 3 * std::abs(x - 32)), 0);
            const uint32_t c = uint32_t(ViewerGetPixelColor(viewer, int(px), H / 2));
            return int(c & 0xFF) + int((c >> 8) & 0xFF) + int((c >> 16) & 0xFF);
        };
        EXPECT_GT(brightness(44), brightness(20) + 60) << quality;
    }
}

TEST_F(TerrainFrame, TrianglesFallAsPrecisionRisesAndAsTheCameraMovesAway) {
    double hds = source(128, [](int x, int y) {
        return uint8_t(128 + 60 * std::sin(x * 0.05) * std::cos(y * 0.04) + (x * 7 + y * 3) % 5);
    });
    BmpHDSSetInfiniteWarp(hds, 0);
    double t = terrainOn(hds);
    ObjectSetPosition(camera, 64, -60, 80);
    ObjectRotate(camera, 40, 0, 0);
    double previous = 1e12, first = 0, last = 0;
    for (double precision : {1.0, 10.0, 100.0, 1000.0, 10000.0}) {
        TerrainSetCLodPrecision(t, precision);
        render();
        if (!drawing()) GTEST_SKIP() << "no GL context";
        const double n = TerrainGetLastTriCount(t);
        EXPECT_LE(n, previous) << precision;
        if (first == 0) first = n;
        previous = last = n;
    }
    EXPECT_GT(first, 3 * last) << first << " " << last;

    TerrainSetCLodPrecision(t, 100);
    previous = 1e12;
    double nearCount = 0;
    // Straight down over the middle, the whole map always in view.
    camera = CameraCreate(0);
    CameraSetViewDepth(camera, 50000);
    ViewerSetCamera(viewer, camera);
    for (double z : {300.0, 600.0, 1200.0, 2400.0, 4800.0}) {
        ObjectSetPosition(camera, 64, 64, z);
        render();
        const double n = TerrainGetLastTriCount(t);
        EXPECT_LE(n, previous) << z;
        if (nearCount == 0) nearCount = n;
        previous = n;
    }
    EXPECT_GT(previous, 0.0);
    EXPECT_GT(nearCount, 4 * previous) << nearCount << " " << previous;
}

TEST_F(TerrainFrame, SettingsShowInTheTriangleCount) {
    double hds = source(16, [](int x, int y) { return uint8_t(x < 8 ? 128 : 128 + (x * 7 + y * 13) % 40); });
    BmpHDSSetInfiniteWarp(hds, 0);
    double t = terrainOn(hds);
    TerrainSetQualityDistance(t, 1e6);  // every tile at full resolution
    lookDownFrom(8, 8, 200);
    auto count = [&] {
        render();
        return TerrainGetLastTriCount(t);
    };
    render();
    if (!drawing()) GTEST_SKIP() << "no GL context";
    EXPECT_EQ(count(), 2 * 16 * 16);
    TerrainSetTileSize(t, 17);  // 32: one tile of 32 samples, the map twice over
    EXPECT_EQ(count(), 2 * 32 * 32);
    TerrainSetTileSize(t, 32);
    EXPECT_EQ(count(), 2 * 32 * 32);
    TerrainSetTileSize(t, 5);  // 8
    EXPECT_EQ(count(), 2 * 16 * 16);
    // Tesselated full-resolution tiles drop the flat half; style 2 changes
    // nothing.
    TerrainSetQualityStyle(t, 1);
    const double tesselated = count();
    EXPECT_LT(tesselated, 2 * 16 * 16 * 3 / 4);
    TerrainSetQualityStyle(t, 2);
    EXPECT_EQ(count(), tesselated);
    TerrainSetQualityStyle(t, 0.5);
    EXPECT_EQ(count(), tesselated);
    TerrainSetQualityStyle(t, 0);
    EXPECT_EQ(count(), 2 * 16 * 16);
    // The level of detail's budget: none at all leaves only full tiles.
    TerrainSetQualityDistance(t, 0);
    for (double budget : {0.0, -1.0, 2147483648.0}) {
        TerrainSetMaxCLodTriangles(t, budget);
        EXPECT_EQ(count(), 0) << budget;
    }
    TerrainSetMaxCLodTriangles(t, 65536);
    EXPECT_GT(count(), 0);
    // Precision 0 is 1.
    TerrainSetCLodPrecision(t, 1);
    const double fine = count();
    TerrainSetCLodPrecision(t, 0);
    EXPECT_EQ(count(), fine);
    TerrainSetCLodPrecision(t, -20);
    EXPECT_EQ(count(), fine);
}

TEST_F(TerrainFrame, TilesInUseKeepTheirHeightsAcrossAnInversionUntilReleased) {
    double hds = source(64, [](int, int) { return uint8_t(200); });
    double t = terrainOn(hds);
    lookDownFrom(32, 32, 200);
    render();
    if (!drawing()) GTEST_SKIP() << "no GL context";
    EXPECT_TRUE(surfaceAt(32, 32, 72));
    BmpHDSInvert(hds);
    // The drawn tiles keep 72, for drawing and for the height query alike.
    EXPECT_EQ(heightUnder(t, 32, 32), 72.0);
    render();
    EXPECT_TRUE(surfaceAt(32, 32, 72));
    // Looking away from the terrain releases them (with a wrapping map every
    // view of it shows the same tiles); coming back fetches inverted ones.
    lookDownFrom(32, 32, -5000);
    render();
    lookDownFrom(32, 32, 200);
    render();
    EXPECT_EQ(heightUnder(t, 32, 32), -73.0);
    EXPECT_TRUE(surfaceAt(32, 32, -73));
    // A change of wrapping refetches every tile at once.
    BmpHDSSetInfiniteWarp(hds, 0);
    lookDownFrom(0, 32, 200);
    render();
    EXPECT_EQ(ViewerGetPixelColor(viewer, W / 2 - 10, H / 2), kBlue) << "beyond the map's edge";
    EXPECT_NE(ViewerGetPixelColor(viewer, W / 2 + 10, H / 2), kBlue);
}

TEST_F(TerrainFrame, OcclusionSkipsHiddenTilesOnlyWhenAskedTo) {
    // A wall right in front of the camera, drawn before the terrain, hides
    // the terrain below.
    double wall = CubeCreate(400, 400, 1, 0);
    ObjectSetPosition(wall, 32, 32, 45);
    double hds = source(64, [](int, int) { return uint8_t(128); });
    double t = terrainOn(hds);
    lookDownFrom(32, 32, 50);
    render();
    if (!drawing()) GTEST_SKIP() << "no GL context";
    const double all = TerrainGetLastTriCount(t);
    EXPECT_GT(all, 0);
    TerrainSetOcclusionFrameSkip(t, 1000);
    TerrainSetOcclusionTesselate(t, 1);
    render();  // every tile tested
    EXPECT_EQ(TerrainGetLastTriCount(t), all);
    render();  // found hidden: skipped until tested again
    EXPECT_EQ(TerrainGetLastTriCount(t), 0);
    render();
    EXPECT_EQ(TerrainGetLastTriCount(t), 0);
    TerrainSetOcclusionTesselate(t, 0);
    render();
    EXPECT_EQ(TerrainGetLastTriCount(t), all);
    TerrainSetOcclusionTesselate(t, 0.5);  // changes nothing
    render();
    EXPECT_EQ(TerrainGetLastTriCount(t), all);
    TerrainSetOcclusionTesselate(t, 1);
    render();
    EXPECT_EQ(TerrainGetLastTriCount(t), 0);
    // Without the wall the tiles are seen again at their next test (tiles
    // that only reach past the screen's edge stay hidden).
    ObjectSetPosition(wall, 32, 32, 500);
    TerrainSetOcclusionFrameSkip(t, 1);
    for (int i = 0; i < 4; ++i) {
        render();
        if (i > 1) {
            EXPECT_GT(TerrainGetLastTriCount(t), 0);
            EXPECT_EQ(backgroundPixels(), 0);
        }
    }
}

TEST_F(TerrainFrame, SourcesSwappedOrScalesToNothingWhileDrawingLeaveDefinedFrames) {
    double a = source(64, [](int, int) { return uint8_t(200); });
    double b = source(32, [](int, int) { return uint8_t(60); });
    double t = terrainOn(a);
    lookDownFrom(16, 16, 200);
    render();
    if (!drawing()) GTEST_SKIP() << "no GL context";
    EXPECT_TRUE(surfaceAt(16, 16, 72));
    TerrainSetHeightData(t, b);
    render();
    EXPECT_TRUE(surfaceAt(16, 16, -68));
    EXPECT_EQ(heightUnder(t, 16, 16), -68.0);
    TerrainSetHeightData(t, 0);
    render();
    EXPECT_EQ(TerrainGetLastTriCount(t), 0.0);
    EXPECT_EQ(backgroundPixels(), W * H);
    TerrainSetHeightData(t, a);
    ObjectSetScale(t, 0, 0, 0);
    render();
    EXPECT_EQ(TerrainGetLastTriCount(t), 0.0);
    EXPECT_EQ(heightUnder(t, 16, 16), 0.0);
    ObjectSetScale(t, 1, 1, std::nan(""));  // refused: the scale stays
    ObjectSetScale(t, 1, 1, 0);
    render();
    EXPECT_GT(TerrainGetLastTriCount(t), 0.0);
    EXPECT_TRUE(surfaceAt(16, 16, 0));
    EXPECT_EQ(heightUnder(t, 16, 16), 0.0);
    ObjectSetScale(t, 1, 1, 1);
    TerrainSetTileSize(t, 1073741824.0);
    render();
    EXPECT_GT(TerrainGetLastTriCount(t), 0.0);
    EXPECT_EQ(heightUnder(t, 16, 16), 72.0);
    // A 1 x 1 bitmap: one sample, repeated everywhere.
    double one = source(1, [](int, int) { return uint8_t(150); });
    TerrainSetHeightData(t, one);
    TerrainSetTileSize(t, 16);
    render();
    EXPECT_GT(TerrainGetLastTriCount(t), 0.0);
    EXPECT_EQ(backgroundPixels(), 0);
    EXPECT_TRUE(surfaceAt(16, 16, 22));
    EXPECT_EQ(heightUnder(t, -1000.5, 77.25), 22.0);
    // Freed with the scene while a terrain holds its tiles.
    EngineDestroy();
    ASSERT_EQ(EngineCreate(), 1.0);
    EXPECT_EQ(TerrainGetLastTriCount(t), 0.0);
    EXPECT_NE(lastError().find("handle"), std::string::npos) << lastError();
}

}  // namespace

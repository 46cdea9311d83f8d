// Viewers rendering for real into a child of a host window (run under a
// display, e.g. xvfb-run): pixels, depths, picking and the screen/world
// conversions read back through the exports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/viewer_frame.h"
#include "torvane.h"

namespace {

constexpr int W = 160, H = 120;
constexpr double kBlue = 16711680;  // 0x00FF0000
constexpr double kRed = 255;

using tv::test::lastError;

class ViewerFrame : public tv::test::ViewerFrameTest {
protected:
    ViewerFrame() : ViewerFrameTest(W, H, {.viewThroughCamera = false}) {}
    // Skips when the viewer got no GL context (the frame stays empty).
    void requireDrawing() {
        if (!drawing()) GTEST_SKIP() << "no OpenGL for the viewer";
    }
};

TEST_F(ViewerFrame, WithoutCameraOnlyZerosComeBack) {
    render();
    EXPECT_EQ(ViewerGetPixelColor(viewer, 10, 10), 0.0);
    EXPECT_EQ(ViewerGetPixelDepth(viewer, 10, 10), 0.0);
    EXPECT_EQ(ViewerGetPickedObject(viewer, 10, 10), 0.0);
    // Conversions hand the point back unchanged.
    EXPECT_EQ(ViewerScreenToWorld(viewer, 7, 20, 1), H - 20.0);
    EXPECT_EQ(ViewerWorldToScreen(viewer, 1, 2, 3, 2), 3.0);
}

TEST_F(ViewerFrame, BackgroundFillsEveryRowAndDepthIsFar) {
    ASSERT_EQ(ViewerSetCamera(viewer, camera), 1.0);
    render();
    requireDrawing();
    for (int y : {1, H / 2, H})
        for (int x : {0, W - 1}) {
            EXPECT_EQ(ViewerGetPixelColor(viewer, x, y), kBlue) << x << "," << y;
            EXPECT_EQ(ViewerGetPixelDepth(viewer, x, y), 1.0) << x << "," << y;
        }
    render();
    EXPECT_GT(ViewerGetFramesPerSecond(viewer), 0.0);
}

TEST_F(ViewerFrame, PixelsOutsideTheFrameFailWithAMessage) {
    ViewerSetCamera(viewer, camera);
    render();
    requireDrawing();
    const int bad[][2] = {{-1, 1}, {W, 1}, {0, 0}, {0, H + 1}, {2147483647, 5}};
    for (auto& p : bad) {
        EXPECT_EQ(ViewerGetPixelColor(viewer, p[0], p[1]), 0.0);
        EXPECT_NE(lastError().find("outside"), std::string::npos) << lastError();
        EXPECT_EQ(ViewerGetPixelDepth(viewer, p[0], p[1]), 0.0);
    }
}

TEST_F(ViewerFrame, CubeShowsAtTheCentreAndTopRowIsTheTopOfTheFrame) {
    ViewerSetCamera(viewer, camera);
    const double cube = CubeCreate(1, 1, 1, 0);
    ASSERT_NE(cube, 0.0) << lastError();
    render();
    requireDrawing();
    const double centre = ViewerGetPixelColor(viewer, W / 2, H / 2);
    EXPECT_NE(centre, kBlue);
    const double depth = ViewerGetPixelDepth(viewer, W / 2, H / 2);
    EXPECT_GT(depth, 0.0);
    EXPECT_LT(depth, 1.0);

    // Moved up until it covers the top edge but not the bottom one.
    ObjectSetPosition(cube, 0, 0.9, 0);
    CubeCreate(0.01, 0.01, 0.01, 0);  // keeps the scene non-trivial
    render();
    EXPECT_NE(ViewerGetPixelColor(viewer, W / 2, 1), kBlue);
    EXPECT_EQ(ViewerGetPixelColor(viewer, W / 2, H), kBlue);
}

TEST_F(ViewerFrame, FullFogTakesTheFogColour) {
    ViewerSetCamera(viewer, camera);
    CubeCreate(1, 1, 1, 0);
    ViewerEnableFog(viewer, 1);
    ViewerSetFogColor(viewer, kRed);
    ViewerSetFogDistance(viewer, 0, 1);
    render();
    requireDrawing();
    EXPECT_EQ(ViewerGetPixelColor(viewer, W / 2, H / 2), kRed);
    ViewerEnableFog(viewer, 0);
    render();
    EXPECT_NE(ViewerGetPixelColor(viewer, W / 2, H / 2), kRed);
}

TEST_F(ViewerFrame, PickingFindsTheCubeNearestFirst) {
    ViewerSetCamera(viewer, camera);
    const double front = CubeCreate(1, 1, 1, 0);
    const double back = CubeCreate(3, 3, 1, 0);
    ObjectSetPosition(back, 0, 0, -3);
    render();
    requireDrawing();
    const int cx = W / 2, cy = H / 2;
    EXPECT_EQ(ViewerGetPickedObject(viewer, cx, cy), front);
    EXPECT_EQ(ViewerGetPickedObjectsList(viewer, cx - 1, cy - 1, cx + 1, cy + 1, 64, 0), front);
    EXPECT_EQ(ViewerGetPickedObjectsList(viewer, cx - 1, cy - 1, cx + 1, cy + 1, 64, 1), back);
    // Beside the front cube, only the back one.
    EXPECT_EQ(ViewerGetPickedObject(viewer, cx + 60, cy), back);
    EXPECT_EQ(ViewerGetPickedObject(viewer, 1, 1), 0.0);

    struct Case {
        const char* what;
        double x1, y1, x2, y2, count, index, expected;
    };
    const Case cases[] = {
        {"inverted corners", cx + 1.0, cy + 1.0, cx - 1.0, cy - 1.0, 64, 0, front},
        {"one-pixel rectangle", double(cx), double(cy), double(cx), double(cy), 64, 0, front},
        {"count smaller than the hits", cx - 1.0, cy - 1.0, cx + 1.0, cy + 1.0, 0, 1, back},
        {"huge count", cx - 1.0, cy - 1.0, cx + 1.0, cy + 1.0, 2e9, 0, front},
        {"huge rectangle", -2e9, -2e9, 2e9, 2e9, 64, 0, front},
        {"index past the hits", cx - 1.0, cy - 1.0, cx + 1.0, cy + 1.0, 64, 2, 0},
        {"negative index", cx - 1.0, cy - 1.0, cx + 1.0, cy + 1.0, 64, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ViewerGetPickedObjectsList(viewer, c.x1, c.y1, c.x2, c.y2, c.count, c.index), c.expected)
            << c.what;
}

TEST_F(ViewerFrame, ConversionsUseTheLastRender) {
    ViewerSetCamera(viewer, camera);
    CubeCreate(1, 1, 1, 0);
    render();
    requireDrawing();
    // The camera's axis lands on the centre, y counted from the bottom.
    EXPECT_NEAR(ViewerWorldToScreen(viewer, 0, 0, 0, 0), W / 2.0, 1e-3);
    EXPECT_NEAR(ViewerWorldToScreen(viewer, 0, 0, 0, 1), H / 2.0, 1e-3);
    // Screen -> world -> screen returns x, H - y and depth 0.
    for (int y : {1, 30, H - 1}) {
        const double wx = ViewerScreenToWorld(viewer, 40, y, 0), wy = ViewerScreenToWorld(viewer, 40, y, 1),
                     wz = ViewerScreenToWorld(viewer, 40, y, 2);
        EXPECT_NEAR(ViewerWorldToScreen(viewer, wx, wy, wz, 0), 40, 1e-2);
        EXPECT_NEAR(ViewerWorldToScreen(viewer, wx, wy, wz, 1), H - y, 1e-2);
        EXPECT_NEAR(ViewerWorldToScreen(viewer, wx, wy, wz, 2), 0, 1e-4);
    }
    // Through the centre the vector points down the view axis.
    const double vz = ViewerScreenToVector(viewer, W / 2, H / 2, 2);
    EXPECT_LT(vz, 0);
    EXPECT_NEAR(ViewerScreenToVector(viewer, W / 2, H / 2, 0) / vz, 0, 1e-3);
    EXPECT_EQ(ViewerScreenToVector(viewer, W / 2, H / 2, 3), 0.0);
    EXPECT_NEAR(ViewerVectorToScreen(viewer, 0, 0, -5, 0), W / 2.0, 1e-3);
    // The cube's front face is 4.5 from the camera.
    EXPECT_NEAR(ViewerPixelToDistance(viewer, W / 2, H / 2), 4.5, 0.02);
    EXPECT_NEAR(CameraGetNearPlane(camera), 50 * 2 * 96 / (25.4 * W), 1e-4);
}

// Colours along the middle row: a slanted edge gives only the two pure
// colours without multisampling, and mixtures with it.
int mixedPixelsInMiddleRow(double viewer, double a, double b) {
    int mixed = 0;
    for (int x = 0; x < W; ++x) {
        double c = ViewerGetPixelColor(viewer, x, H / 2);
        if (c != a && c != b) ++mixed;
    }
    return mixed;
}

TEST_F(ViewerFrame, AntiAliasingMultisamplesAndReadsBack) {
    ViewerSetCamera(viewer, camera);
    const double cube = CubeCreate(1, 1, 1, 0);
    ObjectRotate(cube, 0, 0, 30);  // slanted edges
    render();
    requireDrawing();
    const double grey = ViewerGetPixelColor(viewer, W / 2, H / 2);
    ASSERT_NE(grey, kBlue);
    EXPECT_EQ(mixedPixelsInMiddleRow(viewer, kBlue, grey), 0);
    struct Case {
        double code;
        bool multisampled;
    };
    // 2.9 truncates to 2x; 6 matches nothing and keeps 4x; 1 is none.
    const Case cases[] = {{4, true}, {6, true}, {2.9, true}, {1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(ViewerSetAntiAliasing(viewer, c.code), 1.0);
        render();
        EXPECT_EQ(ViewerGetPixelColor(viewer, 0, 1), kBlue) << c.code;
        EXPECT_EQ(ViewerGetPixelColor(viewer, W / 2, H / 2), grey) << c.code;
        EXPECT_EQ(mixedPixelsInMiddleRow(viewer, kBlue, grey) > 0, c.multisampled) << c.code;
    }
}

TEST_F(ViewerFrame, ViewersShareTheSceneAndKeepTheirOwnFrames) {
    ViewerSetCamera(viewer, camera);
    CubeCreate(1, 1, 1, 0);
    const double second = ViewerCreate(10, 20, W, H, host.handle());
    ASSERT_NE(second, 0.0) << lastError();
    ViewerSetCamera(second, camera);
    ViewerSetBackgroundColor(second, kRed);
    ViewerSetLighting(second, 0);
    render();
    ASSERT_EQ(ViewerRender(second), 1.0);
    requireDrawing();
    EXPECT_EQ(ViewerGetPixelColor(viewer, 0, 1), kBlue);
    EXPECT_EQ(ViewerGetPixelColor(second, 0, 1), kRed);
    EXPECT_NE(ViewerGetPixelColor(second, W / 2, H / 2), kRed);
    EXPECT_EQ(ViewerGetPixelColor(second, W / 2, H / 2), ViewerGetPixelColor(viewer, W / 2, H / 2));
    // A resize takes effect at the next frame, whose reads end at the new size.
    // (A smaller viewport moves the near plane out: step back from the cube.)
    ASSERT_EQ(ViewerResize(second, 0, 0, W / 2, H / 2), 1.0);
    ObjectSetPosition(camera, 0, 0, 20);
    ViewerRender(second);
    EXPECT_EQ(ViewerGetPixelColor(second, W / 2 - 1, H / 2), kRed);
    EXPECT_EQ(ViewerGetPixelColor(second, W / 2, 1), 0.0);
    EXPECT_NE(lastError().find("outside"), std::string::npos) << lastError();
}

TEST_F(ViewerFrame, PaintRequestsRenderWhenTheLibraryIsNextCalled) {
    render();
    ViewerSetCamera(viewer, camera);
    render();
    requireDrawing();
    // Mapping the new window asks for a paint, delivered at the next call.
    const double painted = ViewerCreate(5, 5, 40, 30, host.handle());
    ASSERT_NE(painted, 0.0);
    EXPECT_GT(ViewerGetFramesPerSecond(painted), 0.0);
}

TEST_F(ViewerFrame, AHostWindowClosedFirstLeavesTheEngineWorking) {
    ViewerSetCamera(viewer, camera);
    render();
    host.destroyWindow();
    EXPECT_EQ(ViewerRender(viewer), 1.0);
    EXPECT_EQ(ViewerResize(viewer, 1, 1, 50, 40), 1.0);
    EXPECT_EQ(ViewerSetVisible(viewer, 0), 1.0);
    EXPECT_EQ(ViewerRender(viewer), 1.0);
    EXPECT_EQ(EngineDestroy(), 1.0);
    EXPECT_EQ(EngineCreate(), 1.0);  // for TearDown
}

std::vector<unsigned char> readAll(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

TEST_F(ViewerFrame, RenderToFileWritesA24BitBitmapWhateverTheExtension) {
    ViewerSetCamera(viewer, camera);
    render();
    requireDrawing();
    const std::string name = ::testing::TempDir() + "viewer_picture.png";
    std::remove(name.c_str());
    ASSERT_EQ(ViewerRenderToFile(viewer, name.c_str(), 31, 20), 1.0) << lastError();
    std::vector<unsigned char> bytes = readAll(name);
    const size_t row = (31 * 3 + 3) / 4 * 4;
    ASSERT_GE(bytes.size(), 54 + row * 20);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(bytes[28], 24);  // bits per pixel
    const size_t offset = bytes[10] | (bytes[11] << 8);
    // Blue, green, red of the first pixel: the blue background.
    EXPECT_EQ(bytes[offset], 255);
    EXPECT_EQ(bytes[offset + 1], 0);
    EXPECT_EQ(bytes[offset + 2], 0);
    std::remove(name.c_str());

    for (double size : {0.0, -5.0, 100000.0}) {
        EXPECT_EQ(ViewerRenderToFile(viewer, name.c_str(), size, 10), 0.0);
        EXPECT_NE(lastError().find("cannot be rendered"), std::string::npos) << lastError();
        EXPECT_EQ(ViewerRenderToFile(viewer, name.c_str(), 10, size), 0.0);
    }
    EXPECT_TRUE(readAll(name).empty());
}

bool zenityInstalled() {
    for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
        if (std::ifstream(std::string(dir) + "zenity")) return true;
    return false;
}

// Without a dialog program to ask, asking is answering "cancel" and "no".
TEST_F(ViewerFrame, RenderToFileNeverOverwritesWithoutAYes) {
    if (zenityInstalled()) GTEST_SKIP() << "a dialog program would ask the user";
    ViewerSetCamera(viewer, camera);
    const std::string name = ::testing::TempDir() + "viewer_keep.bmp";
    { std::ofstream(name, std::ios::binary) << "keep"; }
    EXPECT_EQ(ViewerRenderToFile(viewer, name.c_str(), 8, 8), 1.0) << lastError();
    std::vector<unsigned char> bytes = readAll(name);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "keep");
    EXPECT_EQ(ViewerRenderToFile(viewer, "", 8, 8), 1.0) << lastError();
    std::remove(name.c_str());
}

TEST_F(ViewerFrame, WrongHandlesAndWindowsFailWithMessages) {
    EXPECT_EQ(ViewerSetCamera(viewer, viewer), 0.0);
    EXPECT_NE(lastError().find("camera"), std::string::npos) << lastError();
    EXPECT_EQ(ViewerRender(camera), 0.0);
    EXPECT_NE(lastError().find("viewer"), std::string::npos) << lastError();
    EXPECT_EQ(ViewerCreate(0, 0, 10, 10, 2147483000.0), 0.0);
    EXPECT_NE(lastError().find("names no window"), std::string::npos) << lastError();
    // Window 0: a viewer that draws nothing.
    const double windowless = ViewerCreate(0, 0, 10, 10, 0);
    ASSERT_NE(windowless, 0.0);
    EXPECT_EQ(ViewerGetFramesPerSecond(windowless), 0.0);
    ViewerSetCamera(windowless, camera);
    EXPECT_EQ(ViewerRender(windowless), 1.0);
    EXPECT_EQ(ViewerGetPixelColor(windowless, 1, 1), 0.0);
    EXPECT_EQ(ViewerGetFramesPerSecond(windowless), 0.0);
    EXPECT_EQ(ViewerCopyToTexture(viewer, "nothing"), 0.0);
    EXPECT_NE(lastError().find("material library"), std::string::npos) << lastError();
}

}  // namespace

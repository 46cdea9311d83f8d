// Camera exports as a host calls them: mode codes, limits, the results
// without a target, and rendering through a camera into a texture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/host_window.h"
#include "torvane.h"

namespace {

std::string lastError() { return EngineGetLastError(); }

class CameraApi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(EngineCreate(), 1.0);
        camera = CameraCreate(0);
        ASSERT_NE(camera, 0.0) << lastError();
    }
    void TearDown() override { EngineDestroy(); }
    double camera = 0;
};

TEST_F(CameraApi, WithoutATargetNothingMovesAndDefaultsShow) {
    EXPECT_EQ(CameraGetNearPlane(camera), 0.0);
    EXPECT_EQ(CameraGetDistanceToTarget(camera), 1.0);
    EXPECT_EQ(CameraAbsoluteVectorToTarget(camera, 2), -1.0);
    EXPECT_EQ(CameraAbsoluteVectorToTarget(camera, 3), 0.0);
    EXPECT_NEAR(CameraGetFieldOfView(camera, 100), 90, 1e-4);
    EXPECT_EQ(CameraMoveAroundTarget(camera, 10, 10), 1.0);
    EXPECT_EQ(CameraSetDistanceToTarget(camera, 3), 1.0);
    EXPECT_EQ(CameraMoveTargetInEyeSpace(camera, 1, 1, 1), 1.0);
    EXPECT_EQ(CameraAbsoluteEyeSpaceVector(camera, 2, 0, 0, 2), -2.0);
    EXPECT_EQ(CameraPointInFront(camera, 5, 5, 0), 0.0);
    EXPECT_EQ(CameraPointInFront(camera, 0, 0, -1), 1.0);
    EXPECT_EQ(CameraScreenDeltaToVectorXY(camera, 10, 10, 1, 0), 0.0);
    // Nothing rendered yet: there is no view to zoom to.
    EXPECT_EQ(CameraZoomAll(camera), 0.0);
    EXPECT_NE(lastError().find("rendered"), std::string::npos) << lastError();
}

TEST_F(CameraApi, TargetMovesWorkInWorldUnits) {
    const double target = CameraCreate(0);  // any scene object will do
    ObjectSetPosition(camera, 0, 0, 10);
    ASSERT_EQ(CameraSetTargetObject(camera, target), 1.0);
    EXPECT_NEAR(CameraGetDistanceToTarget(camera), 10, 1e-5);
    CameraSetDistanceToTarget(camera, 0.5);
    EXPECT_NEAR(CameraGetDistanceToTarget(camera), 5, 1e-5);
    CameraMoveAroundTarget(camera, 1000, 0);
    EXPECT_NEAR(CameraGetDistanceToTarget(camera), 5, 1e-3);
    EXPECT_NEAR(CameraAbsoluteVectorToTarget(camera, 1), std::cos(0.025), 1e-3);  // from just below, looking up
    EXPECT_EQ(CameraSetTargetObject(camera, 0), 1.0);
    EXPECT_EQ(CameraGetDistanceToTarget(camera), 1.0);
}

TEST_F(CameraApi, BadArgumentsFailWithMessages) {
    EXPECT_EQ(CameraSetFocal(0, 10), 0.0);
    EXPECT_NE(lastError().find("camera"), std::string::npos) << lastError();
    EXPECT_EQ(CameraSetTargetObject(camera, camera), 0.0);
    EXPECT_NE(lastError().find("itself"), std::string::npos) << lastError();
    EXPECT_EQ(CameraSetFocal(camera, std::nan("")), 0.0);
    EXPECT_EQ(CameraSetAutoLeveling(camera, 0), 0.0);
    EXPECT_EQ(CameraCopyToTexture(camera, "none", 8, 8), 0.0);
    EXPECT_NE(lastError().find("material library"), std::string::npos) << lastError();
    // Limits: focal 0 -> 1, so the field of view over 2 pixels is 90 degrees.
    EXPECT_EQ(CameraSetFocal(camera, 0), 1.0);
    EXPECT_NEAR(CameraGetFieldOfView(camera, 2), 90, 1e-4);
}

std::vector<unsigned char> readAll(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The blue, green and red bytes of a 24-bit BMP's first stored pixel.
std::vector<int> firstPixel(const std::string& name) {
    std::vector<unsigned char> b = readAll(name);
    if (b.size() < 58 || b[0] != 'B' || b[1] != 'M') return {};
    size_t off = b[10] | (b[11] << 8);
    return {b[off], b[off + 1], b[off + 2]};
}

TEST_F(CameraApi, StyleCodesAndRenderingIntoATexture) {
    tv::test::HostWindow host(64, 48);
    if (!host.ok()) GTEST_SKIP() << "no X display";
    const double viewer = ViewerCreate(0, 0, 64, 48, host.handle());
    ViewerSetCamera(viewer, camera);
    struct Case {
        double code, near;
    };
    const double perspectiveNear = 50 * 2 * 96 / (25.4 * 64);
    const Case cases[] = {{2.7, -1}, {4, -1}, {1.9, perspectiveNear}, {3, perspectiveNear}, {-0.5, perspectiveNear}};
    for (const Case& c : cases) {
        EXPECT_EQ(CameraSetStyle(camera, c.code), 1.0);
        ViewerRender(viewer);
        if (ViewerGetPixelDepth(viewer, 0, 1) == 0) GTEST_SKIP() << "no OpenGL for the viewer";
        EXPECT_NEAR(CameraGetNearPlane(camera), c.near, 1e-4) << c.code;
    }
    EXPECT_EQ(CameraZoomAll(camera), 1.0);

    const double library = MaterialLibraryCreate();
    MaterialLibraryActivate(library);
    MaterialCreate("target", "");
    const std::string name = ::testing::TempDir() + "camera_texture.bmp";
    std::remove(name.c_str());

    // Red background through the viewer, then green through the camera.
    ViewerSetBackgroundColor(viewer, 255);
    ViewerRender(viewer);
    ASSERT_EQ(ViewerCopyToTexture(viewer, "target"), 1.0) << lastError();
    ASSERT_EQ(MaterialSaveTexture("target", name.c_str()), 1.0) << lastError();
    EXPECT_EQ(firstPixel(name), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(ViewerCopyToTexture(viewer, "missing"), 0.0);
    EXPECT_NE(lastError().find("missing"), std::string::npos) << lastError();

    std::remove(name.c_str());
    MaterialCreate("second", "");
    ASSERT_EQ(CameraCopyToTexture(camera, "second", 16, 8), 1.0) << lastError();
    ASSERT_EQ(MaterialSaveTexture("second", name.c_str()), 1.0) << lastError();
    std::vector<unsigned char> bmp = readAll(name);
    ASSERT_GE(bmp.size(), 26u);
    EXPECT_EQ(bmp[18], 16);  // width
    EXPECT_EQ(bmp[22], 8);   // height
    // The memory viewer clears to its own (default) background, not the
    // viewer's red.
    EXPECT_NE(firstPixel(name), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(firstPixel(name).size(), 3u);
    EXPECT_EQ(CameraCopyToTexture(camera, "second", 0, -4), 1.0) << lastError();  // sizes below 1 become 1
    std::remove(name.c_str());
}

}  // namespace

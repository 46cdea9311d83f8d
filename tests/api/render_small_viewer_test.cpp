// Small viewers draw what larger ones draw: a cube beyond every size's near
// plane shows at the centre whatever the viewer's size, made small or
// resized down; and a cube nearer than a small viewer's (farther) near plane
// is clipped, as the camera's near-plane rule has it.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/host_window.h"
#include "torvane.h"

namespace {

constexpr double kBlue = 16711680;  // 0x00FF0000

struct Size {
    int w, h;
    bool resized;  // made at 160 x 120, rendered, then resized to w x h
};

class SmallViewer : public ::testing::TestWithParam<Size> {
protected:
    void TearDown() override {
        if (host.ok()) EngineDestroy();
    }
    tv::test::HostWindow host{200, 200};
};

TEST_P(SmallViewer, CubeShowsAtTheCentreAndNotAtTheCorners) {
    if (!host.ok()) GTEST_SKIP() << "no X display";
    const Size s = GetParam();
    ASSERT_EQ(EngineCreate(), 1.0);
    const double viewer = s.resized ? ViewerCreate(0, 0, 160, 120, host.handle())
                                    : ViewerCreate(0, 0, s.w, s.h, host.handle());
    ASSERT_NE(viewer, 0.0) << EngineGetLastError();
    const double camera = CameraCreate(0);
    // The near plane of a 32-pixel viewer lies about 11.8 units out.
    ObjectSetPosition(camera, 0, 0, 40);
    ViewerSetCamera(viewer, camera);
    ViewerSetBackgroundColor(viewer, kBlue);
    ViewerSetLighting(viewer, 0);
    // About nine pixels across at this distance, whatever the viewer's size.
    const double cube = CubeCreate(1, 1, 1, 0);
    ASSERT_NE(cube, 0.0);
    if (s.resized) {
        ASSERT_EQ(ViewerRender(viewer), 1.0) << EngineGetLastError();
        ASSERT_EQ(ViewerResize(viewer, 0, 0, s.w, s.h), 1.0) << EngineGetLastError();
    }
    ASSERT_EQ(ViewerRender(viewer), 1.0) << EngineGetLastError();
    if (ViewerGetPixelDepth(viewer, 0, 1) == 0) GTEST_SKIP() << "no OpenGL for the viewer";
    EXPECT_NE(ViewerGetPixelColor(viewer, s.w / 2, s.h / 2), kBlue) << s.w << " x " << s.h;
    EXPECT_LT(ViewerGetPixelDepth(viewer, s.w / 2, s.h / 2), 1.0);
    EXPECT_EQ(ViewerGetPixelColor(viewer, 0, 1), kBlue);
    EXPECT_EQ(ViewerGetPixelColor(viewer, s.w - 1, s.h), kBlue);
    EXPECT_EQ(ViewerGetPickedObject(viewer, s.w / 2, s.h / 2), cube);
}

// The near plane lies FocalLength x 2 x 96 / (25.4 x the larger side) out:
// 5.9 units for 64 x 48, 2.4 for 160 x 120. A unit cube seen from 5 units
// lies wholly nearer than the plane of the small viewer and is clipped
// there; a smaller bias brings the plane in and the cube back.
TEST(SmallViewerNearPlane, CubeNearerThanTheNearPlaneIsClippedUntilTheBiasBringsItIn) {
    tv::test::HostWindow host{200, 200};
    if (!host.ok()) GTEST_SKIP() << "no X display";
    ASSERT_EQ(EngineCreate(), 1.0);
    const double viewer = ViewerCreate(0, 0, 64, 48, host.handle());
    const double camera = CameraCreate(0);
    ObjectSetPosition(camera, 0, 0, 5);
    ViewerSetCamera(viewer, camera);
    ViewerSetBackgroundColor(viewer, kBlue);
    ViewerSetLighting(viewer, 0);
    CubeCreate(1, 1, 1, 0);
    ASSERT_EQ(ViewerRender(viewer), 1.0) << EngineGetLastError();
    if (ViewerGetPixelDepth(viewer, 0, 1) == 0) {
        EngineDestroy();
        GTEST_SKIP() << "no OpenGL for the viewer";
    }
    EXPECT_NEAR(CameraGetNearPlane(camera), 50.0 * 2 * 96 / (25.4 * 64), 1e-4);
    EXPECT_EQ(ViewerGetPixelColor(viewer, 32, 24), kBlue);
    CameraSetNearPlaneBias(camera, 0.5);
    ASSERT_EQ(ViewerRender(viewer), 1.0);
    EXPECT_NE(ViewerGetPixelColor(viewer, 32, 24), kBlue);
    EngineDestroy();
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallViewer,
                         ::testing::Values(Size{160, 120, false}, Size{64, 48, false}, Size{48, 64, false},
                                           Size{32, 24, false}, Size{64, 48, true}, Size{32, 24, true}),
                         [](const auto& p) {
                             return std::to_string(p.param.w) + "x" + std::to_string(p.param.h) +
                                    (p.param.resized ? "Resized" : "");
                         });

}  // namespace

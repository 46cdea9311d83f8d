// Depth shadows through the exports, rendered for real under a display: a
// plate above the ground shadows the ground below it as a caster looking
// down from above sees it; lit ground, background and the view outside the
// caster behave as the settings say.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/viewer_frame.h"
#include "torvane.h"

namespace {

constexpr int W = 160, H = 120;
constexpr double kBlue = 16711680;  // 0x00FF0000
constexpr double kGrey = 0xCCCCCC;  // the default material, unlit

using tv::test::lastError;

int red(double colour) { return static_cast<int>(colour) & 0xFF; }

// Seen from (0, 3, 6), looking at the origin.
class Shadows : public tv::test::ViewerFrameTest {
protected:
    Shadows() : ViewerFrameTest(W, H, {.cameraY = 3, .cameraZ = 6}) {}
    void SetUp() override {
        ViewerFrameTest::SetUp();
        if (stopped()) return;
        const double origin = DummycubeCreate(0);
        CameraSetFocal(camera, 10);
        CameraSetTargetObject(camera, origin);
        // The ground's top face at y = -1, a plate at y = 0.4 .. 0.6.
        ground = CubeCreate(10, 0.1, 10, 0);
        ObjectSetPosition(ground, 0, -1.05, 0);
        plate = CubeCreate(1, 0.2, 1, 0);
        ObjectSetPosition(plate, 0, 0.5, 0);
        // The caster ten units above the origin, looking straight down.
        caster = MemoryViewerCreate(256, 256);
        ASSERT_NE(caster, 0.0) << lastError();
        casterCamera = CameraCreate(0);
        ObjectSetPosition(casterCamera, 0, 10, 0);
        CameraSetTargetObject(casterCamera, origin);
        ASSERT_EQ(MemoryViewerSetCamera(caster, casterCamera), 1.0);
        shadows = ZShadowsCreate(viewer, caster, W, H);
        ASSERT_NE(shadows, 0.0) << lastError();
    }
    void frame() {
        ASSERT_EQ(ZShadowsCast(shadows), 1.0) << lastError();
        ASSERT_EQ(ViewerRender(viewer), 1.0) << lastError();
        if (ViewerGetPixelDepth(viewer, 0, H) == 0) GTEST_SKIP() << "no OpenGL for the viewer";
    }
    double shadowed() { return colourAt(0, -1, 0.2); }
    double lit() { return colourAt(2, -1, 0); }
    double outsideCaster() { return colourAt(0, -1, 3.95); }  // the caster sees to 3.73
    double sky() { return ViewerGetPixelColor(viewer, 2, 2); }

    double ground = 0, plate = 0, caster = 0, casterCamera = 0, shadows = 0;
};

TEST_F(Shadows, NothingBeforeTheFirstCast) {
    ASSERT_EQ(ViewerRender(viewer), 1.0);
    if (ViewerGetPixelDepth(viewer, 0, H) == 0) GTEST_SKIP() << "no OpenGL for the viewer";
    EXPECT_EQ(shadowed(), kGrey);
    EXPECT_EQ(lit(), kGrey);
}

TEST_F(Shadows, ThePlateShadowsTheGroundBelowIt) {
    frame();
    EXPECT_EQ(shadowed(), 0.0);  // black at full opacity
    EXPECT_EQ(lit(), kGrey);
    EXPECT_EQ(colourAt(0, -1, 0.9), kGrey);  // just past the shadow's edge
    EXPECT_EQ(sky(), kBlue);
    EXPECT_EQ(outsideCaster(), kGrey);
    // The next cast follows the plate.
    ObjectSetPosition(plate, 2, 0.5, 0);
    frame();
    EXPECT_EQ(shadowed(), kGrey);
    EXPECT_EQ(lit(), 0.0);
}

TEST_F(Shadows, MultisampledFramesToo) {
    ASSERT_EQ(ViewerSetAntiAliasing(viewer, 4), 1.0);
    frame();
    EXPECT_EQ(shadowed(), 0.0);
    EXPECT_EQ(lit(), kGrey);
}

TEST_F(Shadows, ColourAndOpacity) {
    ZShadowsSetColor(shadows, 0, 0.5);
    frame();
    EXPECT_NEAR(red(shadowed()), 102, 1);  // half of 204
    ZShadowsSetColor(shadows, 255, 1);
    frame();
    EXPECT_EQ(shadowed(), 255.0);  // red
    ZShadowsSetColor(shadows, 0, 0);
    frame();
    EXPECT_EQ(shadowed(), kGrey);  // invisible
}

TEST_F(Shadows, SkyShadowAndFrustShadow) {
    ZShadowsSetSkyShadow(shadows, 1);
    frame();
    EXPECT_EQ(sky(), 0.0);
    EXPECT_EQ(lit(), kGrey);
    ZShadowsSetSkyShadow(shadows, 0);
    ZShadowsSetFrustShadow(shadows, 1);
    frame();
    EXPECT_EQ(sky(), kBlue);
    EXPECT_EQ(outsideCaster(), 0.0);
    EXPECT_EQ(lit(), kGrey);
}

TEST_F(Shadows, ToleranceSoftAndDepthFade) {
    // A tolerance this large lets the ground pass the test under the plate.
    ZShadowsSetTolerance(shadows, 1000);
    frame();
    EXPECT_EQ(shadowed(), kGrey);
    ZShadowsSetTolerance(shadows, 0.015);
    ZShadowsSetSoft(shadows, 1);
    frame();
    EXPECT_EQ(shadowed(), 0.0);
    EXPECT_EQ(lit(), kGrey);
    // With depth fade the far end of the caster's range darkens lit ground:
    // a view depth that ends just past the ground puts it in the last tenth.
    CameraSetViewDepth(casterCamera, 11.5);
    ZShadowsSetDepthFade(shadows, 1);
    frame();
    EXPECT_LT(red(lit()), 150);
    EXPECT_GT(red(lit()), 0);
}

TEST_F(Shadows, ObjectsDrawnAfterTheShadowsGetNone) {
    const double late = CubeCreate(1, 1, 1, 0);  // after the shadows object among the root's children
    ObjectSetPosition(late, 2, -0.5, 0);
    ObjectSetPosition(plate, 2, 1.5, 0);
    frame();
    EXPECT_EQ(colourAt(2, 0, 0.5), kGrey);  // the top of the late cube, below the plate
    EXPECT_EQ(colourAt(3, -1, 0), 0.0);     // the ground beside it, drawn earlier, in the plate's shadow
}

TEST_F(Shadows, TheLayerShiftsWithThePosition) {
    frame();
    const double sx = ViewerWorldToScreen(viewer, 0, -1, 0.2, 0), sy = ViewerWorldToScreen(viewer, 0, -1, 0.2, 1);
    const int x = static_cast<int>(sx), y = H - static_cast<int>(sy);
    EXPECT_EQ(ViewerGetPixelColor(viewer, x, y), 0.0);
    // 30 pixels right: the shadow shows 30 pixels right of where it fell.
    ObjectSetPosition(shadows, 30, 0, 0);
    frame();
    EXPECT_EQ(ViewerGetPixelColor(viewer, x + 30, y), 0.0);
    EXPECT_EQ(ViewerGetPixelColor(viewer, x, y), kGrey);
}

TEST_F(Shadows, AnOrthogonalCasterFollowsItsTargetAndLooksDown) {
    const double target = DummycubeCreate(0);
    ObjectSetPosition(target, 3, 0, -2);
    CameraSetStyle(casterCamera, 1);
    CameraSetTargetObject(casterCamera, target);
    ASSERT_EQ(ZShadowsCast(shadows), 1.0) << lastError();
    // The caster now stands above the target: straight down toward it.
    EXPECT_NEAR(CameraAbsoluteVectorToTarget(casterCamera, 1), -1, 1e-6);
    EXPECT_NEAR(CameraAbsoluteVectorToTarget(casterCamera, 0), 0, 1e-6);
}

TEST_F(Shadows, LayerNoLargerThanTheViewport) {
    const double big = ZShadowsCreate(viewer, caster, 100000, 100000);
    ASSERT_NE(big, 0.0);
    ZShadowsCast(big);
    frame();
    EXPECT_EQ(shadowed(), 0.0);
    const double none = ZShadowsCreate(viewer, caster, 0, 0);
    ZShadowsCast(none);
    frame();
    EXPECT_EQ(lit(), kGrey);
}

TEST_F(Shadows, BadInput) {
    // Wrong kinds of handles create nothing.
    EXPECT_EQ(ZShadowsCreate(caster, caster, 10, 10), 0.0);
    EXPECT_NE(lastError().find("viewer"), std::string::npos) << lastError();
    EXPECT_EQ(ZShadowsCreate(viewer, viewer, 10, 10), 0.0);
    EXPECT_EQ(ViewerRender(caster), 0.0);  // a memory viewer is not a viewer
    EXPECT_EQ(ZShadowsSetTolerance(shadows, NAN), 0.0);
    EXPECT_EQ(ZShadowsSetColor(shadows, 0, NAN), 1.0);
    frame();  // an alpha that is not a number casts no shadow
    EXPECT_EQ(shadowed(), kGrey);
    ZShadowsSetColor(shadows, 0, 1);

    // A caster without a camera: a clear failure; a camera again and it works.
    MemoryViewerSetCamera(caster, 0);
    EXPECT_EQ(ZShadowsCast(shadows), 0.0);
    EXPECT_NE(lastError().find("camera"), std::string::npos) << lastError();
    MemoryViewerSetCamera(caster, casterCamera);
    frame();
    EXPECT_EQ(shadowed(), 0.0);

    // Sizes changed after the first cast and frame: defined, no crash.
    MemoryViewerCreate(0, -5);
    ViewerResize(viewer, 0, 0, 80, 200);
    EXPECT_EQ(ZShadowsCast(shadows), 1.0);
    EXPECT_EQ(ViewerRender(viewer), 1.0);
    const double tiny = MemoryViewerCreate(0, -5);  // 1 x 1
    ASSERT_NE(tiny, 0.0);
    MemoryViewerSetCamera(tiny, casterCamera);
    EXPECT_EQ(MemoryViewerRender(tiny), 1.0);
    const double small = ZShadowsCreate(viewer, tiny, W, H);
    EXPECT_EQ(ZShadowsCast(small), 1.0) << lastError();
    EXPECT_EQ(ViewerRender(viewer), 1.0);
}

TEST_F(Shadows, StaleHandlesAfterTheEngineIsGone) {
    frame();
    EngineDestroy();
    EXPECT_EQ(ZShadowsCast(shadows), 0.0);
    EXPECT_EQ(MemoryViewerRender(caster), 0.0);
    ASSERT_EQ(EngineCreate(), 1.0);
    EXPECT_EQ(ZShadowsSetSoft(shadows, 1), 0.0);
    EXPECT_NE(lastError().find("handle"), std::string::npos) << lastError();
}

TEST(MemoryViewer, RendersHeadlessAndWithoutACamera) {
    ASSERT_EQ(EngineCreate(), 1.0);
    const double mv = MemoryViewerCreate(64, 32);
    ASSERT_NE(mv, 0.0);
    EXPECT_EQ(MemoryViewerRender(mv), 1.0);  // no camera: nothing to draw
    const double cam = CameraCreate(0);
    EXPECT_EQ(MemoryViewerSetCamera(mv, cam), 1.0);
    CubeCreate(1, 1, 1, 0);
    EXPECT_EQ(MemoryViewerRender(mv), 1.0);
    EXPECT_EQ(MemoryViewerSetCamera(mv, 0), 1.0);
    EXPECT_EQ(MemoryViewerSetCamera(mv, mv), 0.0);
    EXPECT_EQ(MemoryViewerRender(cam), 0.0);
    EngineDestroy();
}

}  // namespace

// Lightning and the scene blur through the exports, rendered for real under
// a display: where the bolt is drawn, how the manager's settings show, which
// objects carry effects, when the blur captures, and the engine restarting
// with all of them in the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/viewer_frame.h"
#include "torvane.h"

namespace {

constexpr int W = 160, H = 120;
constexpr double kRed = 255, kGreen = 65280, kBlue = 16711680;

using tv::test::lastError;

int channel(double colour, int i) { return (static_cast<int>(colour) >> (8 * i)) & 0xFF; }

// A black background, seen from (0, 0.5, 4) down -Z.
class Scene : public tv::test::ViewerFrameTest {
protected:
    Scene() : ViewerFrameTest(W, H, {.cameraY = 0.5, .cameraZ = 4, .background = 0}) {}
    void SetUp() override {
        ViewerFrameTest::SetUp();
        if (stopped()) return;
        carrier = DummycubeCreate(0);
    }
    // What SetUp builds, again after a restart.
    void build() {
        startEngine();
        if (HasFatalFailure()) return;
        carrier = DummycubeCreate(0);
    }
    // A straight, steady red line: no wandering, no jitter, no glows.
    double straightManager() {
        const double m = ThorFXManagerCreate();
        EXPECT_NE(m, 0.0) << lastError();
        EXPECT_EQ(ThorFXSetWildness(m, 0), 1.0);
        EXPECT_EQ(ThorFXSetVibrate(m, 0), 1.0);
        EXPECT_EQ(ThorFXEnableGlow(m, 0), 1.0);
        EXPECT_EQ(ThorFXSetColor(m, 0, 1, 0, 0, kRed, 1), 1.0);
        return m;
    }
    double attach(double manager, double object) {
        const double fx = ThorFXCreate(manager);
        EXPECT_NE(fx, 0.0) << lastError();
        EXPECT_EQ(ObjectSetEffect(object, fx), 1.0) << lastError();
        return fx;
    }
    void render() {
        ASSERT_EQ(ViewerRender(viewer), 1.0) << lastError();
        if (ViewerGetPixelDepth(viewer, 0, H) == 0) GTEST_SKIP() << "no OpenGL for the viewer";
    }

    double carrier = 0;
};

TEST_F(Scene, AStraightSteadyBoltRunsUpTheObjectsYAxisTo63Of64) {
    const double m = straightManager();
    attach(m, carrier);
    render();
    EXPECT_EQ(colourAt(0, 0.5, 0), 0.0);  // no step yet: no points
    ASSERT_EQ(Update(0), 1.0);
    render();
    for (double y : {0.05, 0.5, 0.9, 0.97}) EXPECT_EQ(colourAt(0, y, 0), kRed) << y;
    EXPECT_EQ(colourAt(0, 1.04, 0), 0.0);  // past the last point
    EXPECT_EQ(colourAt(0, -0.05, 0), 0.0);
    EXPECT_EQ(colourAt(0.1, 0.5, 0), 0.0);
    // In the carrier's own frame: turned and moved, the bolt goes with it.
    ObjectSetPosition(carrier, 0.4, 0, 0);
    ObjectRotate(carrier, 0, 0, 90);  // the local Y axis now points along +X
    render();
    EXPECT_EQ(colourAt(0.4, 0.5, 0), 0.0);
    EXPECT_EQ(colourAt(0.6, 0.0, 0), kRed);
    EXPECT_EQ(colourAt(0.8, 0.0, 0), kRed);
    EXPECT_EQ(colourAt(0.2, 0.0, 0), 0.0);
}

TEST_F(Scene, TargetColoursAndPointCounts) {
    const double m = straightManager();
    attach(m, carrier);
    ThorFXSetTarget(m, 0.5, 0, 0);
    Update(0);
    render();
    EXPECT_EQ(colourAt(0.3, 0, 0), kRed);
    EXPECT_EQ(colourAt(0, 0.5, 0), 0.0);
    ThorFXSetTarget(m, 0, 1, 0);
    ThorFXSetColor(m, 255, 0.5, kBlue, 0, kGreen, 1);
    Update(0);
    render();
    EXPECT_EQ(colourAt(0, 0.5, 0), kGreen);
    // Two points: the origin and halfway.
    EXPECT_EQ(ThorFXSetMaxParticles(m, 2.9), 1.0);
    Update(0);
    render();
    EXPECT_EQ(colourAt(0, 0.25, 0), kGreen);
    EXPECT_EQ(colourAt(0, 0.75, 0), 0.0);
    // One point (and counts below one, kept at one): the manager works, no bolt.
    for (double n : {1.0, 0.0, -1.0}) {
        EXPECT_EQ(ThorFXSetMaxParticles(m, n), 1.0);
        Update(0);
        render();
        EXPECT_EQ(colourAt(0, 0.25, 0), 0.0) << n;
    }
}

TEST_F(Scene, GlowsAreAdditiveAroundEveryPoint) {
    const double m = ThorFXManagerCreate();
    ThorFXSetWildness(m, 0);
    ThorFXEnableCore(m, 0);
    ThorFXSetColor(m, 255, 1, 255, 0, 0, 1);
    attach(m, carrier);
    Update(0);
    render();
    EXPECT_GT(channel(colourAt(0.1, 0.5, 0), 0), 0);  // inside a glow of size 0.2
    EXPECT_EQ(channel(colourAt(0.1, 0.5, 0), 1), 0);
    EXPECT_EQ(colourAt(0.5, 0.5, 0), 0.0);
    ThorFXSetGlowSize(m, 0.6);
    render();
    EXPECT_GT(channel(colourAt(0.5, 0.5, 0), 0), 0);
}

TEST_F(Scene, DefaultManagerFlickersAtEveryUpdate) {
    const double m = ThorFXManagerCreate();
    ThorFXSetVibrate(m, 0.3);
    ThorFXEnableGlow(m, 0);
    attach(m, carrier);
    int changed = 0;
    double previous[8] = {};
    for (int frame = 0; frame < 4; ++frame) {
        Update(0);
        render();
        int differ = 0;
        for (int i = 0; i < 8; ++i) {
            const double c = ViewerGetPixelColor(viewer, W / 2 - 8 + 2 * i, H / 2);
            differ += c != previous[i];
            previous[i] = c;
        }
        changed += differ > 0;
    }
    EXPECT_GE(changed, 3);
}

TEST_F(Scene, AnEffectMovesBetweenObjectsAndNeverDoubles) {
    const double m = straightManager();
    const double a = DummycubeCreate(0), b = DummycubeCreate(0);
    ObjectSetPosition(a, -0.5, 0, 0);
    ObjectSetPosition(b, 0.5, 0, 0);
    const double fx = attach(m, a);
    EXPECT_EQ(ObjectSetEffect(b, fx), 1.0);
    EXPECT_EQ(ObjectSetEffect(b, fx), 1.0);
    Update(0);
    render();
    EXPECT_EQ(colourAt(-0.5, 0.5, 0), 0.0);
    EXPECT_EQ(colourAt(0.5, 0.5, 0), kRed);
    // A second effect of the manager draws the same bolt from a.
    attach(m, a);
    render();
    EXPECT_EQ(colourAt(-0.5, 0.5, 0), kRed);
    EXPECT_EQ(colourAt(0.5, 0.5, 0), kRed);
}

TEST_F(Scene, EffectsThatDrawNothing) {
    const double m = straightManager();
    ThorFXCreate(m);  // registered, never attached: steps skip it
    attach(0, carrier);  // no manager
    ASSERT_EQ(Update(0), 1.0);
    render();
    EXPECT_EQ(colourAt(0, 0.5, 0), 0.0);
}

TEST_F(Scene, BadInput) {
    const double m = straightManager();
    const double fx = attach(m, carrier);
    EXPECT_EQ(ThorFXSetMaxParticles(m, 1e9), 0.0);
    EXPECT_NE(lastError().find("at most"), std::string::npos) << lastError();
    EXPECT_EQ(ThorFXSetGlowSize(m, NAN), 0.0);
    EXPECT_EQ(ThorFXSetTarget(m, 0, NAN, 0), 0.0);
    EXPECT_EQ(ThorFXSetTarget(m, 1e300, 0, 0), 0.0);
    EXPECT_EQ(ThorFXSetWildness(m, NAN), 0.0);
    EXPECT_EQ(ThorFXSetVibrate(m, INFINITY), 0.0);
    // The manager is as it was: the straight bolt still draws.
    Update(0);
    render();
    EXPECT_EQ(colourAt(0, 0.5, 0), kRed);
    EXPECT_EQ(ObjectSetEffect(carrier, m), 0.0);  // a manager is not an effect
    EXPECT_EQ(ObjectSetEffect(fx, fx), 0.0);
    EXPECT_EQ(ThorFXCreate(carrier), 0.0);
    EXPECT_EQ(ThorFXSetColor(fx, 0, 0, 0, 0, 0, 0), 0.0);
    // After the engine is gone every handle is stale.
    EngineDestroy();
    EXPECT_EQ(ObjectSetEffect(carrier, fx), 0.0);
    EXPECT_NE(lastError().find("handle"), std::string::npos) << lastError();
    build();
    EXPECT_EQ(ObjectSetEffect(carrier, fx), 0.0);
}

TEST_F(Scene, BlurCapturesOnceForEqualSteps) {
    EXPECT_NE(BlurCreate(5), 0.0) << lastError();
    const double cube = CubeCreate(0.5, 0.5, 0.5, 0);
    ObjectSetPosition(cube, 0, 0.5, 0);
    render();
    const double centre = ViewerGetPixelColor(viewer, W / 2, H / 2);
    EXPECT_EQ(channel(centre, 0), 204);
    ASSERT_EQ(Update(0.05), 1.0);  // captures the cube
    ObjectSetPosition(cube, 0, 50, 0);
    render();
    const double ghost = ViewerGetPixelColor(viewer, W / 2, H / 2);
    EXPECT_GT(channel(ghost, 0), 100);
    EXPECT_LT(channel(ghost, 0), 204);
    EXPECT_EQ(ViewerGetPixelColor(viewer, 2, 2), 0.0);
    for (int i = 0; i < 5; ++i) Update(0.05);  // no more captures
    Update(0.06);
    render();
    EXPECT_EQ(ViewerGetPixelColor(viewer, W / 2, H / 2), ghost);
    // More than the delta past the last capture: a new capture, of the
    // ghost itself, fainter.
    Update(0.08);
    render();
    const double fainter = ViewerGetPixelColor(viewer, W / 2, H / 2);
    EXPECT_LT(channel(fainter, 0), channel(ghost, 0));
    EXPECT_GT(channel(fainter, 0), 0);
}

TEST_F(Scene, TheBlurIsNeverPicked) {
    const double cube = CubeCreate(0.5, 0.5, 0.5, 0);
    ObjectSetPosition(cube, 0, 0.5, 0);
    BlurCreate(0);
    render();
    EXPECT_EQ(ViewerGetPickedObject(viewer, W / 2, H / 2), cube);
    EXPECT_EQ(ViewerGetPickedObject(viewer, 2, 2), 0.0);
}

TEST_F(Scene, BlurNeverCapturesWithShortSteps) {
    EXPECT_NE(BlurCreate(0), 0.0);
    const double cube = CubeCreate(0.5, 0.5, 0.5, 0);
    ObjectSetPosition(cube, 0, 0.5, 0);
    render();
    for (int i = 0; i < 10; ++i) Update(0.01);
    ObjectSetPosition(cube, 0, 50, 0);
    render();
    EXPECT_EQ(ViewerGetPixelColor(viewer, W / 2, H / 2), 0.0);
}

TEST_F(Scene, TheEngineRestartsWithEffectsBlurAndShadowsInTheScene) {
    for (int round = 0; round < 2; ++round) {
        const double m = straightManager();
        attach(m, carrier);
        ThorFXCreate(m);  // left unattached
        ASSERT_NE(BlurCreate(0), 0.0);
        const double caster = MemoryViewerCreate(64, 64);
        MemoryViewerSetCamera(caster, CameraCreate(0));
        const double shadows = ZShadowsCreate(viewer, caster, W, H);
        ASSERT_NE(shadows, 0.0) << lastError();
        ASSERT_EQ(ZShadowsCast(shadows), 1.0) << lastError();
        Update(0);
        render();
        Update(0.05);
        render();
        EXPECT_GT(channel(colourAt(0, 0.5, 0), 0), 200) << round;
        ASSERT_EQ(EngineDestroy(), 1.0);
        build();
    }
}

}  // namespace

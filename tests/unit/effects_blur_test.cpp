// The scene blur: its settings, and when the progress steps of the engine's
// time stepping make it capture.
#include <gtest/gtest.h>

#include "platform/effects/blur.h"
#include "platform/os/gl_context.h"
#include "platform/scene/cadencer.h"
#include "platform/scene/camera.h"
#include "platform/scene/primitives/cube.h"
#include "platform/scene/scene.h"

namespace tv {
namespace {

TEST(Blur, Defaults) {
    TEmpty holder;
    TGLBlur blur(&holder);
    EXPECT_DOUBLE_EQ(blur.BlurDeltaTime, 0.02);
    EXPECT_FLOAT_EQ(blur.BlurLeft, 0.01f);
    EXPECT_FLOAT_EQ(blur.BlurBottom, 0.01f);
    EXPECT_EQ(blur.RenderWidth, 256);
    EXPECT_EQ(blur.RenderHeight, 256);
    EXPECT_EQ(blur.Preset, TGLBlurPreset::pNone);
    EXPECT_EQ(blur.Material.BlendingMode, TBlendingMode::bmAdditive);
    EXPECT_TRUE(blur.Material.MaterialOptions.contains(TMaterialOption::moNoLighting));
    EXPECT_TRUE(blur.Material.Texture.Enabled());
    EXPECT_EQ(blur.Material.Texture.TextureMode, TGLTextureMode::tmModulate);
    const TPicture* p = blur.Material.Texture.Image().picture();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Width, 256);
    EXPECT_EQ(p->Height, 256);
}

class BlurSteps : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gl::ensureContext()) GTEST_SKIP() << os::glUnavailableReason();
        cadencer.SetScene(&scene);
        camera = new TGLCamera(&scene);
        scene.Objects().AddChild(camera);
        camera->SetPosition({0, 0, 5});
        auto* cube = new TGLCube(&scene);
        scene.Objects().AddChild(cube);
    }
    TGLBlur& blur() {
        auto* b = new TGLBlur(&holder);
        scene.Objects().AddChild(b);
        return *b;
    }
    // A frame through the camera, as a viewer would draw it.
    void render() {
        view.setContext(os::GLContext::createOffscreen());
        view.setViewportSize(64, 48);
        view.Camera = camera;
        view.render();
    }
    // What the engine's Update(step) does.
    void update(double step) {
        scene.Progress({step, step});
        cadencer.Reset();
        cadencer.Progress();
    }

    TEmpty holder;
    TGLScene scene;
    TGLCadencer cadencer;
    TGLCamera* camera = nullptr;
    TGLSceneBuffer view;
};

TEST_F(BlurSteps, EqualStepsCaptureOnceAtTheFirst) {
    TGLBlur& b = blur();
    render();
    for (int i = 0; i < 5; ++i) update(0.05);
    EXPECT_EQ(b.CaptureCount(), 1);
    EXPECT_DOUBLE_EQ(b.LastCaptureTime(), 0.05);
}

TEST_F(BlurSteps, StepsShorterThanTheDeltaNeverCapture) {
    TGLBlur& b = blur();
    render();
    for (int i = 0; i < 10; ++i) update(0.01);
    EXPECT_EQ(b.CaptureCount(), 0);
}

TEST_F(BlurSteps, NothingRenderedYetMeansNoCaptureAndTheTimeIsStillTaken) {
    TGLBlur& b = blur();
    update(0.05);
    EXPECT_EQ(b.CaptureCount(), 0);
    render();
    update(0.05);
    EXPECT_EQ(b.CaptureCount(), 0);
    update(0.08);  // exceeds the last capture's step by more than the delta
    EXPECT_EQ(b.CaptureCount(), 1);
}

TEST_F(BlurSteps, AStepMustExceedTheLastCapturedOneByTheDelta) {
    TGLBlur& b = blur();
    render();
    const struct {
        double step;
        int captures;
    } sequence[] = {{0.05, 1}, {0.08, 2}, {0.09, 2}, {0.095, 2}, {0.11, 3}, {0.02, 3}, {0.05, 3}};
    for (const auto& s : sequence) {
        update(s.step);
        EXPECT_EQ(b.CaptureCount(), s.captures) << s.step;
    }
}

TEST_F(BlurSteps, AHiddenBlurNeitherCapturesNorTakesTheTime) {
    TGLBlur& b = blur();
    render();
    b.Visible = false;
    update(0.05);
    EXPECT_EQ(b.CaptureCount(), 0);
    EXPECT_EQ(b.LastCaptureTime(), 0.0);
    b.Visible = true;
    update(0.05);
    EXPECT_EQ(b.CaptureCount(), 1);
}

TEST_F(BlurSteps, ACaptureLeavesTheCameraAndTheScenesRecordAsTheViewHadThem) {
    blur();
    render();
    const float near = camera->NearPlane();
    update(0.05);
    EXPECT_EQ(camera->FocalLength(), 50.0f);
    EXPECT_FLOAT_EQ(camera->NearPlane(), near);
    EXPECT_EQ(scene.CurrentCamera(), camera);
    EXPECT_EQ(scene.LastRender().Width, 64);
    EXPECT_EQ(scene.LastRender().Height, 48);
}

}  // namespace
}  // namespace tv

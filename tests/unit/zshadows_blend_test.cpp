// The shadow layer blended into the frame on the processor gives the frame
// that drawing it gives, pixel for pixel, whatever the layer's values: in a
// small frame made on one thread and in one large enough for its parts to be
// shared among threads, each read, blended and copied back while others are
// still being made.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/shadows/layer_blend.h"

#include "platform/os/gl_context.h"
#include "platform/render/memory_viewer.h"
#include "platform/render/scene_viewer.h"
#include "platform/scene/camera.h"
#include "platform/scene/primitives/cube.h"
#include "platform/scene/scene.h"
#include "platform/shadows/zshadows.h"

namespace tv {
namespace {

void expectBlendAsDrawn(int W, int H) {
    TGLScene scene;
    auto* origin = new TGLCube(&scene);
    origin->Visible = false;
    scene.Objects().AddChild(origin);
    auto cube = [&](float w, float h, const TAffineVector& at) {
        auto* c = new TGLCube(&scene);
        scene.Objects().AddChild(c);
        c->SetCubeWidth(w);
        c->SetCubeHeight(h);
        c->SetCubeDepth(w);
        c->SetPosition(at);
    };
    cube(12, 0.2f, {0, -1.1f, 0});
    cube(1.5f, 2, {-1, 0, 0});
    cube(1, 3, {2, 0.5f, -1});
    auto* camera = new TGLCamera(&scene);
    scene.Objects().AddChild(camera);
    camera->SetPosition({-2, 6, 8});
    camera->SetFocalLength(22);
    camera->SetTargetObject(origin);
    auto* sun = new TGLCamera(&scene);
    scene.Objects().AddChild(sun);
    sun->SetPosition({8, 5, 3});
    sun->SetTargetObject(origin);

    TGLSceneViewer viewer(nullptr);
    viewer.SetWidth(W);
    viewer.SetHeight(H);
    viewer.Buffer().setContext(os::GLContext::createOffscreen());
    viewer.SetCamera(camera);
    TGLMemoryViewer caster(nullptr);
    caster.Width = caster.Height = 128;
    caster.SetCamera(sun);
    auto* z = new TGLZShadows(&scene);
    scene.Objects().AddChild(z);
    z->SetViewer(&viewer);
    z->SetCaster(&caster);
    z->Optimise = TOptimise::op16in1;
    z->CastShadow();

    struct Case {
        TColorVector colour;
        bool soft, fade;
        float x, y;
    } cases[] = {
        {{0, 0, 0, 1}, false, false, 0, 0},
        {{0.9f, 0.3f, 0.1f, 0.45f}, true, false, 0, 0},
        {{0.2f, 0.6f, 1.0f, 0.7f}, true, true, 7, -5},  // soft edges, a fade, and a shifted layer
        {{1, 1, 1, 0.02f}, false, true, -30, 12},
    };
    for (const Case& c : cases) {
        z->Color = c.colour;
        z->Soft = c.soft;
        z->DepthFade = c.fade;
        if (c.fade) sun->SetDepthOfView(12);
        z->SetPosition({c.x, c.y, 0});
        z->ProcessorBlend = true;
        viewer.Render();
        const TPicture blended = viewer.Buffer().renderToPicture(W, H, 96);
        size_t shadowed = 0;
        for (uint8_t v : z->Layer()) shadowed += v != 0;
        z->ProcessorBlend = false;
        const TPicture drawn = viewer.Buffer().renderToPicture(W, H, 96);
        ASSERT_EQ(blended.RGBA.size(), size_t(W) * H * 4);
        ASSERT_EQ(drawn.RGBA.size(), blended.RGBA.size());
        EXPECT_GT(shadowed, 200u) << c.x;
        size_t differing = 0;
        for (size_t i = 0; i < drawn.RGBA.size(); ++i) differing += drawn.RGBA[i] != blended.RGBA[i];
        EXPECT_EQ(differing, 0u) << W << " x " << H << ": " << c.colour.x << " " << c.colour.w << " " << c.soft
                                 << c.fade;
    }
}

// A span is blended several pixels at a time where the processor allows;
// each pixel must come out as it does blended alone, for every value.
TEST(ZShadowsBlend, SpansBlendAsPixelsDo) {
    const TLayerBlend blend(0.25f, 0.5f, 1.0f);
    const int n = 1031;
    std::vector<uint8_t> values(n);
    std::vector<uint32_t> frame(n);
    uint32_t seed = 12345;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        frame[size_t(i)] = seed;
        // Every value, with stretches of 0 among them.
        values[size_t(i)] = (i / 9) % 5 == 0 ? 0 : static_cast<uint8_t>(i * 7);
    }
    for (auto [first, end] : {std::pair{0, n}, {3, 1030}, {1, 6}, {5, 5}}) {
        std::vector<uint32_t> spans = frame, pixels = frame;
        blend.row(values.data(), spans.data(), first, end);
        for (int i = first; i < end; ++i) blend.row(values.data(), pixels.data(), i, i + 1);
        EXPECT_EQ(spans, pixels) << first << ".." << end;
        // Pixels outside the span, and those of value 0, stay as they were.
        for (int i = 0; i < n; ++i)
            if (i < first || i >= end || values[size_t(i)] == 0) {
                EXPECT_EQ(spans[size_t(i)], frame[size_t(i)]) << i;
            }
    }
}

TEST(ZShadowsBlend, OnTheProcessorAsDrawn) {
    if (!gl::ensureContext()) GTEST_SKIP() << os::glUnavailableReason();
    expectBlendAsDrawn(160, 120);
    expectBlendAsDrawn(640, 480);
}

}  // namespace
}  // namespace tv

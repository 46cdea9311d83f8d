// Morph actors drawn both ways: blended in a vertex program and on the
// processor, the lit frame between two key frames comes out the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/meshes/actor.h"
#include "platform/os/gl_context.h"
#include "platform/render/gl_loader.h"
#include "platform/render/memory_viewer.h"
#include "platform/scene/camera.h"
#include "platform/scene/light_source.h"
#include "platform/scene/scene.h"

using namespace tv;

namespace {

const char* kSydney = "/usr/share/assimp/models/MD2/sydney.md2";

std::vector<uint32_t> frameOf(TGLMemoryViewer& mv) {
    mv.Render();
    std::vector<uint32_t> px;
    for (int y = 1; y <= mv.Height; ++y)
        for (int x = 0; x < mv.Width; ++x) px.push_back(mv.Buffer().pixelColor(x, y));
    return px;
}

int channelGap(uint32_t a, uint32_t b) {
    int gap = 0;
    for (int s = 0; s < 24; s += 8) gap = std::max(gap, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
    return gap;
}

TEST(ActorDraw, ShaderAndProcessorPathsDrawTheSamePixels) {
    if (!std::filesystem::exists(kSydney)) GTEST_SKIP() << "assimp-testmodels is not installed";
    if (!gl::ensureContext()) GTEST_SKIP() << os::glUnavailableReason();
    if (!gl::has(gl::Group::Shaders) || !gl::has(gl::Group::Buffers)) GTEST_SKIP() << "no GLSL";
    TGLScene scene;
    auto* camera = new TGLCamera(&scene);
    scene.Objects().AddChild(camera);
    camera->SetPosition({0, 0, 8});
    auto* light = new TGLLightSource(&scene);
    scene.Objects().AddChild(light);
    light->LightStyle = TLightStyle::lsOmni;
    light->SetPosition({3, 4, 8});
    auto* actor = new TGLActor(&scene);
    scene.Objects().AddChild(actor);
    actor->LoadActorFile(kSydney);
    actor->SetScale({0.08f, 0.08f, 0.08f});
    actor->Turn(30);
    actor->AnimationMode = TActorAnimationMode::aamLoop;
    actor->SetCurrentFrame(41);
    actor->SetCurrentFrameDelta(0.5f);

    TGLMemoryViewer mv(nullptr);
    mv.Width = 160, mv.Height = 120;
    mv.SetCamera(camera);
    actor->MorphDrawPath = TGLActor::DrawPath::processor;
    const std::vector<uint32_t> processor = frameOf(mv);
    EXPECT_EQ(actor->Model().MeshObjects[0].MorphTargets.DrawingCache(), nullptr);
    actor->MorphDrawPath = TGLActor::DrawPath::shader;
    const std::vector<uint32_t> shader = frameOf(mv);
    ASSERT_NE(actor->Model().MeshObjects[0].MorphTargets.DrawingCache(), nullptr) << "the frames went to the program";

    const uint32_t background = processor[0];
    int covered = 0, apart = 0, worst = 0;
    for (size_t i = 0; i < shader.size(); ++i) {
        covered += processor[i] != background;
        const int gap = channelGap(shader[i], processor[i]);
        worst = std::max(worst, gap);
        apart += gap > 2;
    }
    EXPECT_GT(covered, 500) << "the model fills part of the frame";
    // Rasterisation may tip a handful of edge pixels either way.
    EXPECT_LE(apart, covered / 200) << "worst channel difference " << worst;
}

}  // namespace

// Actors drawn both ways, in a vertex program and on the processor: the lit
// frame between two key frames (morph or skinned) comes out the same.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/meshes/actor.h"
#include "platform/os/gl_context.h"
#include "platform/render/gl_loader.h"
#include "platform/render/memory_viewer.h"
#include "platform/scene/camera.h"
#include "platform/scene/light_source.h"
#include "platform/scene/scene.h"
#include "tests/support/actor_fixtures.h"

using namespace tv;
namespace fs = std::filesystem;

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

void expectSamePixels(const std::vector<uint32_t>& processor, const std::vector<uint32_t>& shader) {
    ASSERT_EQ(processor.size(), shader.size());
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
    EXPECT_EQ(actor->shaderDrawCount(), 0);
    actor->MorphDrawPath = TGLActor::DrawPath::shader;
    const std::vector<uint32_t> shader = frameOf(mv);
    ASSERT_GT(actor->shaderDrawCount(), 0) << "the frames went to the program";

    expectSamePixels(processor, shader);
}

TEST(ActorDraw, SkinnedMeshesDrawTheSamePixelsBothWays) {
    if (!gl::ensureContext()) GTEST_SKIP() << os::glUnavailableReason();
    if (!gl::has(gl::Group::Shaders) || !gl::has(gl::Group::Buffers)) GTEST_SKIP() << "no GLSL";
    const fs::path dir = fs::temp_directory_path() / ("torvane_actor_draw_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "tube.smd") << tvtest::smdTube();
    std::ofstream(dir / "bend.smd") << tvtest::smdTubeBend(8);
    TGLScene scene;
    auto* camera = new TGLCamera(&scene);
    scene.Objects().AddChild(camera);
    camera->SetPosition({2, 0, 6});
    auto* light = new TGLLightSource(&scene);
    scene.Objects().AddChild(light);
    light->LightStyle = TLightStyle::lsOmni;
    light->SetPosition({3, 4, 8});
    auto* actor = new TGLActor(&scene);
    scene.Objects().AddChild(actor);
    actor->LoadActorFile((dir / "tube.smd").string());
    actor->AddActorFile((dir / "bend.smd").string());
    fs::remove_all(dir);
    actor->AnimationMode = TActorAnimationMode::aamLoop;
    actor->SwitchToAnimation(1, false);
    actor->SetCurrentFrame(3);
    actor->SetCurrentFrameDelta(0.5f);

    TGLMemoryViewer mv(nullptr);
    mv.Width = 160, mv.Height = 120;
    mv.SetCamera(camera);
    actor->MorphDrawPath = TGLActor::DrawPath::processor;
    const std::vector<uint32_t> processor = frameOf(mv);
    EXPECT_EQ(actor->shaderDrawCount(), 0);
    actor->MorphDrawPath = TGLActor::DrawPath::shader;
    const std::vector<uint32_t> shader = frameOf(mv);
    ASSERT_GT(actor->shaderDrawCount(), 0) << "the tube was skinned by the program";
    expectSamePixels(processor, shader);
    // The bent pose differs from the bind pose.
    actor->SetReference(TActorAnimationReference::aarMorph);
    EXPECT_NE(frameOf(mv), shader);
}

}  // namespace

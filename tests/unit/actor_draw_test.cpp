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
#include "platform/render/render_context.h"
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

// A crowd small on screen: most of its triangles cover no pixel centre and
// are left out of the draws, and not one pixel changes. Enough actors that
// the render pass prepares them together; one alone prepares itself.
struct Crowd {
    TGLScene scene;
    TGLCamera* camera = nullptr;
    std::vector<TGLActor*> actors;
    explicit Crowd(int count, bool skinned, const fs::path& dir) {
        camera = new TGLCamera(&scene);
        scene.Objects().AddChild(camera);
        camera->SetPosition({0, 0, 30});
        auto* light = new TGLLightSource(&scene);
        scene.Objects().AddChild(light);
        light->LightStyle = TLightStyle::lsOmni;
        light->SetPosition({3, 4, 30});
        for (int i = 0; i < count; ++i) {
            auto* a = new TGLActor(&scene);
            scene.Objects().AddChild(a);
            if (!actors.empty()) {
                a->CopyFrom(*actors.front());
            } else if (skinned) {
                a->LoadActorFile((dir / "tube.smd").string());
                a->AddActorFile((dir / "bend.smd").string());
                a->SwitchToAnimation(1, false);
            } else {
                a->LoadActorFile(kSydney);
            }
            a->AnimationMode = TActorAnimationMode::aamLoop;
            a->SetCurrentFrame(1 + i % 5);
            a->SetCurrentFrameDelta(0.25f * float(i % 4));
            const float scale = skinned ? 0.25f : 0.03f;
            a->SetScale({scale, scale, scale});
            a->Turn(float(17 * i));
            if (count > 1) a->SetPosition({float(i % 8) * 2.2f - 7.7f, float(i / 8) * 2.2f - 4.4f, -float(i % 3)});
            actors.push_back(a);
        }
    }
    void set(bool skip, TGLActor::DrawPath path) {
        for (TGLActor* a : actors) a->SkipUncoveredTriangles = skip, a->MorphDrawPath = path;
    }
};

TEST(ActorDraw, TrianglesThatCoverNoPixelCentreAreLeftOutAndNoPixelChanges) {
    if (!std::filesystem::exists(kSydney)) GTEST_SKIP() << "assimp-testmodels is not installed";
    if (!gl::ensureContext()) GTEST_SKIP() << os::glUnavailableReason();
    const fs::path dir = fs::temp_directory_path() / ("torvane_actor_cover_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "tube.smd") << tvtest::smdTube();
    std::ofstream(dir / "bend.smd") << tvtest::smdTubeBend(8);
    const bool glsl = gl::has(gl::Group::Shaders) && gl::has(gl::Group::Buffers);
    struct Run {
        int count;
        bool skinned;
        TGLActor::DrawPath path;
    };
    const Run runs[] = {
        {40, false, TGLActor::DrawPath::processor}, {40, false, TGLActor::DrawPath::shader},
        {1, false, TGLActor::DrawPath::processor},  {1, false, TGLActor::DrawPath::shader},
        {24, true, TGLActor::DrawPath::processor},  {24, true, TGLActor::DrawPath::shader},
    };
    for (const Run& r : runs) {
        const bool shader = r.path == TGLActor::DrawPath::shader;
        if (shader && !glsl) continue;
        SCOPED_TRACE(std::to_string(r.count) + (r.skinned ? " skinned" : " morph") + (shader ? " shader" : " processor"));
        Crowd crowd(r.count, r.skinned, dir);
        TGLMemoryViewer mv(nullptr);
        mv.Width = 320, mv.Height = 240;
        mv.SetCamera(crowd.camera);
        crowd.set(false, r.path);
        const std::vector<uint32_t> every = frameOf(mv);
        EXPECT_EQ(crowd.actors[0]->uncoveredTrianglesSkipped(), 0u);
        crowd.set(true, r.path);
        const std::vector<uint32_t> covering = frameOf(mv);
        const std::vector<uint32_t> again = frameOf(mv);
        size_t covered = 0, differ = 0;
        for (size_t i = 0; i < every.size(); ++i) covered += every[i] != every[0], differ += every[i] != covering[i];
        EXPECT_GT(covered, 10u * size_t(r.count)) << "the crowd fills part of the frame";
        EXPECT_EQ(differ, 0u) << "pixels changed";
        EXPECT_EQ(again, covering);
        EXPECT_GT(crowd.actors[0]->uncoveredTrianglesSkipped(), 0u) << "some triangles were left out";
        // Siblings enough to be prepared together; alone, in the draw.
        if (r.count >= 16) {
            EXPECT_GT(crowd.actors[0]->preparedDrawCount(), 0);
        } else {
            EXPECT_EQ(crowd.actors[0]->preparedDrawCount(), 0);
        }
        if (shader) {
            EXPECT_GT(crowd.actors[0]->shaderDrawCount(), 0);
        }
    }
    fs::remove_all(dir);
}

// Prepared work is used only for the pose it was prepared for: a frame
// changed between preparing and drawing draws the new frame.
TEST(ActorDraw, PreparedPoseIsNotUsedForAnotherFrame) {
    if (!std::filesystem::exists(kSydney)) GTEST_SKIP() << "assimp-testmodels is not installed";
    if (!gl::ensureContext()) GTEST_SKIP() << os::glUnavailableReason();
    TGLScene scene;
    auto* actor = new TGLActor(&scene);
    scene.Objects().AddChild(actor);
    actor->LoadActorFile(kSydney);
    actor->AnimationMode = TActorAnimationMode::aamLoop;
    actor->SetCurrentFrame(3);
    TGLRenderContextInfo rci;
    rci.viewportWidth = 64, rci.viewportHeight = 64;
    ASSERT_TRUE(actor->BeginPrepare(rci, TMatrix::identity()));
    actor->Prepare();
    const std::vector<TAffineVector> frame3 = actor->DrawnVertices(0);
    actor->SetCurrentFrame(40);
    actor->PrepareDrawing();
    EXPECT_NE(actor->DrawnVertices(0), frame3);
    // Prepared again and the frame moved on afterwards: the draw poses anew.
    ASSERT_TRUE(actor->BeginPrepare(rci, TMatrix::identity()));
    actor->Prepare();
    actor->SetCurrentFrameDelta(0.5f);
    TGLMemoryViewer mv(nullptr);
    mv.Width = 64, mv.Height = 64;
    auto* camera = new TGLCamera(&scene);
    scene.Objects().AddChild(camera);
    camera->SetPosition({0, 0, 200});
    mv.SetCamera(camera);
    mv.Render();
    const std::vector<TAffineVector> drawn = actor->DrawnVertices(0);
    actor->PrepareDrawing();
    EXPECT_EQ(actor->DrawnVertices(0), drawn) << "the draw used the pose at the new fraction";
    EXPECT_EQ(actor->preparedDrawCount(), 0);
}

// Actors freed while workers prepare their crowd leave the run first: no
// worker touches them afterwards (the address checker sees to the rest).
TEST(ActorDraw, ActorsFreedWhileTheirCrowdIsPreparedLeaveTheRun) {
    if (!std::filesystem::exists(kSydney)) GTEST_SKIP() << "assimp-testmodels is not installed";
    TGLScene scene;
    std::vector<TGLActor*> actors;
    for (int i = 0; i < 96; ++i) {
        auto* a = new TGLActor(&scene);
        scene.Objects().AddChild(a);
        if (actors.empty()) {
            a->LoadActorFile(kSydney);
        } else {
            a->CopyFrom(*actors.front());
        }
        a->SetCurrentFrame(i % 7);
        actors.push_back(a);
    }
    TGLRenderContextInfo rci;
    rci.viewportWidth = 64, rci.viewportHeight = 64;
    std::vector<TGLPreparedDrawing*> jobs;
    for (TGLActor* a : actors) {
        ASSERT_TRUE(a->BeginPrepare(rci, TMatrix::identity()));
        jobs.push_back(a);
    }
    {
        TPreparationRun run(jobs);
        for (TGLActor* a : actors) EXPECT_TRUE(a->InPreparation());
        for (size_t i = 1; i < actors.size(); i += 2) delete actors[i];
    }
    for (size_t i = 0; i < actors.size(); i += 2) EXPECT_FALSE(actors[i]->InPreparation());
}

}  // namespace

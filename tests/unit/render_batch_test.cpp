// Batched drawing: equal stock solids share one interned shape; runs of them
// are drawn with one instanced call whose lighting matches the one-by-one
// fixed-function path within a level or two per channel, under every light
// kind, with scaled, mirrored and turned objects, fog, unlit and blended
// materials; and the one-by-one path still draws when instancing is off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "platform/os/gl_context.h"
#include "platform/render/batch.h"
#include "platform/render/gl.h"
#include "platform/render/scene_buffer.h"
#include "platform/scene/camera.h"
#include "platform/scene/light_source.h"
#include "platform/scene/primitives/cube.h"
#include "platform/scene/primitives/sphere.h"
#include "platform/scene/scene.h"

namespace tv {
namespace {

TEST(BatchShape, EqualGeometryIsOneShapeAndAChangeLeavesIt) {
    const size_t before = liveShapeCount();
    {
        TGLScene scene;
        auto* a = new TGLCube(&scene);
        auto* b = new TGLCube(&scene);
        auto* c = new TGLCube(&scene);
        c->SetCubeWidth(2);
        ASSERT_NE(a->BatchShape(), nullptr);
        EXPECT_EQ(a->BatchShape(), b->BatchShape());
        EXPECT_NE(a->BatchShape(), c->BatchShape());
        EXPECT_EQ(liveShapeCount(), before + 2);
        // Made equal, c joins a and b; its old shape goes with its last holder.
        c->SetCubeWidth(1);
        EXPECT_EQ(c->BatchShape(), a->BatchShape());
        EXPECT_EQ(liveShapeCount(), before + 1);
        b->SetCubeDepth(3);
        EXPECT_NE(b->BatchShape(), a->BatchShape());
        EXPECT_EQ(b->BatchShape()->geometry().vertices.size(), a->Geometry().vertices.size());
        EXPECT_EQ(liveShapeCount(), before + 2);
    }
    EXPECT_EQ(liveShapeCount(), before);
}

TEST(BatchShape, LargeGeometryDrawsAlone) {
    TGLScene scene;
    auto* ball = new TGLSphere(&scene);
    ASSERT_NE(ball->BatchShape(), nullptr);
    ball->SetSlices(100);
    ball->SetStacks(100);
    ASSERT_GT(ball->Geometry().vertices.size(), kMaxBatchVertices);
    EXPECT_EQ(ball->BatchShape(), nullptr);
    ball->SetSlices(8);
    EXPECT_NE(ball->BatchShape(), nullptr);
}

TEST(BatchShape, RunStateComparesWhatARunSends) {
    TGLMaterial a, b;
    EXPECT_TRUE(sameRunState(a, b));
    b.FrontProperties.Shininess = 200;
    a.FrontProperties.Shininess = 128;  // both drawn as 128
    EXPECT_TRUE(sameRunState(a, b));
    b.FrontProperties.Diffuse.y = 0.5f;
    EXPECT_FALSE(sameRunState(a, b));
    b.FrontProperties.Diffuse = a.FrontProperties.Diffuse;
    b.MaterialOptions.include(TMaterialOption::moIgnoreFog);
    EXPECT_FALSE(sameRunState(a, b));
    b.MaterialOptions = a.MaterialOptions;
    b.BlendingMode = TBlendingMode::bmAdditive;
    EXPECT_FALSE(sameRunState(a, b));
}

enum class Lights { Omni, ParallelAndSpot, Attenuated, None };

struct Case {
    const char* name;
    Lights lights;
    bool fog;
    bool shiny;
    bool unlit;
    TBlendingMode blending;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class BatchDrawing : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        if (!gl::ensureContext()) GTEST_SKIP() << os::glUnavailableReason();
        TInstanceBatch::setInstancingAllowed(true);
        camera = new TGLCamera(&scene);
        scene.Objects().AddChild(camera);
        camera->SetPosition({0, 0, 12});
        view.setContext(os::GLContext::createOffscreen());
        view.Camera = camera;
        view.BackgroundColor = 0x402010;
    }
    void TearDown() override { TInstanceBatch::setInstancingAllowed(true); }

    TGLLightSource* light(TLightStyle style, const TAffineVector& at) {
        auto* l = new TGLLightSource(&scene);
        scene.Objects().AddChild(l);
        l->LightStyle = style;
        l->SetPosition(at);
        return l;
    }

    void build(const Case& c) {
        switch (c.lights) {
            case Lights::Omni: light(TLightStyle::lsOmni, {2, 3, 10}); break;
            case Lights::ParallelAndSpot: {
                auto* sun = light(TLightStyle::lsParallel, {0, 0, 0});
                sun->SetDirection({0.3f, -0.5f, -0.8f});
                sun->Diffuse = {0.6f, 0.5f, 0.4f, 1};
                auto* spot = light(TLightStyle::lsSpot, {-1, 2, 8});
                spot->SetSpotCutOff(25);
                spot->SpotExponent = 6;
                spot->SetSpotDirection({0.1f, -0.2f, -1});
                spot->Specular = {1, 1, 1, 1};
                spot->Ambient = {0.1f, 0.05f, 0, 1};
                break;
            }
            case Lights::Attenuated: {
                auto* near = light(TLightStyle::lsOmni, {0, 0, 4});
                near->ConstAttenuation = 0.5f;
                near->LinearAttenuation = 0.1f;
                near->QuadraticAttenuation = 0.02f;
                near->Diffuse = {0.9f, 0.2f, 0.9f, 1};
                light(TLightStyle::lsOmni, {-6, -4, 6})->Diffuse = {0.2f, 0.8f, 0.3f, 1};
                break;
            }
            case Lights::None: break;
        }
        view.Lighting = c.lights != Lights::None;
        view.FogEnable = c.fog;
        view.FogEnvironment.FogStart = 8;
        view.FogEnvironment.FogEnd = 20;
        view.FogEnvironment.FogColor = {0.5f, 0.6f, 0.7f, 1};
        // A 6 x 4 field of cubes (and a row of spheres behind), each turned,
        // some scaled unevenly and some mirrored, in depth so fog varies.
        for (int i = 0; i < 24; ++i) {
            auto* cube = new TGLCube(&scene);
            scene.Objects().AddChild(cube);
            cube->SetPosition({static_cast<float>(i % 6) * 1.6f - 4, static_cast<float>(i / 6) * 1.6f - 2.4f,
                               -static_cast<float>(i % 5)});
            cube->Turn(static_cast<float>(i) * 17);
            cube->Pitch(static_cast<float>(i) * 11);
            if (i % 3 == 1) cube->SetScale({1.3f, 0.6f, 0.9f});
            if (i % 7 == 2) cube->SetScale({-1, 1, 1});
            style(cube->Material, c);
        }
        for (int i = 0; i < 6; ++i) {
            auto* ball = new TGLSphere(&scene);
            scene.Objects().AddChild(ball);
            ball->SetPosition({static_cast<float>(i) * 1.8f - 4.5f, 3.5f, -3});
            style(ball->Material, c);
            ball->Material.FrontProperties.Diffuse = {0.3f, 0.7f, 0.9f, c.blending == TBlendingMode::bmOpaque ? 1 : 0.5f};
        }
    }

    static void style(TGLMaterial& m, const Case& c) {
        m.FrontProperties.Diffuse = {0.9f, 0.7f, 0.5f, c.blending == TBlendingMode::bmOpaque ? 1 : 0.6f};
        m.FrontProperties.Ambient = {0.3f, 0.2f, 0.2f, 1};
        m.FrontProperties.Emission = {0.05f, 0, 0.1f, 1};
        if (c.shiny) {
            m.FrontProperties.Specular = {0.8f, 0.8f, 0.8f, 1};
            m.FrontProperties.Shininess = 24;
        }
        if (c.unlit) m.MaterialOptions.include(TMaterialOption::moNoLighting);
        m.BlendingMode = c.blending;
    }

    TPicture frame(bool instancing, unsigned long long& instancesDrawn) {
        TInstanceBatch::setInstancingAllowed(instancing);
        const unsigned long long before = TInstanceBatch::instancesDrawn();
        TPicture p = view.renderToPicture(160, 120, kScreenDpi);
        instancesDrawn = TInstanceBatch::instancesDrawn() - before;
        return p;
    }

    TGLScene scene;
    TGLCamera* camera = nullptr;
    TGLSceneBuffer view;
};

TEST_P(BatchDrawing, InstancedMatchesOneByOne) {
    const Case& c = GetParam();
    build(c);
    unsigned long long instanced = 0, oneByOne = 0;
    const TPicture alone = frame(false, oneByOne);
    const TPicture together = frame(true, instanced);
    ASSERT_FALSE(alone.empty());
    ASSERT_EQ(alone.RGBA.size(), together.RGBA.size());
    EXPECT_EQ(oneByOne, 0u);
    if (!gl::has(gl::Group::Shaders) || !gl::has(gl::Group::Instancing))
        GTEST_SKIP() << "the driver offers no instancing";
    // Every cube and sphere went through the instanced path.
    EXPECT_EQ(instanced, 30u);
    int worst = 0, covered = 0;
    size_t worstAt = 0;
    for (size_t i = 0; i < alone.RGBA.size(); ++i) {
        const int d = std::abs(int(alone.RGBA[i]) - int(together.RGBA[i]));
        if (d > worst) {
            worst = d;
            worstAt = i;
        }
    }
    // The scene covers a good part of the frame, so the comparison says
    // something.
    for (size_t i = 0; i < alone.RGBA.size(); i += 4)
        if (alone.RGBA[i] != 0x10 || alone.RGBA[i + 1] != 0x20 || alone.RGBA[i + 2] != 0x40) ++covered;
    EXPECT_GT(covered, 160 * 120 / 5);
    EXPECT_LE(worst, 2) << "at pixel " << worstAt / 4 << " channel " << worstAt % 4 << ": "
                        << int(alone.RGBA[worstAt]) << " one by one, " << int(together.RGBA[worstAt])
                        << " instanced";
}

INSTANTIATE_TEST_SUITE_P(
    Lighting, BatchDrawing,
    ::testing::Values(Case{"omni", Lights::Omni, false, false, false, TBlendingMode::bmOpaque},
                      Case{"parallel_spot_specular", Lights::ParallelAndSpot, false, true, false,
                           TBlendingMode::bmOpaque},
                      Case{"attenuated_fog", Lights::Attenuated, true, true, false, TBlendingMode::bmOpaque},
                      Case{"unlit_material_fog", Lights::Omni, true, false, true, TBlendingMode::bmOpaque},
                      Case{"no_lighting", Lights::None, false, false, false, TBlendingMode::bmOpaque},
                      Case{"blended", Lights::ParallelAndSpot, false, true, false,
                           TBlendingMode::bmTransparency}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tv

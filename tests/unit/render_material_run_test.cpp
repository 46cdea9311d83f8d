// Runs of stock solids share one saved state: each object still draws with
// exactly its own material, and whatever draws after the run (or between
// runs) sees the state from before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/gl_context.h"
#include "platform/render/gl.h"
#include "platform/render/material_state.h"
#include "platform/render/projection.h"
#include "platform/render/render_pass.h"
#include "platform/scene/custom_scene_object.h"
#include "platform/scene/primitives/cube.h"
#include "platform/scene/scene.h"

namespace tv {
namespace {

struct Seen {
    float diffuse[4];
    float colour[4];
    bool lighting, fog, blend, vertexArray;
};

Seen seeNow() {
    Seen s{};
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, s.diffuse);
    glGetFloatv(GL_CURRENT_COLOR, s.colour);
    s.lighting = glIsEnabled(GL_LIGHTING);
    s.fog = glIsEnabled(GL_FOG);
    s.blend = glIsEnabled(GL_BLEND);
    s.vertexArray = glIsEnabled(GL_VERTEX_ARRAY);
    return s;
}

// Not a stock solid: the pass applies its material on its own.
class Probe : public TGLCustomSceneObject {
public:
    Probe(TComponent* owner, std::vector<Seen>& log) : TGLCustomSceneObject(owner), log_(log) {}
    void BuildList(TGLRenderContextInfo&) override { log_.push_back(seeNow()); }

private:
    std::vector<Seen>& log_;
};

class MaterialRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gl::ensureContext()) GTEST_SKIP() << os::glUnavailableReason();
        glEnable(GL_LIGHTING);
        glEnable(GL_FOG);
        glDisable(GL_BLEND);
        glColor4f(0.1f, 0.2f, 0.3f, 1);
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, grey);
    }
    void TearDown() override {
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
    }
    static TColorVector rgb(float r, float g, float b) { return {r, g, b, 1}; }
};

TEST_F(MaterialRun, EachApplySetsItsMaterialAndEndRestores) {
    struct Case {
        TColorVector diffuse;
        TMaterialOptions options;
        TBlendingMode blending;
    };
    const Case cases[] = {
        {rgb(1, 0, 0), {}, TBlendingMode::bmOpaque},
        {rgb(1, 0, 0), {}, TBlendingMode::bmOpaque},  // identical: nothing to send, still right
        {rgb(0, 1, 0), {TMaterialOption::moNoLighting}, TBlendingMode::bmTransparency},
        {rgb(0, 1, 0), {TMaterialOption::moIgnoreFog}, TBlendingMode::bmTransparency},
        {rgb(0, 0, 1), {}, TBlendingMode::bmOpaque},
    };
    const Seen before = seeNow();
    TMaterialStateRun run;
    for (const Case& c : cases) {
        TGLMaterial m;
        m.FrontProperties.Diffuse = c.diffuse;
        m.MaterialOptions = c.options;
        m.BlendingMode = c.blending;
        ASSERT_TRUE(TMaterialStateRun::suits(m));
        run.apply(m);
        const Seen s = seeNow();
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(s.diffuse[k], c.diffuse[k]);
            EXPECT_FLOAT_EQ(s.colour[k], c.diffuse[k]);
        }
        EXPECT_EQ(s.lighting, !c.options.contains(TMaterialOption::moNoLighting));
        EXPECT_EQ(s.fog, !c.options.contains(TMaterialOption::moIgnoreFog));
        EXPECT_EQ(s.blend, c.blending == TBlendingMode::bmTransparency);
    }
    run.end();
    const Seen after = seeNow();
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(after.diffuse[k], before.diffuse[k]);
        EXPECT_FLOAT_EQ(after.colour[k], before.colour[k]);
    }
    EXPECT_TRUE(after.lighting);
    EXPECT_TRUE(after.fog);
    EXPECT_FALSE(after.blend);
    run.end();  // a second end changes nothing
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

TEST_F(MaterialRun, OnlyPlainUntexturedMaterialsSuit) {
    TGLMaterial plain, textured, bound;
    textured.Texture.Disabled = false;
    TGLMaterialLibrary lib(nullptr);
    lib.Materials().Add().SetName("m");
    bound.SetLibMaterial(&lib, "m");
    EXPECT_TRUE(TMaterialStateRun::suits(plain));
    EXPECT_FALSE(TMaterialStateRun::suits(textured));
    EXPECT_FALSE(TMaterialStateRun::suits(bound));
}

// Cubes around other objects: each draws with its own material, and the
// object between them sees its own material over the state from before
// the run, with no vertex arrays left enabled.
TEST_F(MaterialRun, ObjectsBetweenRunsSeeTheStateFromBefore) {
    TGLScene scene;
    scene.ObjectsSorting = TGLObjectsSorting::osNone;
    std::vector<Seen> log;
    auto cube = [&](const TColorVector& d, bool noLighting) {
        auto* c = new TGLCube(&scene);
        scene.Objects().AddChild(c);
        c->SetPosition({0, 0, -5});
        c->Material.FrontProperties.Diffuse = d;
        if (noLighting) c->Material.MaterialOptions.include(TMaterialOption::moNoLighting);
    };
    cube(rgb(1, 0, 0), true);
    cube(rgb(0, 1, 0), false);
    auto* probe = new Probe(&scene, log);
    scene.Objects().AddChild(probe);
    probe->Material.FrontProperties.Diffuse = rgb(0.25f, 0.5f, 0.75f);
    cube(rgb(0, 0, 1), true);
    TGLRenderContextInfo rci;
    rci.projectionMatrix = frustumMatrix(-1, 1, -1, 1, 1, 100);
    TRenderPassSettings settings;
    settings.lighting = true;
    settings.fogEnable = false;
    renderScene(scene, rci, settings);
    ASSERT_EQ(log.size(), 1u);
    const Seen& s = log[0];
    EXPECT_TRUE(s.lighting);
    EXPECT_FALSE(s.vertexArray);
    EXPECT_FLOAT_EQ(s.diffuse[0], 0.25f);
    EXPECT_FLOAT_EQ(s.diffuse[2], 0.75f);
    // After the pass: lighting as the pass set it, no arrays, the colour
    // from before.
    const Seen after = seeNow();
    EXPECT_TRUE(after.lighting);
    EXPECT_FALSE(after.vertexArray);
    EXPECT_FLOAT_EQ(after.colour[0], 0.1f);
    EXPECT_FLOAT_EQ(after.colour[2], 0.3f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace tv

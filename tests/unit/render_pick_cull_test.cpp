// A pick draws only objects whose bounding sphere reaches into its
// narrowed projection, whatever the scene's culling: nothing that can fall
// inside the pick rectangle is skipped.
#include <gtest/gtest.h>

#include <string>

#include "platform/os/gl_context.h"
#include "platform/render/projection.h"
#include "platform/render/render_pass.h"
#include "platform/render/gl.h"
#include "platform/scene/custom_scene_object.h"
#include "platform/scene/primitives/cube.h"
#include "platform/scene/scene.h"

namespace tv {
namespace {

std::string g_drawn;

class Probe : public TGLCustomSceneObject {
public:
    Probe(TComponent* owner, char name, float radius) : TGLCustomSceneObject(owner), name_(name), radius_(radius) {}
    void BuildList(TGLRenderContextInfo&) override { g_drawn += name_; }
    float BoundingSphereRadius() const override { return radius_; }

private:
    char name_;
    float radius_;
};

TEST(RenderPickCull, OnlySpheresReachingThePickVolumeDraw) {
    if (!gl::ensureContext()) GTEST_SKIP() << os::glUnavailableReason();
    TGLScene scene;
    scene.ObjectsSorting = TGLObjectsSorting::osNone;  // culling stays off for the view
    struct Case {
        char name;
        TAffineVector at;
        float radius;
    };
    // The pick volume: x and y within +-0.1 of the axis at the near plane
    // (distance 1), so +-0.5 at distance 5.
    const Case cases[] = {
        {'a', {0, 0, -5}, 0.1f},    // on the axis
        {'b', {0.8f, 0, -5}, 0.5f},  // centre outside, sphere reaches in
        {'c', {2, 0, -5}, 0.5f},     // wholly outside
        {'d', {0, 3, -5}, -1},       // unknown size: never skipped
        {'e', {0, 0, 5}, 1},         // behind the camera
    };
    for (const Case& c : cases) {
        auto* p = new Probe(&scene, c.name, c.radius);
        scene.Objects().AddChild(p);
        p->SetPosition(c.at);
    }
    TGLRenderContextInfo rci;
    rci.projectionMatrix = frustumMatrix(-1, 1, -1, 1, 1, 100);
    TRenderPassSettings settings;
    g_drawn.clear();
    renderScene(scene, rci, settings);
    EXPECT_EQ(g_drawn, "abcde");
    settings.cullToProjection = true;
    settings.cullProjection = frustumMatrix(-0.1, 0.1, -0.1, 0.1, 1, 100);
    g_drawn.clear();
    renderScene(scene, rci, settings);
    EXPECT_EQ(g_drawn, "abd");
}

// The processor's hit test of a solid agrees with the selection pass: the
// same hit or miss and the same depth range, for a table of placements in a
// narrow pick projection, including solids cut by the near or far plane.
TEST(RenderPickCull, SolidHitTestMatchesTheSelectionPass) {
    if (!gl::ensureContext()) GTEST_SKIP() << os::glUnavailableReason();
    TGLScene scene;
    auto* cube = new TGLCube(&scene);
    scene.Objects().AddChild(cube);
    const TPrimitiveGeometry& g = cube->Geometry();
    const TMatrix proj = frustumMatrix(-0.05, 0.05, -0.05, 0.05, 1, 20);
    const TAffineVector places[] = {
        {0, 0, -5}, {0.3f, 0.2f, -3}, {0.52f, 0, -5}, {1, 0, -5}, {0, 0, -1.2f}, {0, 0, -20.2f}, {0, 0, 3},
    };
    for (const TAffineVector& at : places) {
        TMatrix mv = TMatrix::identity();
        mv[3] = {at.x, at.y, at.z, 1};
        double lo = -1, hi = -1;
        const bool cpu = clippedDepthRange(g, mv * proj, lo, hi);

        GLuint buffer[64] = {};
        glSelectBuffer(64, buffer);
        glRenderMode(GL_SELECT);
        glInitNames();
        glPushName(1);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(proj.data());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(mv.data());
        drawGeometry(g);
        const GLint records = glRenderMode(GL_RENDER);
        ASSERT_GE(records, 0);
        EXPECT_EQ(cpu, records == 1) << at.x << "," << at.y << "," << at.z;
        if (cpu && records == 1) {
            EXPECT_NEAR(lo, buffer[1] / 4294967295.0, 1e-4) << at.z;
            // Some drivers hand the far plane's depth of exactly 1 back
            // wrapped round to 0.
            const double glHi = buffer[2] == 0 && buffer[1] > 0 ? 1.0 : buffer[2] / 4294967295.0;
            EXPECT_NEAR(hi, glHi, 1e-4) << at.z;
        }
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace
}  // namespace tv

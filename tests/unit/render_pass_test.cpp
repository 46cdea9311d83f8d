// The render pass: which objects it draws and in which order, for each
// sorting and culling mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/gl_context.h"
#include "platform/render/projection.h"
#include "platform/render/render_pass.h"
#include "platform/scene/custom_scene_object.h"
#include "platform/scene/scene.h"

namespace tv {
namespace {

std::string g_drawn;

// Records its name when drawn; a radius of 1 around its origin.
class Probe : public TGLCustomSceneObject {
public:
    Probe(TComponent* owner, char name) : TGLCustomSceneObject(owner), name_(name) {}
    void BuildList(TGLRenderContextInfo&) override { g_drawn += name_; }
    float BoundingSphereRadius() const override { return 1; }

private:
    char name_;
};

class RenderPass : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gl::ensureContext()) GTEST_SKIP() << os::glUnavailableReason();
        g_drawn.clear();
        // The camera at the origin looking down -z with a 90 degree view.
        rci.projectionMatrix = frustumMatrix(-1, 1, -1, 1, 1, 100);
        rci.modelViewMatrix = TMatrix::identity();
    }
    Probe& probe(char name, const TAffineVector& at, TGLBaseSceneObject* parent = nullptr) {
        auto* p = new Probe(&scene, name);
        (parent ? *parent : scene.Objects()).AddChild(p);
        p->SetPosition(at);
        return *p;
    }
    std::string draw() {
        g_drawn.clear();
        renderScene(scene, rci, TRenderPassSettings{});
        return g_drawn;
    }
    TGLScene scene;
    TGLRenderContextInfo rci;
};

TEST_F(RenderPass, SortingOrdersSiblings) {
    probe('n', {0, 0, -3});
    probe('f', {0, 0, -9});
    Probe& blended = probe('b', {0, 0, -2});
    blended.Material.BlendingMode = TBlendingMode::bmTransparency;
    probe('m', {0, 0, -5});
    struct Case {
        TGLObjectsSorting sorting;
        const char* order;
    };
    const Case cases[] = {
        {TGLObjectsSorting::osNone, "nfbm"},
        {TGLObjectsSorting::osRenderBlendedLast, "nfmb"},
        {TGLObjectsSorting::osInherited, "nfmb"},
        {TGLObjectsSorting::osRenderFarthestFirst, "fmnb"},
        {TGLObjectsSorting::osRenderNearestFirst, "bnmf"},
    };
    for (const Case& c : cases) {
        scene.ObjectsSorting = c.sorting;
        EXPECT_EQ(draw(), c.order) << static_cast<int>(c.sorting);
    }
}

TEST_F(RenderPass, CullingAgainstTheViewFrustum) {
    scene.ObjectsSorting = TGLObjectsSorting::osNone;
    Probe& behind = probe('p', {0, 0, 5});      // behind the camera
    probe('c', {0, 0, -10}, &behind);           // its child is in view
    probe('e', {0, 1.9f, -1}, nullptr);         // off the top, but its sphere reaches in
    probe('o', {30, 0, -10}, nullptr);          // far off to the side
    struct Case {
        TGLVisibilityCulling culling;
        const char* drawn;
    };
    const Case cases[] = {
        {TGLVisibilityCulling::vcNone, "pceo"},
        {TGLVisibilityCulling::vcInherited, "pceo"},
        {TGLVisibilityCulling::vcObjectBased, "ce"},
        {TGLVisibilityCulling::vcHierarchical, "e"},
    };
    for (const Case& c : cases) {
        scene.VisibilityCulling = c.culling;
        EXPECT_EQ(draw(), c.drawn) << static_cast<int>(c.culling);
    }
}

TEST_F(RenderPass, InvisibleObjectsHideTheirSubtreeAndSelectionNamesEachDraw) {
    scene.ObjectsSorting = TGLObjectsSorting::osNone;
    Probe& parent = probe('p', {0, 0, -5});
    probe('c', {0, 0, 0}, &parent);
    probe('s', {1, 0, -5});
    parent.Visible = false;
    EXPECT_EQ(draw(), "s");
    parent.Visible = true;
    std::vector<TGLBaseSceneObject*> names;
    rci.selecting = true;
    std::vector<GLuint> buffer(64);
    glSelectBuffer(64, buffer.data());
    glRenderMode(GL_SELECT);
    renderScene(scene, rci, TRenderPassSettings{}, &names);
    glRenderMode(GL_RENDER);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], &parent);
    EXPECT_EQ(names[1], parent.Children()[0]);
}

TEST(RenderFrustum, SphereTestByDistanceToEachPlane) {
    const TMatrix p = frustumMatrix(-1, 1, -1, 1, 1, 10);
    struct Case {
        TAffineVector centre;
        float radius;
        bool inside;
    };
    const Case cases[] = {
        {{0, 0, -5}, 0, true},     {{0, 0, -0.5f}, 0.4f, false}, {{0, 0, -0.5f}, 0.6f, true},
        {{0, 0, -11}, 0.5f, false}, {{0, 0, -11}, 1.5f, true},   {{7, 0, -5}, 1, false},
        {{5.5f, 0, -5}, 1, true},   {{0, 0, 3}, 100, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sphereInFrustum(p, c.centre, c.radius), c.inside)
            << c.centre.x << "," << c.centre.y << "," << c.centre.z << " r " << c.radius;
}

}  // namespace
}  // namespace tv

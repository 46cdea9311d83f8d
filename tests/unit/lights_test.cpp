// Light sources: the spot cone rule, the eight scene slots, and what each
// style hands to OpenGL.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/error.h"
#include "platform/scene/light_source.h"
#include "platform/scene/scene.h"

using namespace tv;

namespace {

TGLLightSource* addLight(TGLScene& scene, TGLBaseSceneObject* parent = nullptr) {
    auto* l = new TGLLightSource(&scene);
    (parent ? parent : &scene.Objects())->AddChild(l);
    return l;
}

void expectNear(const TAffineVector& a, const TAffineVector& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

}  // namespace

TEST(LightsSource, SpotCutOffTakesOnlyTheConeRangeOr180) {
    struct Step {
        float set, expected;
    };
    const Step steps[] = {{45, 45}, {120, 45}, {-5, 45}, {90.0001f, 45}, {NAN, 45}, {INFINITY, 45},
                          {180, 180}, {90, 90}, {0, 0}, {179.9f, 0}};
    TGLLightSource l(nullptr);
    EXPECT_EQ(l.SpotCutOff(), 180);
    for (const Step& s : steps) {
        l.SetSpotCutOff(s.set);
        EXPECT_EQ(l.SpotCutOff(), s.expected) << "after " << s.set;
    }
}

TEST(LightsSource, EightSlotsTakenOnJoiningAndFreedOnLeaving) {
    TGLScene scene;
    std::vector<TGLLightSource*> lights;
    for (int i = 0; i < 9; ++i) lights.push_back(addLight(scene));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(lights[static_cast<size_t>(i)]->LightSlot(), i);
    EXPECT_EQ(lights[8]->LightSlot(), -1);
    EXPECT_FALSE(lights[8]->glState().enabled);

    // Moving within the scene keeps the slot, taking the subtree along.
    auto* group = new TGLBaseSceneObject(&scene);
    scene.Objects().AddChild(group);
    group->AddChild(lights[3]);
    EXPECT_EQ(lights[3]->LightSlot(), 3);

    // Freeing a light (directly or with its parent) gives its slot back; the
    // next light to join takes the lowest free one.
    delete group;
    EXPECT_EQ(scene.LightInSlot(3), nullptr);
    TGLLightSource* late = addLight(scene);
    EXPECT_EQ(late->LightSlot(), 3);

    // A light moved under an object outside the scene's tree leaves it.
    TGLBaseSceneObject outside(nullptr);
    outside.AddChild(lights[0]);
    EXPECT_EQ(lights[0]->LightSlot(), -1);
    EXPECT_EQ(scene.LightInSlot(0), nullptr);
    scene.Objects().AddChild(lights[0]);
    EXPECT_EQ(lights[0]->LightSlot(), 0);
}

TEST(LightsSource, ShiningOffKeepsTheSlot) {
    TGLScene scene;
    TGLLightSource* l = addLight(scene);
    l->Shining = false;
    EXPECT_FALSE(l->glState().enabled);
    EXPECT_EQ(l->LightSlot(), 0);
    l->Shining = true;
    EXPECT_TRUE(l->glState().enabled);
}

TEST(LightsSource, StylesPlaceTheLightAsOpenGLExpects) {
    TGLScene scene;
    auto* parent = new TGLBaseSceneObject(&scene);
    scene.Objects().AddChild(parent);
    parent->SetPosition({0, 5, 0});
    parent->Turn(90);  // the parent's +Z now points to -X
    TGLLightSource* l = addLight(scene, parent);
    l->SetPosition({1, 0, 0});
    l->Pitch(90);  // turns the light object itself

    // Spot and omni: a point where the light stands, the cone in the parent's
    // frame, unaffected by the light's own turn.
    l->LightStyle = TLightStyle::lsOmni;
    TLightGLState s = l->glState();
    expectNear(s.position.xyz(), (TVector{1, 0, 0, 1} * parent->AbsoluteMatrix()).xyz());
    EXPECT_EQ(s.position.w, 1);
    EXPECT_EQ(s.spotCutoff, 180);

    l->LightStyle = TLightStyle::lsSpot;
    l->SetSpotCutOff(30);
    l->SpotExponent = 500;  // beyond what OpenGL takes
    l->SetSpotDirection({0, 0, 1});
    s = l->glState();
    EXPECT_EQ(s.spotCutoff, 30);
    EXPECT_EQ(s.spotExponent, 128);
    expectNear(s.spotDirection, {-1, 0, 0});

    // Parallel: the spot direction turned by the light's own matrix, w = 0.
    l->LightStyle = TLightStyle::lsParallel;
    l->SetSpotDirection({0, -1, 0});
    s = l->glState();
    EXPECT_EQ(s.position.w, 0);
    expectNear(s.position.xyz(), (TVector{0, -1, 0, 0} * l->AbsoluteMatrix()).xyz());
    EXPECT_EQ(s.spotCutoff, 180);

    EXPECT_THROW(l->SetSpotDirection({NAN, 0, 0}), EngineError);
    EXPECT_EQ(l->SpotDirection(), (TVector{0, -1, 0, 0}));
}

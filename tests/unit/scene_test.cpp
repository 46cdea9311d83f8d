#include <gtest/gtest.h>

#include "platform/core/error.h"
#include "platform/scene/cadencer.h"
#include "platform/scene/scene.h"

using namespace tv;

namespace {

struct Stepper : TGLBaseSceneObject {
    using TGLBaseSceneObject::TGLBaseSceneObject;
    void DoProgress(const TProgressTimes& t) override { steps.push_back(t); }
    std::vector<TProgressTimes> steps;
};

struct Subscriber : TGLCadencedComponent {
    using TGLCadencedComponent::TGLCadencedComponent;
    void DoProgress(const TProgressTimes& t) override { steps.push_back(t); }
    std::vector<TProgressTimes> steps;
};

}  // namespace

TEST(Scene, RootsAndDefaults) {
    TGLScene scene;
    EXPECT_EQ(scene.Objects().Name, "ObjectRoot");
    EXPECT_EQ(scene.Cameras().Name, "CameraRoot");
    EXPECT_EQ(scene.ObjectsSorting, TGLObjectsSorting::osRenderBlendedLast);
    EXPECT_EQ(scene.VisibilityCulling, TGLVisibilityCulling::vcNone);
    EXPECT_EQ(scene.Objects().Scene(), &scene);
}

TEST(Scene, HierarchyMovesSubtreesAndRefusesCycles) {
    TGLScene scene;
    auto* a = new TGLBaseSceneObject(&scene);
    auto* b = new TGLBaseSceneObject(&scene);
    auto* c = new TGLBaseSceneObject(&scene);
    scene.Objects().AddChild(a);
    scene.Objects().AddChild(b);
    a->AddChild(c);
    b->AddChild(a);  // a moves with its child c
    EXPECT_EQ(scene.Objects().Children(), (std::vector<TGLBaseSceneObject*>{b}));
    EXPECT_EQ(a->Parent(), b);
    EXPECT_EQ(c->Parent(), a);
    EXPECT_THROW(c->AddChild(b), EngineError);
    EXPECT_THROW(a->AddChild(a), EngineError);
    EXPECT_EQ(b->Parent(), &scene.Objects());
}

TEST(Scene, FreeingTheSceneFreesTheGraphThenOwnedComponents) {
    auto* scene = new TGLScene;
    auto* parent = new TGLBaseSceneObject(scene);
    auto* child = new TGLBaseSceneObject(scene);
    scene->Objects().AddChild(parent);
    parent->AddChild(child);
    new TComponent(scene);  // owned, outside the hierarchy
    EXPECT_EQ(scene->ComponentCount(), 3u);
    delete parent;  // frees its child too
    EXPECT_EQ(scene->ComponentCount(), 1u);
    EXPECT_TRUE(scene->Objects().Children().empty());
    delete scene;
}

TEST(Scene, AbsoluteMatrixFollowsParent) {
    TGLScene scene;
    auto* parent = new TGLBaseSceneObject(&scene);
    auto* child = new TGLBaseSceneObject(&scene);
    scene.Objects().AddChild(parent);
    parent->AddChild(child);
    child->SetPosition({1, 0, 0});
    parent->SetPosition({0, 5, 0});
    EXPECT_EQ(child->AbsolutePosition(), (TAffineVector{1, 5, 0}));
    parent->SetPosition({0, 6, 0});  // a later parent change reaches the child
    EXPECT_EQ(child->AbsolutePosition(), (TAffineVector{1, 6, 0}));
    EXPECT_EQ(TGLBaseSceneObject(nullptr).LocalMatrix(), TMatrix::identity());
}

TEST(Scene, ProgressReachesEveryObjectOfBothRoots) {
    TGLScene scene;
    auto* a = new Stepper(&scene);
    auto* b = new Stepper(&scene);
    auto* cam = new Stepper(&scene);
    scene.Objects().AddChild(a);
    a->AddChild(b);
    scene.Cameras().AddChild(cam);
    scene.Progress({0.5, 0.5});
    for (Stepper* s : {a, b, cam}) {
        ASSERT_EQ(s->steps.size(), 1u);
        EXPECT_EQ(s->steps[0].deltaTime, 0.5);
        EXPECT_EQ(s->steps[0].newTime, 0.5);
    }
}

TEST(Cadencer, StepAfterResetIsZeroForTheSceneButReachesSubscribers) {
    TGLScene scene;
    auto* obj = new Stepper(&scene);
    scene.Objects().AddChild(obj);
    TGLCadencer cadencer;
    cadencer.SetScene(&scene);
    Subscriber sub(nullptr);
    cadencer.Subscribe(&sub);
    for (int i = 0; i < 3; ++i) {
        cadencer.Reset();
        cadencer.Progress();
    }
    EXPECT_TRUE(obj->steps.empty());  // no second scene progress
    ASSERT_EQ(sub.steps.size(), 3u);
    EXPECT_EQ(sub.steps[0].deltaTime, 0.0);
}

TEST(Cadencer, DropsItsSceneAndSubscribersWhenFreed) {
    TGLCadencer cadencer;
    auto* scene = new TGLScene;
    auto* sub = new Subscriber(scene);
    cadencer.SetScene(scene);
    cadencer.Subscribe(sub);
    delete scene;
    EXPECT_EQ(cadencer.Scene(), nullptr);
    EXPECT_TRUE(cadencer.Subscribers().empty());
    cadencer.Progress();  // nothing left to step, and no crash
}

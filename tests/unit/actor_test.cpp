// Actors as the platform runs them: frames, ranges, modes, switches and
// time steps; animations named from the files; skeletal poses and skinning;
// blenders; copies and synchronising. Files are small generated fixtures
// and the real models of Debian's assimp-testmodels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/materials/material.h"
#include "platform/meshes/actor.h"
#include "platform/meshes/animation_controler.h"
#include "platform/scene/dummy_cube.h"
#include "platform/scene/scene.h"
#include "tests/support/actor_fixtures.h"

using namespace tv;
namespace fs = std::filesystem;

namespace {

const fs::path kModels = "/usr/share/assimp/models";
#define REQUIRE_MODELS() \
    if (!fs::is_directory(kModels)) GTEST_SKIP() << "assimp-testmodels is not installed"

std::vector<tvtest::SquareFrame> squareFrames(int n, const std::string& stem = "walk") {
    std::vector<tvtest::SquareFrame> f;
    for (int i = 0; i < n; ++i) f.push_back({stem + std::to_string(i + 1), float(i), 0, 1});
    return f;
}

class ActorTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("torvane_actor_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p.string();
    }
    std::string write(const std::string& name, const std::string& text) const {
        return write(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // An actor as ActorCreate leaves it: loaded, then looping.
    TGLActor& create(const std::string& file) {
        auto* a = new TGLActor(&scene);
        scene.Objects().AddChild(a);
        a->LoadActorFile(file);
        a->AnimationMode = TActorAnimationMode::aamLoop;
        return *a;
    }
    TGLActor& squares(int frames) { return create(write("sq.md2", tvtest::md2Square(squareFrames(frames)))); }
    void step(double seconds) { scene.Progress({seconds, seconds}); }

    fs::path dir;
    TGLScene scene;
};

TEST_F(ActorTest, NewMorphActorLoopsAllFramesAndStepsEveryWholeFrame) {
    TGLActor& a = squares(40);
    EXPECT_EQ(a.FrameCount(), 40);
    EXPECT_EQ(a.CurrentFrame(), 0);
    EXPECT_EQ(a.StartFrame(), 0);
    EXPECT_EQ(a.EndFrame(), 39);
    EXPECT_EQ(a.Interval, 100);
    EXPECT_EQ(a.Reference(), TActorAnimationReference::aarMorph);
    EXPECT_EQ(a.FrameInterpolation, TActorFrameInterpolation::afpLinear);
    // 0.05 s at 100 ms a frame is half a frame: exactly 1 does not step.
    const int expected[] = {0, 0, 1, 1, 2, 2, 3};
    const float fraction[] = {0.5f, 1.0f, 0.5f, 1.0f, 0.5f, 1.0f, 0.5f};
    for (int i = 0; i < 7; ++i) {
        step(0.05);
        EXPECT_EQ(a.CurrentFrame(), expected[i]) << "update " << i + 1;
        EXPECT_FLOAT_EQ(a.CurrentFrameDelta(), fraction[i]) << "update " << i + 1;
    }
    // Whole frames at once, and the loop back to the first after the last.
    step(3.6);  // 36 frames on from 3.5
    EXPECT_EQ(a.CurrentFrame(), 39);
    step(0.1);
    EXPECT_EQ(a.CurrentFrame(), 0);
}

TEST_F(ActorTest, RangeSettersKeepFramesInsideTheModel) {
    TGLActor& a = squares(40);
    a.SetCurrentFrame(5);
    a.SetStartFrame(10), a.SetEndFrame(20);
    EXPECT_EQ(a.CurrentFrame(), 10);
    a.SetCurrentFrame(5);  // below the range is allowed from outside
    a.SetStartFrame(10), a.SetEndFrame(5);
    EXPECT_EQ(a.StartFrame(), 10);
    EXPECT_EQ(a.EndFrame(), 5);
    EXPECT_EQ(a.CurrentFrame(), 5);
    a.SetStartFrame(-1);
    EXPECT_EQ(a.StartFrame(), 10);
    a.SetStartFrame(40);
    EXPECT_EQ(a.StartFrame(), 10);
    a.SetCurrentFrame(1000);
    EXPECT_EQ(a.CurrentFrame(), 39);
    a.SetCurrentFrame(-7);
    EXPECT_EQ(a.CurrentFrame(), 0);
}

TEST_F(ActorTest, ModesTurnAtTheEndsOfTheRange) {
    TGLActor& a = squares(10);
    a.SetStartFrame(2), a.SetEndFrame(4);
    a.AnimationMode = TActorAnimationMode::aamPlayOnce;
    for (int i = 0; i < 5; ++i) step(0.11);
    EXPECT_EQ(a.CurrentFrame(), 4);
    EXPECT_EQ(a.AnimationMode, TActorAnimationMode::aamNone);

    a.AnimationMode = TActorAnimationMode::aamBounceForward;
    a.SetCurrentFrame(2);
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        step(0.1001);
        seen.push_back(a.CurrentFrame());
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 4, 3, 2, 3, 4}));

    a.AnimationMode = TActorAnimationMode::aamLoopBackward;
    a.SetCurrentFrame(3);
    seen.clear();
    for (int i = 0; i < 4; ++i) {
        step(0.1001);
        seen.push_back(a.CurrentFrame());
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 4, 3, 2}));
}

TEST_F(ActorTest, NextFrameFollowsTheModeTable) {
    TGLActor& a = squares(10);
    a.SetStartFrame(2), a.SetEndFrame(6);
    struct Case {
        TActorAnimationMode mode;
        int current, next;
    } cases[] = {
        {TActorAnimationMode::aamNone, 6, 6},          {TActorAnimationMode::aamPlayOnce, 3, 4},
        {TActorAnimationMode::aamLoop, 6, 2},          {TActorAnimationMode::aamLoop, 4, 5},
        {TActorAnimationMode::aamBounceForward, 6, 2}, {TActorAnimationMode::aamBounceBackward, 2, 6},
        {TActorAnimationMode::aamLoopBackward, 5, 4},  {TActorAnimationMode::aamExternal, 5, 5},
    };
    for (const Case& c : cases) {
        a.AnimationMode = TActorAnimationMode::aamExternal;  // no turning while placing
        a.SetCurrentFrame(c.current);
        a.AnimationMode = c.mode;
        EXPECT_EQ(a.NextFrameIndex(), c.next) << int(c.mode) << " from " << c.current;
    }
}

TEST_F(ActorTest, IntervalOfZeroAndStepsThatAreNotNumbersMoveNothing) {
    TGLActor& a = squares(10);
    a.Interval = 0;
    step(1);
    EXPECT_EQ(a.CurrentFrame(), 0);
    a.Interval = -5;
    step(1);
    EXPECT_EQ(a.CurrentFrame(), 0);
    a.Interval = 100;
    step(std::nan(""));
    step(INFINITY);
    EXPECT_EQ(a.CurrentFrame(), 0);
    EXPECT_EQ(a.CurrentFrameDelta(), 0.0f);
    // A huge step ends where the loop would, without stepping every frame.
    step(1e5 + 0.3);  // 1,000,003 frames: 100,000 loops of 10 and 3 more
    EXPECT_EQ(a.CurrentFrame(), 3);
}

TEST_F(ActorTest, Md2FrameNamesGiveTheAnimations) {
    std::vector<tvtest::SquareFrame> f;
    for (const char* n : {"stand01", "stand02", "stand03", "run1", "run2", "pain101", "pain102", "pain201"})
        f.push_back({n, 0, 0, 1});
    TGLActor& a = create(write("named.md2", tvtest::md2Square(f)));
    ASSERT_EQ(a.Animations.size(), 4u);
    const char* names[] = {"stand", "run", "pain1", "pain2"};
    const int ranges[][2] = {{0, 2}, {3, 4}, {5, 6}, {7, 7}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(a.Animations[i].Name, names[i]);
        EXPECT_EQ(a.Animations[i].StartFrame(), ranges[i][0]);
        EXPECT_EQ(a.Animations[i].EndFrame(), ranges[i][1]);
        EXPECT_EQ(a.Animations[i].Reference, TActorAnimationReference::aarMorph);
    }
    a.SetCurrentFrame(4);
    ASSERT_NE(a.CurrentAnimation(), nullptr);
    EXPECT_EQ(a.CurrentAnimation()->Name, "run");
    EXPECT_EQ(a.AnimationIndexByName("PAIN2"), 3);

    a.SwitchToAnimation(2, false);
    EXPECT_EQ(a.StartFrame(), 5);
    EXPECT_EQ(a.EndFrame(), 6);
    EXPECT_EQ(a.CurrentFrame(), 5);
}

TEST_F(ActorTest, SmoothSwitchBlendsTowardTheTargetThenSwitches) {
    std::vector<tvtest::SquareFrame> f = squareFrames(4, "idle");
    for (tvtest::SquareFrame& r : squareFrames(4, "run")) f.push_back(r);
    for (size_t i = 0; i < f.size(); ++i) f[i].x = float(i);
    TGLActor& a = create(write("two.md2", tvtest::md2Square(f)));
    ASSERT_EQ(a.Animations.size(), 2u);
    a.SwitchToAnimation(0, false);
    step(0.05);
    a.SwitchToAnimation(1, true);
    EXPECT_EQ(a.CurrentFrameDelta(), 0.0f);
    EXPECT_EQ(a.TargetSmoothAnimation(), 1);
    EXPECT_EQ(a.NextFrameIndex(), 4);
    step(0.05);
    a.PrepareDrawing();
    // Halfway from frame 0 (x 0) to the target's first frame (x 4).
    EXPECT_FLOAT_EQ(a.DrawnVertices(0)[0].x, 2.0f);
    step(0.06);  // past 1: the switch, and no further step
    EXPECT_EQ(a.TargetSmoothAnimation(), -1);
    EXPECT_EQ(a.CurrentFrame(), 4);
    EXPECT_EQ(a.StartFrame(), 4);
    EXPECT_EQ(a.EndFrame(), 7);
    EXPECT_EQ(a.CurrentFrameDelta(), 0.0f);
}

TEST_F(ActorTest, InterpolatedMorphFrameLiesBetweenItsKeyFrames) {
    TGLActor& a = squares(3);
    step(0.025);
    a.PrepareDrawing();
    const std::vector<TAffineVector>& v = a.DrawnVertices(0);
    const auto& t0 = a.Model().MeshObjects[0].MorphTargets[0].Vertices;
    const auto& t1 = a.Model().MeshObjects[0].MorphTargets[1].Vertices;
    for (size_t i = 0; i < v.size(); ++i) EXPECT_FLOAT_EQ(v[i].x, t0[i].x + (t1[i].x - t0[i].x) * 0.25f);
    a.FrameInterpolation = TActorFrameInterpolation::afpNone;
    a.PrepareDrawing();
    for (size_t i = 0; i < v.size(); ++i) EXPECT_FLOAT_EQ(a.DrawnVertices(0)[i].x, t0[i].x);
}

TEST_F(ActorTest, SmdModelPlaysItsAnimationFilesThroughItsSkeleton) {
    TGLActor& a = create(write("body.smd", tvtest::smdReference()));
    EXPECT_EQ(a.Reference(), TActorAnimationReference::aarMorph);
    EXPECT_EQ(a.FrameCount(), 0);
    EXPECT_EQ(a.BoneCount(), 3);
    ASSERT_EQ(a.Animations.size(), 1u);
    EXPECT_EQ(a.Animations[0].Name, (dir / "body").string());
    EXPECT_EQ(a.Animations[0].Reference, TActorAnimationReference::aarSkeleton);
    step(1);
    EXPECT_EQ(a.CurrentFrame(), 0);

    a.AddActorFile(write("walk.smd", tvtest::smdAnimation({0, 1, 2, 3})));
    ASSERT_EQ(a.Animations.size(), 2u);
    EXPECT_EQ(a.Animations[1].Name, (dir / "walk").string());
    EXPECT_EQ(a.Animations[1].StartFrame(), 1);
    EXPECT_EQ(a.Animations[1].EndFrame(), 4);
    EXPECT_EQ(a.Model().Skeleton.Frames.size(), 5u);
    a.SwitchToAnimation(1, false);
    EXPECT_EQ(a.Reference(), TActorAnimationReference::aarSkeleton);
    EXPECT_EQ(a.FrameCount(), 5);
    EXPECT_EQ(a.CurrentFrame(), 1);
    // Frame 2 puts the arm one unit on, half of frame 3 another half.
    step(0.15);
    a.PrepareDrawing();
    EXPECT_EQ(a.CurrentFrame(), 2);
    EXPECT_NEAR(a.DrawnVertices(0)[0].x, -2 + 1.5f, 1e-5f);
    EXPECT_NEAR(a.BoneMatrix(1)[3].x, 1.5f, 1e-5f);
    EXPECT_EQ(a.BoneMatrix(1)[3].w, 1.0f);
    // Loops over that animation's frames only.
    step(0.25);
    EXPECT_EQ(a.CurrentFrame(), 1);
    EXPECT_EQ(a.BoneIdByName("arm"), 1);
    EXPECT_THROW(a.BoneIdByName("ARM"), EngineError);
    EXPECT_THROW(a.BoneMatrix(7), EngineError);
}

TEST_F(ActorTest, RootRotationTurnsTheSkinnedMeshAndItsNormals) {
    TGLActor& a = create(write("body.smd", tvtest::smdReference()));
    a.AddActorFile(write("turn.smd", tvtest::smdAnimation({0, 0}, {0, 1.5707963f})));
    a.SwitchToAnimation(1, false);
    a.FrameInterpolation = TActorFrameInterpolation::afpNone;
    a.SetCurrentFrame(2);
    a.PrepareDrawing();
    // A quarter turn about z takes (-2, -0.5) to (0.5, -2); the normal
    // (0, 0, 1) stays.
    const TAffineVector v = a.DrawnVertices(0)[0], n = a.DrawnNormals(0)[0];
    EXPECT_NEAR(v.x, 0.5f, 1e-5f);
    EXPECT_NEAR(v.y, -2.0f, 1e-5f);
    EXPECT_NEAR(n.z, 1.0f, 1e-5f);
    EXPECT_NEAR(a.BoneMatrix(0)[0].y, 1.0f, 1e-5f);  // the root's X axis now points along Y
}

TEST_F(ActorTest, SmdAnimationFilesNeedAModelAndItsSkeleton) {
    auto* a = new TGLActor(&scene);
    const std::string walk = write("walk.smd", tvtest::smdAnimation({0, 1}));
    try {
        a->AddActorFile(walk);
        FAIL() << "an animation without a model loaded";
    } catch (const EngineError& e) {
        EXPECT_STREQ(e.what(), "SMD is an animation, load model SMD first.");
    }
    a->LoadActorFile(write("body.smd", tvtest::smdReference()));
    const std::string other = write("other.smd", "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\n");
    EXPECT_THROW(a->AddActorFile(other), EngineError);
    EXPECT_EQ(a->Model().Skeleton.Frames.size(), 1u) << "a refused file adds nothing";
    EXPECT_EQ(a->Animations.size(), 1u);
}

TEST_F(ActorTest, SkeletalEditsActOnTheAnimationsFrames) {
    TGLActor& a = create(write("body.smd", tvtest::smdReference()));
    a.AddActorFile(write("walk.smd", "version 1\nnodes\n0 \"root\" -1\n1 \"arm\" 0\nend\nskeleton\n"
                                     "time 0\n0 0 0 0 0.1 0 0\n1 0 0 0 0 0 0\n"
                                     "time 1\n0 1 0 0 0.3 0 0\n1 0 0 0 0 0 0\n"
                                     "time 2\n0 2 0 0 0.6 0 0\n1 0 0 0 0 0 0\nend\n"));
    a.MakeSkeletalTranslationStatic(1);
    const auto& frames = a.Model().Skeleton.Frames;
    for (int f = 1; f <= 3; ++f) EXPECT_NEAR(frames[size_t(f)].Position[0].x, 0.0f, 1e-6f) << f;
    a.MakeSkeletalRotationDelta(1);
    EXPECT_NEAR(frames[2].Rotation[0].x, 0.3f, 1e-6f);  // minus frame 0's zero rotation
    EXPECT_EQ(frames[1].Rotation[1].x, 0.0f);
    EXPECT_THROW(a.MakeSkeletalRotationDelta(2), EngineError);
    EXPECT_THROW(a.MakeSkeletalTranslationStatic(-1), EngineError);

    // On a morph model the frames lie outside the skeleton: nothing happens.
    TGLActor& m = squares(5);
    m.Animations.emplace_back();
    m.Animations.back().SetEndFrame(m, 4);
    EXPECT_NO_THROW(m.MakeSkeletalTranslationStatic(int(m.Animations.size()) - 1));
    EXPECT_NO_THROW(m.MakeSkeletalRotationDelta(int(m.Animations.size()) - 1));
}

TEST_F(ActorTest, BlenderFramePairsFollowTheRatio) {
    TGLActor& a = squares(30);
    TActorAnimation anim;
    anim.Name = "Wave";
    anim.SetStartFrame(a, 10);
    anim.SetEndFrame(a, 20);
    a.Animations.push_back(anim);
    auto* b = new TGLAnimationControler(&scene);
    b->SetActor(&a);
    b->SetAnimationName("wave");
    EXPECT_EQ(a.Controlers().size(), 1u);
    int x = -1, y = -1;
    float t = -1;
    b->SetRatio(0.25f);
    ASSERT_TRUE(b->FramePair(x, y, t));
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 13);
    EXPECT_FLOAT_EQ(t, 0.5f);
    b->SetRatio(0);
    ASSERT_TRUE(b->FramePair(x, y, t));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);
    EXPECT_EQ(t, 0.0f);
    b->SetRatio(1.5f);
    EXPECT_EQ(b->Ratio(), 1.0f);
    ASSERT_TRUE(b->FramePair(x, y, t));
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 20);
    b->SetRatio(-2);
    EXPECT_EQ(b->Ratio(), 0.0f);
    b->SetRatio(std::nanf(""));
    EXPECT_EQ(b->Ratio(), 0.0f);
    b->SetAnimationName("none");
    EXPECT_FALSE(b->FramePair(x, y, t));
    b->SetActor(nullptr);
    EXPECT_TRUE(a.Controlers().empty());
    b->SetActor(&a);
    delete b;
    EXPECT_TRUE(a.Controlers().empty());
}

TEST_F(ActorTest, BlenderAddsItsPoseToTheSkeleton) {
    TGLActor& a = create(write("body.smd", tvtest::smdReference()));
    a.AddActorFile(write("walk.smd", tvtest::smdAnimation({0, 1, 2, 3})));
    a.AddActorFile(write("lift.smd", tvtest::smdAnimation({0, 10})));
    a.SwitchToAnimation(1, false);
    a.FrameInterpolation = TActorFrameInterpolation::afpNone;
    auto* b = new TGLAnimationControler(&scene);
    b->SetActor(&a);
    b->SetAnimationName(a.Animations[2].Name);
    b->SetRatio(1);
    a.PrepareDrawing();
    EXPECT_NEAR(a.BoneMatrix(1)[3].x, 0 + 10, 1e-5f);
    b->SetActor(nullptr);
    a.PrepareDrawing();
    EXPECT_NEAR(a.BoneMatrix(1)[3].x, 0, 1e-5f);
    // An actor playing morph frames takes no blend.
    TGLActor& m = squares(4);
    m.Animations.push_back(m.Animations[0]);
    m.Animations.back().Name = "more";
    m.Animations.back().SetStartFrame(m, 3);
    m.Animations.back().SetEndFrame(m, 3);
    b->SetActor(&m);
    b->SetAnimationName("more");
    m.PrepareDrawing();
    EXPECT_EQ(m.DrawnVertices(0)[0].x, m.Model().MeshObjects[0].MorphTargets[0].Vertices[0].x);
}

TEST_F(ActorTest, FreeingTheActorDetachesItsBlenders) {
    auto* a = new TGLActor(&scene);
    auto* b = new TGLAnimationControler(&scene);
    b->SetActor(a);
    delete a;
    EXPECT_EQ(b->Actor(), nullptr);
}

TEST_F(ActorTest, CopyHasItsOwnMeshAndTheDefaultInterval) {
    TGLActor& a = squares(12);
    a.Interval = 50;
    a.SetStartFrame(2), a.SetEndFrame(9);
    a.SetCurrentFrame(4);
    a.SetPosition({1, 2, 3});
    auto* child = new TGLActor(&scene);
    a.AddChild(child);
    child->LoadActorFile(write("child.md2", tvtest::md2Square(squareFrames(3))));
    auto* held = new TGLDummyCube(&scene);  // where a prop in the hand hangs
    a.AddChild(held);
    held->SetCubeSize(0.25f);
    auto* c = new TGLActor(&scene);
    scene.Objects().AddChild(c);
    c->CopyFrom(a);
    EXPECT_EQ(c->Interval, 100);
    EXPECT_EQ(c->StartFrame(), 2);
    EXPECT_EQ(c->EndFrame(), 9);
    EXPECT_EQ(c->CurrentFrame(), 4);
    EXPECT_EQ(c->AnimationMode, TActorAnimationMode::aamLoop);
    EXPECT_EQ(c->Animations.size(), a.Animations.size());
    EXPECT_EQ(c->Position().y, 2.0f);
    ASSERT_EQ(c->Count(), 2);
    EXPECT_EQ(static_cast<TGLActor*>(c->Children()[0])->FrameCount(), 3);
    const auto* hand = dynamic_cast<const TGLDummyCube*>(c->Children()[1]);
    ASSERT_NE(hand, nullptr) << "every kind of child is re-created";
    EXPECT_EQ(hand->CubeSize(), 0.25f);
    // The frames are held once until one side changes them.
    const TGLActor& source = a;
    EXPECT_TRUE(source.Model().MeshObjects[0].MorphTargets.sharesWith(
        static_cast<const TGLActor*>(c)->Model().MeshObjects[0].MorphTargets));
    c->Model().MeshObjects[0].MorphTargets[0].Vertices[0].x = 99;
    EXPECT_NE(source.Model().MeshObjects[0].MorphTargets[0].Vertices[0].x, 99.0f);
    EXPECT_FALSE(source.Model().MeshObjects[0].MorphTargets.sharesWith(
        static_cast<const TGLActor*>(c)->Model().MeshObjects[0].MorphTargets));
}

TEST_F(ActorTest, SynchronizeTakesTheStateButNotTheInterval) {
    TGLActor& a = squares(12);
    TGLActor& b = squares(6);
    a.Interval = 40;
    a.SetStartFrame(3), a.SetEndFrame(10);
    a.SetCurrentFrame(8);
    a.SetCurrentFrameDelta(0.25f);
    a.AnimationMode = TActorAnimationMode::aamBounceBackward;
    b.Synchronize(a);
    EXPECT_EQ(b.StartFrame(), 3);
    EXPECT_EQ(b.EndFrame(), 5) << "10 is beyond b's frames";
    EXPECT_EQ(b.CurrentFrame(), 0) << "8 is beyond b's frames";
    EXPECT_EQ(b.CurrentFrameDelta(), 0.25f);
    EXPECT_EQ(b.AnimationMode, TActorAnimationMode::aamBounceBackward);
    EXPECT_EQ(b.Interval, 100);
}

TEST_F(ActorTest, ZeroFrameModelsAndEmptyActorsAreQuiet) {
    // Triangles without a frame to place them are refused; the actor stays,
    // empty and still.
    EXPECT_THROW(create(write("empty.md2", tvtest::md2Square({}))), EngineError);
    auto& a = static_cast<TGLActor&>(*scene.Objects().Children().back());
    EXPECT_EQ(a.FrameCount(), 0);
    EXPECT_EQ(a.EndFrame(), 0);
    step(1);
    a.SetCurrentFrame(3);
    EXPECT_EQ(a.CurrentFrame(), 0);
    a.PrepareDrawing();
    auto* e = new TGLActor(&scene);
    e->SwitchToAnimation(0, false);
    e->PrepareDrawing();
    EXPECT_EQ(e->BoneCount(), 1);
    EXPECT_THROW(e->BoneMatrix(0), EngineError);
}

TEST_F(ActorTest, RealModelsLoadWithTheirAnimations) {
    REQUIRE_MODELS();
    TGLActor& s = create((kModels / "MD2/sydney.md2").string());
    EXPECT_EQ(s.FrameCount(), 198);
    ASSERT_EQ(s.Animations.size(), 16u);
    EXPECT_EQ(s.Animations[0].Name, "stand");
    EXPECT_EQ(s.Animations[0].EndFrame(), 39);
    EXPECT_EQ(s.Animations[15].Name, "death");
    EXPECT_EQ(s.Animations[15].StartFrame(), 178);
    EXPECT_EQ(s.Animations[15].EndFrame(), 197);
    TGLActor& f = create((kModels / "MD2/faerie.md2").string());
    ASSERT_EQ(f.Animations.size(), 20u);
    EXPECT_EQ(f.Animations[3].Name, "pain1");
    EXPECT_EQ(f.Animations[3].StartFrame(), 54);
    EXPECT_EQ(f.Animations[3].EndFrame(), 57);
    // Blended frames stay between their key frames on the real mesh.
    s.SetCurrentFrame(40);
    s.SetCurrentFrameDelta(0.5f);
    s.PrepareDrawing();
    const auto& v = s.DrawnVertices(0);
    const auto& k0 = s.Model().MeshObjects[0].MorphTargets[40].Vertices;
    const auto& k1 = s.Model().MeshObjects[0].MorphTargets[41].Vertices;
    for (size_t i = 0; i < v.size(); i += 37)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(v[i][c], (k0[i][c] + k1[i][c]) / 2, 1e-4f);

    TGLActor& w = create((kModels / "SMD/WusonSMD.smd").string());
    EXPECT_GT(w.BoneCount(), 1);
    EXPECT_EQ(w.Animations.size(), 1u);
    w.SwitchToAnimation(0, false);
    EXPECT_EQ(w.FrameCount(), 1);
    w.PrepareDrawing();
    // The bind pose skins every vertex onto itself.
    const auto& bind = w.Model().MeshObjects[0].Vertices;
    for (size_t i = 0; i < bind.size(); i += 11)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(w.DrawnVertices(0)[i][c], bind[i][c], 1e-3f);

    // The package's MilkShape models carry no joints: a still actor.
    TGLActor& ms = create((kModels / "MS3D/Wuson.ms3d").string());
    EXPECT_EQ(ms.BoneCount(), 1);
    EXPECT_EQ(ms.FrameCount(), 0);
    EXPECT_TRUE(ms.Animations.empty());
    ms.PrepareDrawing();
    EXPECT_EQ(ms.DrawnVertices(0).size(), ms.Model().MeshObjects[0].Vertices.size());
}

}  // namespace

namespace {

TEST_F(ActorTest, FaceGroupMaterialNamesShowAfterTheNextStructureChange) {
    TGLMaterialLibrary lib(&scene);
    lib.Materials().Add().SetName("gold");
    TGLActor& a = squares(4);
    a.SetMaterialLibrary(&lib);
    EXPECT_EQ(a.faceGroupMaterial(0, 0), nullptr);
    a.Model().MeshObjects[0].FaceGroups[0].MaterialName = "gold";
    a.AnimationMode = TActorAnimationMode::aamNone;
    step(0.05);
    EXPECT_EQ(a.faceGroupMaterial(0, 0), nullptr) << "an actor that is not playing keeps its lookups";
    a.AnimationMode = TActorAnimationMode::aamLoop;
    a.FrameInterpolation = TActorFrameInterpolation::afpNone;
    step(0.01);
    EXPECT_EQ(a.faceGroupMaterial(0, 0), nullptr) << "unblended, only a frame step renews them";
    step(0.1);
    EXPECT_NE(a.faceGroupMaterial(0, 0), nullptr);
    a.Model().MeshObjects[0].FaceGroups[0].MaterialName = "none";
    a.FrameInterpolation = TActorFrameInterpolation::afpLinear;
    step(0.01);
    EXPECT_EQ(a.faceGroupMaterial(0, 0), nullptr) << "blended, every update renews them";
}

}  // namespace

namespace {

TEST_F(ActorTest, BoundsHoldEveryMorphFrameAndSkinnedActorsAreNeverCulled) {
    TGLActor& a = squares(4);  // frame 3 reaches x = 4, y = 1
    EXPECT_FLOAT_EQ(a.BoundingSphereRadius(), std::sqrt(4.0f * 4.0f + 1.0f));
    TGLActor& s = create(write("body.smd", tvtest::smdReference()));
    EXPECT_LT(s.BoundingSphereRadius(), 0.0f);
}

}  // namespace

namespace {

TEST_F(ActorTest, Md2FramesStayCompactUntilTheyAreShown) {
    TGLActor& a = squares(6);
    const TMorphTargets& frames = static_cast<const TGLActor&>(a).Model().MeshObjects[0].MorphTargets;
    EXPECT_EQ(frames.size(), 6u);
    EXPECT_EQ(frames.DecodedCount(), 1u) << "only the first frame, for the rest pose";
    auto* copy = new TGLActor(&scene);
    copy->CopyFrom(a);
    step(0.15);  // frame 1, halfway to 2
    a.PrepareDrawing();
    EXPECT_EQ(frames.DecodedCount(), 3u);
    EXPECT_FLOAT_EQ(a.DrawnVertices(0)[0].x, 1.5f);
    // The copy reads the frames its source decoded, and decodes for both.
    const TMorphTargets& copied = static_cast<const TGLActor*>(copy)->Model().MeshObjects[0].MorphTargets;
    EXPECT_TRUE(copied.sharesWith(frames));
    EXPECT_EQ(copied[5].Vertices[0].x, 5.0f);
    EXPECT_EQ(frames.DecodedCount(), 4u);
    EXPECT_EQ(frames[5].Normals[0].z, 1.0f);
}

}  // namespace

// Quake 3 support for actors: the animation configuration reader's line
// rules, the tag list reader and tags followed between frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/meshes/actor.h"
#include "platform/meshes/q3_animations.h"
#include "platform/scene/scene.h"
#include "tests/support/actor_fixtures.h"

using namespace tv;

namespace {

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// An actor of `frames` morph frames, without loading a file.
struct FramedActor {
    TGLScene scene;
    TGLActor* actor = new TGLActor(&scene);
    explicit FramedActor(int frames) {
        TMeshObject m;
        m.Vertices = {{0, 0, 0}};
        for (int i = 0; i < frames; ++i) m.MorphTargets.push_back({"f", {{float(i), 0, 0}}, {}});
        actor->Model().MeshObjects.push_back(m);
        actor->SetEndFrame(frames - 1);
    }
};

TEST(ActorQ3Config, LinesSplitLikeCommaTextAfterBlanksBecomeCommas) {
    using V = std::vector<std::string>;
    EXPECT_EQ(splitQ3ConfigLine("0   30 0  25 // BOTH_DEATH1"), (V{"0", "30", "0", "25", "//", "BOTH_DEATH1"}));
    EXPECT_EQ(splitQ3ConfigLine("0\t30\t0\t25\t\t// BOTH_DEAD1"), (V{"0", "30", "0", "25", "//", "BOTH_DEAD1"}));
    EXPECT_EQ(splitQ3ConfigLine("a,,b"), (V{"a", "", "b"}));
    EXPECT_EQ(splitQ3ConfigLine("\"x y\",z"), (V{"x,y", "z"}));
    EXPECT_EQ(splitQ3ConfigLine("a,"), (V{"a", ""}));
    EXPECT_TRUE(splitQ3ConfigLine("").empty());
}

TEST(ActorQ3Config, BodyPartLinesBecomeAnimations) {
    const std::string cfg =
        "// animation config file\r\n"
        "sex m\r\n"
        "headoffset 0 0 0\r\n"
        "0\t30\t0\t25\t\t// BOTH_DEATH1\r\n"
        "29 1 0 25 // BOTH_DEAD1\n"
        "90 40 0 20 // TORSO_GESTURE\n"
        "130 6 0 15 // TORSO_ATTACK\n"
        "153 8 8 20 // LEGS_WALKCR\n"
        "173 12 12 20 // LEGS_RUN\n"
        "1 2 3 4\n"             // four items only
        "walk 1 2 3 4 LEGS_X\n"  // a word first
        "1 2 x 4 5 LEGS_Y\n";    // a word among the numbers
    FramedActor both(300), torso(300), legs(300);
    addQ3Animations(*both.actor, bytes(cfg), "BOTH");
    ASSERT_EQ(both.actor->Animations.size(), 2u);
    EXPECT_EQ(both.actor->Animations[0].Name, "BOTH_DEATH1");
    EXPECT_EQ(both.actor->Animations[0].StartFrame(), 0);
    EXPECT_EQ(both.actor->Animations[0].EndFrame(), 29);
    EXPECT_EQ(both.actor->Animations[0].Reference, TActorAnimationReference::aarMorph);

    addQ3Animations(*torso.actor, bytes(cfg), "TORSO");
    ASSERT_EQ(torso.actor->Animations.size(), 2u);
    EXPECT_EQ(torso.actor->Animations[1].Name, "TORSO_ATTACK");
    EXPECT_EQ(torso.actor->Animations[1].StartFrame(), 130);

    // Legs frames follow the torso's in the file but not in the legs model.
    addQ3Animations(*legs.actor, bytes(cfg), "LEGS");
    ASSERT_EQ(legs.actor->Animations.size(), 2u);
    EXPECT_EQ(legs.actor->Animations[1].Name, "LEGS_RUN");
    EXPECT_EQ(legs.actor->Animations[1].StartFrame(), 110);
    EXPECT_EQ(legs.actor->Animations[1].EndFrame(), 121);

    // Body parts match with letter case; names lose their "//".
    FramedActor lower(300);
    addQ3Animations(*lower.actor, bytes(cfg), "legs");
    EXPECT_TRUE(lower.actor->Animations.empty());
    FramedActor glued(300);
    addQ3Animations(*glued.actor, bytes("5 3 0 10 //BOTH_WAVE//\n"), "BOTH");
    ASSERT_EQ(glued.actor->Animations.size(), 1u);
    EXPECT_EQ(glued.actor->Animations[0].Name, "BOTH_WAVE");
}

TEST(ActorQ3Config, FramesStayInsideTheActorsAndHugeNumbersAreSkipped) {
    FramedActor a(20);
    addQ3Animations(*a.actor, bytes("15 30 0 10 // BOTH_LONG\n99999999999999 1 0 1 // BOTH_HUGE\n"), "BOTH");
    ASSERT_EQ(a.actor->Animations.size(), 1u);
    EXPECT_EQ(a.actor->Animations[0].StartFrame(), 15);
    EXPECT_EQ(a.actor->Animations[0].EndFrame(), 19);
    // Existing animations stay; new ones follow in file order.
    addQ3Animations(*a.actor, bytes("1 2 0 10 // BOTH_A\n3 2 0 10 // BOTH_B\n"), "BOTH");
    ASSERT_EQ(a.actor->Animations.size(), 3u);
    EXPECT_EQ(a.actor->Animations[2].Name, "BOTH_B");
    EXPECT_THROW(loadQ3Animations(*a.actor, "/nonexistent/animation.cfg", "BOTH"), EngineError);
}

tvtest::TagFrame tag(float x, float y, float z) { return {{x, y, z}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

TEST(ActorTagList, TagsReadFrameByFrame) {
    TMD3TagList list;
    list.LoadFromBytes(tvtest::md3Tags({"tag_torso", "tag_weapon"},
                                       {tag(1, 2, 3), tag(4, 5, 6), tag(7, 8, 9), {{10, 11, 12}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}}),
                       "tags.md3");
    EXPECT_EQ(list.FrameCount(), 2);
    EXPECT_EQ(list.TagCount(), 2);
    const TMatrix m = list.GetTagMatrix("  TAG_Weapon ", 1);
    EXPECT_EQ(m[3].x, 10.0f);
    EXPECT_EQ(m[3].w, 1.0f);
    EXPECT_EQ(m[0].y, 1.0f);
    EXPECT_EQ(m[1].x, -1.0f);
    EXPECT_EQ(m[0].w, 0.0f);
    EXPECT_EQ(list.GetTagMatrix("tag_head", 0), TMatrix::identity());
    EXPECT_EQ(list.GetTagMatrix("tag_torso", 7)[3].x, 7.0f) << "frames past the list use its last";
    EXPECT_EQ(TMD3TagList().GetTagMatrix("tag_torso", 0), TMatrix::identity());
}

TEST(ActorTagList, BadFilesFailClearly) {
    auto message = [](const std::vector<uint8_t>& b) {
        try {
            TMD3TagList().LoadFromBytes(b, "bad.md3");
        } catch (const EngineError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(message(tvtest::md3Tags({"t"}, {tag(0, 0, 0)}, 15, "IDP2")), "Incorrect MD3 file ID");
    EXPECT_EQ(message(tvtest::md3Tags({"t"}, {tag(0, 0, 0)}, 16)), "Incorrect MD3 version number");
    EXPECT_EQ(message({}), "Incorrect MD3 file ID");
    std::vector<uint8_t> cut = tvtest::md3Tags({"t"}, {tag(0, 0, 0), tag(1, 1, 1)});
    cut.resize(cut.size() - 10);
    EXPECT_NE(message(cut).find("bad.md3"), std::string::npos);
    std::vector<uint8_t> lying = tvtest::md3Tags({"t"}, {tag(0, 0, 0)});
    const int32_t many = 0x7fffffff;
    std::memcpy(lying.data() + 76, &many, 4);
    EXPECT_NE(message(lying), "");
}

TEST(ActorTagList, TagsFollowTheActorBetweenFrames) {
    FramedActor a(3);
    a.actor->AnimationMode = TActorAnimationMode::aamLoop;
    TMD3TagList list;
    list.LoadFromBytes(tvtest::md3Tags({"tag_weapon"}, {tag(0, 0, 0), tag(2, 4, 0), tag(8, 0, 0)}), "t.md3");
    a.actor->SetCurrentFrame(1);
    EXPECT_EQ(interpolatedTagMatrix(*a.actor, list, "tag_weapon")[3].x, 2.0f);
    a.actor->SetCurrentFrameDelta(0.25f);
    const TMatrix m = interpolatedTagMatrix(*a.actor, list, "tag_weapon");
    EXPECT_FLOAT_EQ(m[3].x, 2 + 6 * 0.25f);
    EXPECT_FLOAT_EQ(m[3].y, 4 - 4 * 0.25f);
    // From the last frame a loop goes on to the first.
    a.actor->SetCurrentFrame(2);
    a.actor->SetCurrentFrameDelta(0.5f);
    EXPECT_FLOAT_EQ(interpolatedTagMatrix(*a.actor, list, "tag_weapon")[3].x, 4.0f);
}

}  // namespace

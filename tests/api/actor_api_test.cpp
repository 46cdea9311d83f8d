// Actors through the C functions, as a host calls them: loading, frames and
// time steps, animations, bones, blenders, tags and Quake 3 animation sets,
// and the frames drawn (run under a display, e.g. xvfb-run).
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/actor_fixtures.h"
#include "tests/support/host_window.h"
#include "torvane.h"

namespace {

namespace fs = std::filesystem;
using Rgb = std::array<int, 3>;

constexpr int W = 160, H = 120;
constexpr Rgb kBackground{0, 0, 255};
const fs::path kModels = "/usr/share/assimp/models";

std::vector<tvtest::SquareFrame> squareFrames(int n) {
    std::vector<tvtest::SquareFrame> f;
    for (int i = 0; i < n; ++i) f.push_back({"walk" + std::to_string(i + 1), float(i), 0, 1});
    return f;
}

// The engine, a folder for fixtures, and (when there is a display) a viewer
// looking down -z at the z = 0 plane from 10 units away, unlit.
class ActorApi : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("torvane_actor_api_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        ASSERT_EQ(EngineCreate(), 1.0);
    }
    void TearDown() override {
        EngineDestroy();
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
    double squares(int frames, double parent = 0) {
        const std::string f = write("sq" + std::to_string(frames) + ".md2", tvtest::md2Square(squareFrames(frames)));
        const double a = ActorCreate(f.c_str(), 0, parent);
        EXPECT_NE(a, 0.0) << EngineGetLastError();
        return a;
    }
    static std::string lastError() { return EngineGetLastError(); }

    fs::path dir;
};

class ActorRender : public ActorApi {
protected:
    void SetUp() override {
        if (!host.ok()) GTEST_SKIP() << "no X display";
        ActorApi::SetUp();
        viewer = ViewerCreate(0, 0, W, H, host.handle());
        ASSERT_NE(viewer, 0.0) << EngineGetLastError();
        const double camera = CameraCreate(0);
        ASSERT_EQ(ObjectSetPosition(camera, 0, 0, 10), 1.0);
        ASSERT_EQ(ViewerSetCamera(viewer, camera), 1.0);
        ASSERT_EQ(ViewerSetBackgroundColor(viewer, 16711680), 1.0);  // blue
        ASSERT_EQ(ViewerSetLighting(viewer, 0), 1.0);
    }
    bool render() {
        EXPECT_EQ(ViewerRender(viewer), 1.0) << EngineGetLastError();
        return ViewerGetPixelDepth(viewer, 0, 1) != 0;
    }
    Rgb seen(float x, float y) {
        const int px = int(std::lround(ViewerWorldToScreen(viewer, x, y, 0, 0)));
        const int py = H - int(std::lround(ViewerWorldToScreen(viewer, x, y, 0, 1)));
        auto c = static_cast<uint32_t>(ViewerGetPixelColor(viewer, px, py));
        return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)};
    }
    bool covered(float x, float y) { return seen(x, y) != kBackground; }
    // Which pixels of the frame are not background.
    std::vector<bool> silhouette() {
        std::vector<bool> s;
        for (int y = 1; y <= H; y += 2)
            for (int x = 0; x < W; x += 2) s.push_back(static_cast<uint32_t>(ViewerGetPixelColor(viewer, x, y)) != 0xFF0000u);
        return s;
    }

    tv::test::HostWindow host{W, H};
    double viewer = 0;
};

#define REQUIRE_DRAWING() \
    if (!render()) GTEST_SKIP() << "no OpenGL for the viewer"

TEST_F(ActorApi, NewActorLoopsItsFramesAsUpdateSteps) {
    const double a = squares(40);
    EXPECT_EQ(ActorGetFrameCount(a), 40.0);
    EXPECT_EQ(ActorGetCurrentFrame(a), 0.0);
    EXPECT_EQ(ActorGetBoneCount(a), 1.0);
    EXPECT_EQ(ActorMeshObjectsCount(a), 1.0);
    EXPECT_EQ(ActorFaceGroupsCount(a, 0), 1.0);
    const double expected[] = {0, 0, 1, 1, 2};
    for (double e : expected) {
        ASSERT_EQ(Update(0.05), 1.0);
        EXPECT_EQ(ActorGetCurrentFrame(a), e);
    }
    EXPECT_STREQ(ActorGetCurrentAnimation(a), "walk");
    // Interval 0: no more steps.
    EXPECT_EQ(ActorSetInterval(a, 0), 1.0);
    Update(1);
    EXPECT_EQ(ActorGetCurrentFrame(a), 2.0);
    EXPECT_EQ(ActorSetInterval(a, std::nan("")), 1.0);  // NaN is 0 as an integer
    Update(1);
    EXPECT_EQ(ActorGetCurrentFrame(a), 2.0);
}

TEST_F(ActorApi, RangesModesAndSwitches) {
    std::vector<tvtest::SquareFrame> f = squareFrames(30);
    for (int i = 0; i < 30; ++i) f[size_t(i)].name = (i < 10 ? "idle" : i < 20 ? "run" : "jump") + std::to_string(i % 10 + 1);
    const std::string file = write("three.md2", tvtest::md2Square(f));
    const double a = ActorCreate(file.c_str(), 0, 0);
    ASSERT_NE(a, 0.0) << lastError();
    ASSERT_EQ(ActorSetAnimationRange(a, 10, 20), 1.0);
    EXPECT_EQ(ActorGetCurrentFrame(a), 10.0);
    EXPECT_STREQ(ActorGetCurrentAnimation(a), "run");
    ASSERT_EQ(ActorSetAnimationRange(a, 10, 5), 1.0);
    EXPECT_EQ(ActorGetCurrentFrame(a), 5.0);
    EXPECT_STREQ(ActorGetCurrentAnimation(a), "idle");

    // Play once to the end, then stop; codes that match no mode change nothing.
    ActorSetAnimationRange(a, 0, 29);
    ActorSetAnimationRange(a, 25, 27);
    ASSERT_EQ(ActorSetAnimationMode(a, 1), 1.0);
    EXPECT_EQ(ActorSetAnimationMode(a, 6), 1.0);
    EXPECT_EQ(ActorSetAnimationMode(a, 2.5), 1.0);
    for (int i = 0; i < 5; ++i) Update(0.11);
    EXPECT_EQ(ActorGetCurrentFrame(a), 27.0);
    Update(0.11);
    EXPECT_EQ(ActorGetCurrentFrame(a), 27.0) << "play-once had turned itself to none";

    EXPECT_EQ(ActorSwitchToAnimation(a, 3, 0), 1.0);  // one past the last
    EXPECT_EQ(ActorGetCurrentFrame(a), 27.0);
    EXPECT_EQ(ActorSwitchToAnimation(a, -1, 0), 1.0);
    EXPECT_EQ(ActorSwitchToAnimation(a, std::nan(""), 0), 1.0);  // index 0
    EXPECT_EQ(ActorGetCurrentFrame(a), 0.0);
    EXPECT_EQ(ActorSwitchToAnimationName(a, "RUN", 0), 1.0);
    EXPECT_EQ(ActorGetCurrentFrame(a), 10.0);
    EXPECT_EQ(ActorSwitchToAnimationName(a, "walk", 0), 1.0);
    EXPECT_EQ(ActorGetCurrentFrame(a), 10.0);
    // Smooth: the frame moves only when the fraction passes 1.
    ActorSetAnimationMode(a, 2);
    EXPECT_EQ(ActorSwitchToAnimationName(a, "jump", 1), 1.0);
    EXPECT_EQ(ActorGetCurrentFrame(a), 10.0);
    Update(0.06);
    EXPECT_EQ(ActorGetCurrentFrame(a), 10.0);
    Update(0.06);
    EXPECT_EQ(ActorGetCurrentFrame(a), 20.0);
    EXPECT_STREQ(ActorGetCurrentAnimation(a), "jump");
}

TEST_F(ActorApi, SmdActorsSwitchToTheirSkeletalAnimations) {
    const std::string ref = write("body.smd", tvtest::smdReference());
    const double a = ActorCreate(ref.c_str(), 0, 0);
    ASSERT_NE(a, 0.0) << lastError();
    EXPECT_EQ(ActorGetFrameCount(a), 0.0);
    EXPECT_STREQ(ActorGetCurrentAnimation(a), "") << "its one animation is skeletal, the actor plays morph frames";
    EXPECT_EQ(ActorGetBoneCount(a), 3.0);
    EXPECT_EQ(ActorGetBoneByName(a, "arm"), 1.0);
    EXPECT_EQ(ActorGetBonePosition(a, 1, 3), 1.0);
    EXPECT_STREQ(ActorFaceGroupGetMaterialName(a, 0, 0), "skin.bmp");
    const std::string walk = write("walk.smd", tvtest::smdAnimation({0, 1, 2, 3}));
    ASSERT_EQ(ActorAddObject(a, walk.c_str()), 1.0) << lastError();
    EXPECT_EQ(ActorSwitchToAnimationName(a, (dir / "walk").string().c_str(), 0), 1.0);
    EXPECT_EQ(ActorGetFrameCount(a), 5.0);
    EXPECT_EQ(ActorGetCurrentFrame(a), 1.0);
    Update(0.25);
    EXPECT_EQ(ActorGetCurrentFrame(a), 3.0);
    EXPECT_EQ(ActorMakeSkeletalTranslationStatic(a, 1), 1.0);
    EXPECT_EQ(ActorMakeSkeletalRotationDelta(a, 1), 1.0);
    EXPECT_EQ(ActorAddObject(a, ""), 1.0);
}

TEST_F(ActorApi, BadInputIsAClearErrorOrNothing) {
    const double a = squares(4);
    const double cube = CubeCreate(1, 1, 1, 0);
    const std::string missingModel = (dir / "none.md2").string(), missingTags = (dir / "none.md3").string();
    const std::string missingConfig = (dir / "none.cfg").string(), unknown = write("x.zzz", "x");
    const std::string wrongId = write("bad.md3", "IDP2xxxx"), oldTags = write("old.md3", tvtest::md3Tags({"t"}, {}, 14));
    const double blender = AnimationBlenderCreate();
    struct Case {
        const char* what;
        std::function<double()> call;
        const char* messagePart;
    } cases[] = {
        {"no handle", [&] { return ActorGetFrameCount(0); }, "handle 0"},
        {"not an actor", [&] { return ActorGetCurrentFrame(cube); }, "not an actor"},
        {"mesh index", [&] { return ActorFaceGroupsCount(a, 1); }, "mesh object index 1"},
        {"face group index", [&] { return ActorFaceGroupSetMaterial(a, 0, 5, "x"); }, "face group index 5"},
        {"bone id", [&] { return ActorGetBonePosition(a, 0, 0); }, "bone"},
        {"bone name", [&] { return ActorGetBoneByName(a, "spine"); }, "spine"},
        {"bone export", [&] { return ActorBoneExportMatrix(a, 3, cube); }, "bone"},
        {"edit index", [&] { return ActorMakeSkeletalTranslationStatic(a, 9); }, "List index out of bounds (9)"},
        {"edit index", [&] { return ActorMakeSkeletalRotationDelta(a, -1); }, "List index out of bounds (-1)"},
        {"missing file", [&] { return ActorAddObject(a, missingModel.c_str()); }, "none.md2"},
        {"unknown extension", [&] { return ActorAddObject(a, unknown.c_str()); }, "zzz"},
        {"copy of a cube", [&] { return ActorCopy(cube, 0); }, "not an actor"},
        {"blender on a cube", [&] { return AnimationBlenderSetActor(blender, cube); }, "not an actor"},
        {"tag list file", [&] { return TagListCreate(missingTags.c_str()); }, "none.md3"},
        {"tag list kind", [&] { return TagExportMatrix(a, cube, "t", cube); }, "not a tag list"},
        {"tag list id", [&] { return TagListCreate(wrongId.c_str()); }, "Incorrect MD3 file ID"},
        {"tag list version", [&] { return TagListCreate(oldTags.c_str()); }, "Incorrect MD3 version number"},
        {"config file", [&] { return ActorLoadQ3Animations(a, missingConfig.c_str(), "BOTH"); }, "Cannot open file"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), 0.0) << c.what;
        EXPECT_NE(std::string(EngineGetLastError()).find(c.messagePart), std::string::npos)
            << c.what << ": " << EngineGetLastError();
    }
    const std::string walk = write("walk.smd", tvtest::smdAnimation({0, 1}));
    // Created from an animation file, an actor holds the skeleton alone.
    const double bones = ActorCreate(walk.c_str(), 0, 0);
    ASSERT_NE(bones, 0.0) << lastError();
    EXPECT_EQ(ActorMeshObjectsCount(bones), 0.0);
    EXPECT_EQ(ActorGetBoneCount(bones), 3.0);
    const double empty = ActorCreate("", 0, 0);
    ASSERT_NE(empty, 0.0);
    EXPECT_EQ(ActorAddObject(empty, walk.c_str()), 0.0);
    EXPECT_STREQ(EngineGetLastError(), "SMD is an animation, load model SMD first.");
    EXPECT_STREQ(ActorGetCurrentAnimation(0), "");
    EXPECT_STREQ(ActorFaceGroupGetMaterialName(a, 2, 0), "");
    // Nothing above changed the actor.
    EXPECT_EQ(ActorGetFrameCount(a), 4.0);
    EXPECT_EQ(ActorGetCurrentFrame(a), 0.0);
    EXPECT_EQ(ActorSynchronize(a, 0), 1.0);
    EXPECT_EQ(ActorGetBonePosition(empty, 0, 0), 0.0);
}

TEST_F(ActorApi, CopiesAndSynchronising) {
    const double a = squares(12);
    ActorSetInterval(a, 50);
    ActorSetAnimationRange(a, 2, 9);
    const double copy = ActorCopy(a, 0);
    ASSERT_NE(copy, 0.0) << lastError();
    EXPECT_EQ(ActorGetFrameCount(copy), 12.0);
    EXPECT_EQ(ActorGetCurrentFrame(copy), 2.0);
    // The copy plays at 100 ms a frame, the source at 50.
    Update(0.101);
    EXPECT_EQ(ActorGetCurrentFrame(copy), 3.0);
    EXPECT_EQ(ActorGetCurrentFrame(a), 4.0);
    EXPECT_EQ(ActorSynchronize(copy, a), 1.0);
    EXPECT_EQ(ActorGetCurrentFrame(copy), 4.0);
    // Its face groups are its own.
    ASSERT_EQ(ActorFaceGroupSetMaterial(copy, 0, 0, "gold"), 1.0);
    EXPECT_STREQ(ActorFaceGroupGetMaterialName(copy, 0, 0), "gold");
    EXPECT_STREQ(ActorFaceGroupGetMaterialName(a, 0, 0), "");
}

TEST_F(ActorApi, BlendersTagsAndQuakeAnimationSets) {
    const double a = squares(200);
    const std::string cfg = write("animation.cfg",
                                  "sex m\n0 30 0 25 // BOTH_DEATH1\n90 40 0 20 // TORSO_GESTURE\n"
                                  "153 8 8 20 // LEGS_WALKCR\n173 12 12 20 // LEGS_RUN\n");
    ASSERT_EQ(ActorLoadQ3Animations(a, cfg.c_str(), "LEGS"), 1.0) << lastError();
    ASSERT_EQ(ActorSwitchToAnimationName(a, "legs_run", 0), 1.0);
    EXPECT_EQ(ActorGetCurrentFrame(a), 110.0);
    Update(1.35);  // 13 frames on: round the 12-frame run and one more
    EXPECT_EQ(ActorGetCurrentFrame(a), 111.0);

    const double b = AnimationBlenderCreate();
    ASSERT_NE(b, 0.0);
    EXPECT_EQ(AnimationBlenderSetActor(b, a), 1.0);
    EXPECT_EQ(AnimationBlenderSetAnimation(b, "LEGS_RUN"), 1.0);
    EXPECT_EQ(AnimationBlenderSetRatio(b, 1.5), 1.0);
    EXPECT_EQ(AnimationBlenderSetRatio(b, std::nan("")), 1.0);
    EXPECT_EQ(AnimationBlenderSetActor(b, 0), 1.0);

    tvtest::TagFrame frames[2] = {{{1, 2, 3}, {{0, 2, 0}, {-1, 0, 0}, {0, 0, 1}}}, {{3, 2, 3}, {{0, 2, 0}, {-1, 0, 0}, {0, 0, 1}}}};
    std::vector<tvtest::TagFrame> tags;
    for (int f = 0; f < 200; ++f) tags.push_back(frames[f % 2]);
    const double list = TagListCreate(write("upper.md3", tvtest::md3Tags({"tag_weapon"}, tags)).c_str());
    ASSERT_NE(list, 0.0) << lastError();
    const double empty = TagListCreate("");
    ASSERT_NE(empty, 0.0) << lastError();
    const double held = DummycubeCreate(a);
    EXPECT_EQ(TagExportMatrix(a, list, " TAG_WEAPON ", held), 1.0);
    EXPECT_EQ(TagExportMatrix(a, empty, "tag_weapon", held), 1.0);
    // The tag list outlives the engine.
    EngineDestroy();
    EngineCreate();
    const double other = squares(3);
    const double cube = DummycubeCreate(0);
    EXPECT_EQ(TagExportMatrix(other, list, "tag_weapon", cube), 1.0) << lastError();
}

TEST_F(ActorRender, TwoTimesDrawTwoSilhouettesAndTheBlendLiesBetween) {
    std::vector<tvtest::SquareFrame> f = {{"move1", -2, -0.5f, 1}, {"move2", 1, -0.5f, 1}};
    const double a = ActorCreate(write("move.md2", tvtest::md2Square(f)).c_str(), 0, 0);
    ASSERT_NE(a, 0.0) << lastError();
    REQUIRE_DRAWING();
    EXPECT_TRUE(covered(-1.5f, 0));
    EXPECT_FALSE(covered(1.5f, 0));
    EXPECT_FALSE(covered(0, 0));
    const std::vector<bool> first = silhouette();
    // Halfway to frame 1 the square stands between the two key frames.
    Update(0.05);
    render();
    EXPECT_TRUE(covered(0, 0));
    EXPECT_FALSE(covered(-1.8f, 0));
    EXPECT_FALSE(covered(1.8f, 0));
    // Unblended, the same moment shows frame 0.
    ActorSetFrameInterpolation(a, 0);
    render();
    EXPECT_TRUE(covered(-1.5f, 0));
    EXPECT_FALSE(covered(0, 0));
    ActorSetFrameInterpolation(a, 1);
    Update(0.051);
    render();
    EXPECT_EQ(ActorGetCurrentFrame(a), 1.0);
    EXPECT_TRUE(covered(1.5f, 0));
    EXPECT_FALSE(covered(-1.5f, 0));
    EXPECT_NE(silhouette(), first);
    EXPECT_EQ(ViewerGetPickedObject(viewer, int(std::lround(ViewerWorldToScreen(viewer, 1.5f, 0, 0, 0))), H / 2), a);
}

TEST_F(ActorRender, SkinnedMeshFollowsItsBonesAndObjectsFollowBones) {
    const double a = ActorCreate(write("body.smd", tvtest::smdReference()).c_str(), 0, 0);
    ASSERT_NE(a, 0.0) << lastError();
    ASSERT_EQ(ActorAddObject(a, write("walk.smd", tvtest::smdAnimation({0, 3})).c_str()), 1.0) << lastError();
    REQUIRE_DRAWING();
    EXPECT_TRUE(covered(-1.5f, 0)) << "the bind pose before any skeletal animation";
    ActorSwitchToAnimation(a, 1, 0);
    ActorSetFrameInterpolation(a, 0);
    Update(0.101);
    render();
    EXPECT_EQ(ActorGetCurrentFrame(a), 2.0);
    EXPECT_TRUE(covered(1.5f, 0));
    EXPECT_FALSE(covered(-1.5f, 0));
    EXPECT_FLOAT_EQ(float(ActorGetBonePosition(a, 1, 0)), 3.0f);
    // A cube on the arm bone, a child of the actor, draws where the bone is.
    const double cube = CubeCreate(0.4f, 0.4f, 0.4f, a);
    ASSERT_EQ(ActorBoneExportMatrix(a, 1, cube), 1.0);
    ASSERT_EQ(ObjectSetPosition(a, 0, 1.5, 0), 1.0);
    render();
    EXPECT_TRUE(covered(3, 1.5f));
    EXPECT_TRUE(covered(1.5f, 1.5f));
    EXPECT_FALSE(covered(1.5f, 0.3f));
}

TEST_F(ActorRender, SkeletonOverlayDrawsOverTheMesh) {
    const double a = ActorCreate(write("body.smd", tvtest::smdReference()).c_str(), 0, 0);
    ActorAddObject(a, write("walk.smd", tvtest::smdAnimation({-1.5f, -1.5f})).c_str());
    ActorSwitchToAnimation(a, 1, 0);
    REQUIRE_DRAWING();
    const Rgb plain = seen(-1.5f + 0.1f, 0);
    ASSERT_EQ(ActorShowSkeleton(a, 1), 1.0);
    render();
    EXPECT_EQ(seen(-1.5f, 0), (Rgb{255, 255, 255})) << "the arm bone's point";
    EXPECT_EQ(seen(-1.5f + 0.5f, 0.3f), plain);
}

TEST_F(ActorRender, RealModelAnimatesOnScreen) {
    if (!fs::is_directory(kModels)) GTEST_SKIP() << "assimp-testmodels is not installed";
    const double a = ActorCreate((kModels / "MD2/sydney.md2").string().c_str(), 0, 0);
    ASSERT_NE(a, 0.0) << lastError();
    ObjectSetScale(a, 0.09f, 0.09f, 0.09f);
    ASSERT_EQ(ActorSwitchToAnimationName(a, "run0", 0), 1.0);
    REQUIRE_DRAWING();
    const std::vector<bool> first = silhouette();
    EXPECT_GT(std::count(first.begin(), first.end(), true), 30);
    Update(0.2);
    render();
    EXPECT_NE(silhouette(), first);
}

}  // namespace

namespace {

TEST_F(ActorRender, ObjectsOnTagsFollowTheActorsFrames) {
    // The actor's own square stays out of the way, low in the frame.
    const double a = ActorCreate(
        write("low.md2", tvtest::md2Square({{"low1", -3, -3, 0.5f}, {"low2", -3, -3, 0.5f}})).c_str(), 0, 0);
    ASSERT_NE(a, 0.0) << lastError();
    std::vector<tvtest::TagFrame> tags = {{{1.5f, 1.5f, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
                                          {{-1.5f, 1.5f, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
    const double list = TagListCreate(write("tags.md3", tvtest::md3Tags({"tag_weapon"}, tags)).c_str());
    ASSERT_NE(list, 0.0) << lastError();
    const double cube = CubeCreate(0.4f, 0.4f, 0.4f, a);
    ASSERT_EQ(TagExportMatrix(a, list, "Tag_Weapon", cube), 1.0);
    REQUIRE_DRAWING();
    EXPECT_TRUE(covered(1.5f, 1.5f));
    EXPECT_FALSE(covered(-1.5f, 1.5f));
    // Half a frame on, the tag lies halfway.
    Update(0.05);
    TagExportMatrix(a, list, "tag_weapon", cube);
    render();
    EXPECT_TRUE(covered(0, 1.5f));
    EXPECT_FALSE(covered(1.5f, 1.5f));
    // A name the list does not hold puts the object at the actor's origin.
    TagExportMatrix(a, list, "tag_head", cube);
    render();
    EXPECT_TRUE(covered(0, 0));
    EXPECT_FALSE(covered(0, 1.5f));
}

}  // namespace

namespace {

TEST_F(ActorApi, CopiesUnderTheirSourceOrItsChildrenEnd) {
    const double a = squares(3);
    const double child = squares(2, a);
    const double inside = ActorCopy(a, a);
    ASSERT_NE(inside, 0.0) << lastError();
    EXPECT_EQ(ActorGetFrameCount(inside), 3.0);
    const double deeper = ActorCopy(a, child);
    ASSERT_NE(deeper, 0.0) << lastError();
    EXPECT_EQ(ActorGetFrameCount(deeper), 3.0);
}

}  // namespace

namespace {

// Every actor export with numbers a host may get wrong: each call either
// works or fails with a message, and the actors stay usable.
TEST_F(ActorApi, OddNumbersNeverBreakAnActor) {
    const double morph = squares(6);
    const double skinned = ActorCreate(write("body.smd", tvtest::smdReference()).c_str(), 0, 0);
    ASSERT_EQ(ActorAddObject(skinned, write("walk.smd", tvtest::smdAnimation({0, 1, 2})).c_str()), 1.0) << lastError();
    const double cube = CubeCreate(1, 1, 1, 0);
    const double blender = AnimationBlenderCreate();
    const double tags = TagListCreate(write("t.md3", tvtest::md3Tags({"t"}, {{{1, 2, 3}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}})).c_str());
    const double odd[] = {std::nan(""), -1e300, 1e300, -1, 0, 1, 2.5, 4294967296.0 + 3, -2147483648.0, 1e-300};
    for (double actor : {morph, skinned}) {
        for (double x : odd) {
            for (double y : odd) {
                ActorSetAnimationRange(actor, x, y);
                ActorSwitchToAnimation(actor, x, y);
                ActorGetBoneRotation(actor, x, y);
                ActorGetBonePosition(actor, x, y);
                ActorFaceGroupGetMaterialName(actor, x, y);
                ActorFaceGroupSetMaterial(actor, x, y, "m");
            }
            ActorSetInterval(actor, x);
            ActorSetAnimationMode(actor, x);
            ActorSetFrameInterpolation(actor, x);
            ActorBoneExportMatrix(actor, x, cube);
            ActorMakeSkeletalTranslationStatic(actor, x);
            ActorMakeSkeletalRotationDelta(actor, x);
            ActorShowSkeleton(actor, x);
            ActorFaceGroupsCount(actor, x);
            ActorSynchronize(actor, x);
            ActorCopy(actor, x);
            AnimationBlenderSetActor(blender, actor);
            AnimationBlenderSetRatio(blender, x);
            AnimationBlenderSetAnimation(blender, (dir / "walk").string().c_str());
            TagExportMatrix(actor, tags, "t", cube);
            ActorSetAnimationMode(actor, 2);
            ActorSetInterval(actor, 100);
            Update(x);
            Update(0.05);
        }
        EXPECT_GE(ActorGetCurrentFrame(actor), 0.0);
        EXPECT_LT(ActorGetCurrentFrame(actor), std::max(1.0, ActorGetFrameCount(actor)));
    }
    // Still well. Negative steps took the fraction back; a frame set anew
    // starts it at 0 again, and the actor plays on.
    ActorSetAnimationMode(morph, 2);
    ActorSetInterval(morph, 100);
    ActorSetAnimationRange(morph, 5, 5);
    ActorSetAnimationRange(morph, 0, 0);
    ActorSetAnimationRange(morph, 0, 5);
    EXPECT_EQ(ActorGetCurrentFrame(morph), 0.0);
    Update(0.15);
    EXPECT_EQ(ActorGetCurrentFrame(morph), 1.0);
}

}  // namespace

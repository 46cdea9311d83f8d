// MilkShape 3D models from a fixture generated here: groups, materials,
// joints with parents by name, keyframes relative to the rest pose, and the
// optional tail with extra bone weights.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "readers_a_test_util.h"

using namespace readers_a;

namespace {

constexpr float kHalfPi = 1.57079632679f;

struct Ms3dLayout {
    uint16_t thirdCorner = 2;
    uint16_t groupTriangle = 0;
    int8_t groupMaterial = 0;
    int8_t vertexBone1 = 1;
    int32_t totalFrames = 3;
    std::string childParent = "root";
    bool tail = true;
};

std::vector<uint8_t> makeMs3d(const Ms3dLayout& s) {
    Bytes b;
    b.raw("MS3D000000").le<int32_t>(4);
    b.le<uint16_t>(3);
    const int8_t bones[3] = {0, s.vertexBone1, -1};
    for (int v = 0; v < 3; ++v)
        b.le<uint8_t>(0).le<float>(float(v == 1)).le<float>(float(v == 2)).le<float>(0).le<int8_t>(bones[v]).le<uint8_t>(1);
    b.le<uint16_t>(1);
    b.le<uint16_t>(0).le<uint16_t>(0).le<uint16_t>(1).le<uint16_t>(s.thirdCorner);
    for (int k = 0; k < 3; ++k) b.le<float>(0).le<float>(0).le<float>(1);
    b.le<float>(0).le<float>(1).le<float>(0);        // s
    b.le<float>(0).le<float>(0).le<float>(0.25f);    // t, from the top
    b.le<uint8_t>(1).le<uint8_t>(0);
    b.le<uint16_t>(1).le<uint8_t>(0).fixed("body", 32).le<uint16_t>(1).le<uint16_t>(s.groupTriangle).le<int8_t>(s.groupMaterial);
    b.le<uint16_t>(1).fixed("skin", 32);
    for (float c : {0.1f, 0.1f, 0.1f, 1.f, 0.5f, 0.6f, 0.7f, 1.f, 1.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f, 1.f}) b.le<float>(c);
    b.le<float>(32).le<float>(0.5f).le<int8_t>(0).fixed(".\\skin.bmp", 128).fixed("", 128);
    b.le<float>(10).le<float>(0).le<int32_t>(s.totalFrames);
    b.le<uint16_t>(2);
    // root: rest at (1,0,0); moves up 2 along Y and turns a quarter about Z
    // between t = 0.1 and t = 0.3.
    b.le<uint8_t>(0).fixed("root", 32).fixed("", 32);
    b.le<float>(0).le<float>(0).le<float>(0).le<float>(1).le<float>(0).le<float>(0);
    b.le<uint16_t>(2).le<uint16_t>(2);
    b.le<float>(0.1f).le<float>(0).le<float>(0).le<float>(0);
    b.le<float>(0.3f).le<float>(0).le<float>(0).le<float>(kHalfPi);
    b.le<float>(0.3f).le<float>(0).le<float>(2).le<float>(0);  // written out of time order
    b.le<float>(0.1f).le<float>(0).le<float>(0).le<float>(0);
    // child: rest turned a quarter about Z at (0,1,0); one key of each kind.
    b.le<uint8_t>(0).fixed("child", 32).fixed(s.childParent, 32);
    b.le<float>(0).le<float>(0).le<float>(kHalfPi).le<float>(0).le<float>(1).le<float>(0);
    b.le<uint16_t>(1).le<uint16_t>(1);
    b.le<float>(0.1f).le<float>(kHalfPi).le<float>(0).le<float>(0);
    b.le<float>(0.1f).le<float>(1).le<float>(0).le<float>(0);
    if (s.tail) {
        b.le<int32_t>(1).le<int32_t>(0).le<int32_t>(0).le<int32_t>(0);
        b.le<int32_t>(1).le<int32_t>(5).raw("hello");  // model comment, no zero
        b.le<int32_t>(2);  // extra weights, percentages
        for (int v = 0; v < 3; ++v) b.le<int8_t>(v == 0 ? 1 : -1).le<int8_t>(-1).le<int8_t>(-1).le<uint8_t>(v == 0 ? 60 : 0).le<uint8_t>(v == 0 ? 40 : 0).le<uint8_t>(0).le<uint32_t>(0);
    }
    return b.b;
}

void expectNear(const tv::TAffineVector& a, const tv::TAffineVector& b) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-4) << "component " << k;
}

TEST(ReadersAMs3d, GeometryMaterialsAndWeights) {
    tv::TMeshModel m = load(makeMs3d({}), "man.ms3d");
    ASSERT_EQ(m.MeshObjects.size(), 1u);
    const tv::TMeshObject& o = m.MeshObjects[0];
    EXPECT_EQ(o.Name, "body");
    EXPECT_EQ(o.TriangleCount(), 1);
    EXPECT_EQ(o.FaceGroups[0].MaterialName, "skin");
    EXPECT_FLOAT_EQ(o.TexCoords[2].y, 0.75f);  // stored from the top edge
    ASSERT_EQ(m.Materials.size(), 1u);
    EXPECT_EQ(m.Materials[0].TextureFile, ".\\skin.bmp");
    EXPECT_EQ(m.Materials[0].Diffuse, (tv::TColorVector{0.5f, 0.6f, 0.7f, 0.5f}));
    EXPECT_FLOAT_EQ(m.Materials[0].Shininess, 32);
    ASSERT_EQ(o.BoneWeights.size(), 3u);
    // The extra table splits vertex 0 between its own bone and bone 1.
    ASSERT_EQ(o.BoneWeights[0].size(), 2u);
    EXPECT_EQ(o.BoneWeights[0][0].BoneID, 0);
    EXPECT_FLOAT_EQ(o.BoneWeights[0][0].Weight, 0.6f);
    EXPECT_EQ(o.BoneWeights[0][1].BoneID, 1);
    EXPECT_FLOAT_EQ(o.BoneWeights[0][1].Weight, 0.4f);
    ASSERT_EQ(o.BoneWeights[1].size(), 1u);  // all-zero extra weights: wholly its own bone
    EXPECT_EQ(o.BoneWeights[1][0].BoneID, 1);
    EXPECT_TRUE(o.BoneWeights[2].empty());   // no bone
}

TEST(ReadersAMs3d, JointsAndKeyframesRelativeToTheRestPose) {
    tv::TMeshModel m = load(makeMs3d({}), "man.ms3d");
    const tv::TSkeleton& sk = m.Skeleton;
    ASSERT_EQ(sk.Bones.size(), 2u);
    EXPECT_EQ(sk.Bones[0].ParentIndex, -1);
    EXPECT_EQ(sk.Bones[1].Name, "child");
    EXPECT_EQ(sk.Bones[1].ParentIndex, 0);
    ASSERT_EQ(sk.BindPose.Position.size(), 2u);
    expectNear(sk.BindPose.Position[0], {1, 0, 0});
    expectNear(sk.BindPose.Rotation[1], {0, 0, kHalfPi});

    ASSERT_EQ(sk.Frames.size(), 3u);
    // Frame n is time n/fps counted from 1: keys at 0.1 s and 0.3 s are
    // frames 0 and 2, frame 1 lies halfway.
    expectNear(sk.Frames[0].Position[0], {1, 0, 0});
    expectNear(sk.Frames[1].Position[0], {1, 1, 0});
    expectNear(sk.Frames[1].Rotation[0], {0, 0, kHalfPi / 2});
    expectNear(sk.Frames[2].Position[0], {1, 2, 0});
    expectNear(sk.Frames[2].Rotation[0], {0, 0, kHalfPi});
    // The child's key moves it along its rest X axis, which points along +Y,
    // and turns it about X after its rest turn about Z.
    for (const tv::TSkeletonFrame& f : sk.Frames) {
        expectNear(f.Position[1], {0, 2, 0});
        expectNear(f.Rotation[1], {kHalfPi, 0, kHalfPi});
    }
}

TEST(ReadersAMs3d, OldFilesWithoutTailStillLoad) {
    Ms3dLayout s;
    s.tail = false;
    tv::TMeshModel m = load(makeMs3d(s), "old.ms3d");
    ASSERT_EQ(m.MeshObjects.size(), 1u);
    ASSERT_EQ(m.MeshObjects[0].BoneWeights.size(), 3u);
    ASSERT_EQ(m.MeshObjects[0].BoneWeights[0].size(), 1u);
    EXPECT_FLOAT_EQ(m.MeshObjects[0].BoneWeights[0][0].Weight, 1.0f);
}

TEST(ReadersAMs3d, MalformedFilesFailWithAMessage) {
    struct Case {
        const char* what;
        std::function<void(Ms3dLayout&)> edit;
        const char* expect;
    };
    const Case cases[] = {
        {"vertex past the list", [](Ms3dLayout& s) { s.thirdCorner = 3; }, "names vertex 3 of 3"},
        {"triangle past the list", [](Ms3dLayout& s) { s.groupTriangle = 1; }, "names triangle 1 of 1"},
        {"material past the list", [](Ms3dLayout& s) { s.groupMaterial = 4; }, "names material 4 of 1"},
        {"bone past the joints", [](Ms3dLayout& s) { s.vertexBone1 = 7; }, "names joint 7 of 2"},
        {"parent that does not exist", [](Ms3dLayout& s) { s.childParent = "nobody"; }, "\"nobody\" that does not exist"},
        {"own parent", [](Ms3dLayout& s) { s.childParent = "child"; }, "its own parent"},
        {"billions of frames", [](Ms3dLayout& s) { s.totalFrames = 2000000000; }, "more than a model can animate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ms3dLayout s;
        c.edit(s);
        const std::string err = loadError(makeMs3d(s), "bad.ms3d");
        EXPECT_NE(err.find("bad.ms3d"), std::string::npos) << err;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
    std::vector<uint8_t> cut = makeMs3d({});
    cut.resize(300);
    EXPECT_NE(loadError(cut, "cut.ms3d").find("remain"), std::string::npos);
    EXPECT_NE(loadError(std::vector<uint8_t>(20, 0), "z.ms3d").find("MS3D000000"), std::string::npos);
}

}  // namespace

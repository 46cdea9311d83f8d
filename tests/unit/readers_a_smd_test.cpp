// StudioModel text files: reference files (bones, bind pose, weighted
// triangles) and animation files (frames only), in the variants real
// exporters write them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readers_a_test_util.h"

using namespace readers_a;

namespace {

std::vector<uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

const char* kReference =
    "version 1\r\n"
    "// exported by hand\r\n"
    "nodes\r\n"
    "  0 \"root bone\" -1\r\n"
    "  5 \"arm\" 0\r\n"
    "  2 \"hand\" 5\r\n"
    "end\r\n"
    "skeleton\r\n"
    "time 0\r\n"
    "  0 0 0 0 0 0 0\r\n"
    "  5 1 0 0 0 0 1.5708\r\n"
    "  2 0 2 0 0 0 0\r\n"
    "end\r\n"
    "triangles\r\n"
    "skin.bmp\r\n"
    "0 0 0 0  0 0 1  0 0\r\n"
    "0 1 0 0  0 0 1  1 0\r\n"
    "5 1 1 0  0 0 1  1 1 2 5 3 2 1\r\n"
    "skin.bmp\r\n"
    "0 0 0 0  0 0 1  0 0\r\n"
    "0 1 1 0  0 0 1  1 1\r\n"
    "2\t0 1 0\t0 0 1\t0 1 // trailing comment\r\n"
    "metal.bmp\r\n"
    "0 0 0 5  0 0 1  0 0\r\n"
    "0 1 0 5  0 0 1  1 0\r\n"
    "0 1 1 5  0 0 1  1 1\r\n"
    "end\r\n";

TEST(ReadersASmd, ReferenceFileGivesBonesPoseAndWeightedTriangles) {
    tv::TMeshModel m = load(text(kReference), "model.smd");
    ASSERT_EQ(m.Skeleton.Bones.size(), 3u);
    EXPECT_EQ(m.Skeleton.Bones[0].Name, "root bone");
    EXPECT_EQ(m.Skeleton.Bones[1].BoneID, 5);
    EXPECT_EQ(m.Skeleton.Bones[1].ParentIndex, 0);
    EXPECT_EQ(m.Skeleton.Bones[2].ParentIndex, 1);  // by id 5, which is the second bone
    ASSERT_EQ(m.Skeleton.Frames.size(), 1u);
    // Poses are indexed by bone id, which need not be dense.
    const tv::TSkeletonFrame& f = m.Skeleton.Frames[0];
    ASSERT_GE(f.Position.size(), 6u);
    EXPECT_EQ(f.Position[5], (tv::TAffineVector{1, 0, 0}));
    EXPECT_FLOAT_EQ(f.Rotation[5].z, 1.5708f);
    EXPECT_EQ(f.Position[2], (tv::TAffineVector{0, 2, 0}));

    ASSERT_EQ(m.MeshObjects.size(), 1u);
    const tv::TMeshObject& o = m.MeshObjects[0];
    ASSERT_EQ(o.FaceGroups.size(), 2u);
    EXPECT_EQ(o.FaceGroups[0].MaterialName, "skin.bmp");
    EXPECT_EQ(o.FaceGroups[0].TriangleCount(), 2);
    EXPECT_EQ(o.FaceGroups[1].MaterialName, "metal.bmp");
    // Identical vertex lines share a vertex: 3 + 2 new + 3 = 8.
    EXPECT_EQ(o.Vertices.size(), 8u);
    ASSERT_EQ(o.BoneWeights.size(), o.Vertices.size());
    // Links replace the parent bone and are normalised: 3 and 1 -> 0.75, 0.25.
    const auto& w = o.BoneWeights[o.FaceGroups[0].VertexIndices[2]];
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].BoneID, 5);
    EXPECT_FLOAT_EQ(w[0].Weight, 0.75f);
    EXPECT_EQ(w[1].BoneID, 2);
    EXPECT_FLOAT_EQ(w[1].Weight, 0.25f);
    const auto& rigid = o.BoneWeights[o.FaceGroups[0].VertexIndices[5]];
    ASSERT_EQ(rigid.size(), 1u);
    EXPECT_EQ(rigid[0].BoneID, 2);
    EXPECT_FLOAT_EQ(rigid[0].Weight, 1.0f);
    ASSERT_EQ(m.Materials.size(), 2u);
    EXPECT_EQ(m.Materials[1].TextureFile, "metal.bmp");
}

TEST(ReadersASmd, AnimationFileCarriesMissingBonesForward) {
    // Lone CR line ends, skipped frame numbers, a bone left out of frame 2.
    const std::string anim =
        "version 1\rnodes\r0 \"root\" -1\r1 \"arm\" 0\rend\rskeleton\r"
        "time 0\r0 0 0 0 0 0 0\r1 1 0 0 0 0 0\r"
        "time 4\r0 0 0 1 0 0 0\r"
        "time 9\r1 3 0 0 0 0 0\rend\r";
    tv::TMeshModel m = load(text(anim), "walk.smd");
    EXPECT_TRUE(m.MeshObjects.empty());
    ASSERT_EQ(m.Skeleton.Frames.size(), 3u);
    EXPECT_EQ(m.Skeleton.Frames[1].Position[0], (tv::TAffineVector{0, 0, 1}));
    EXPECT_EQ(m.Skeleton.Frames[1].Position[1], (tv::TAffineVector{1, 0, 0}));  // carried
    EXPECT_EQ(m.Skeleton.Frames[2].Position[0], (tv::TAffineVector{0, 0, 1}));  // carried
    EXPECT_EQ(m.Skeleton.Frames[2].Position[1], (tv::TAffineVector{3, 0, 0}));
}

TEST(ReadersASmd, MalformedFilesFailWithTheLine) {
    struct Case {
        const char* what;
        std::string body;
        const char* expect;
    };
    const std::string nodes = "version 1\nnodes\n0 \"a\" -1\n1 \"b\" 0\nend\n";
    const Case cases[] = {
        {"pose of an undeclared bone", nodes + "skeleton\ntime 0\n7 0 0 0 0 0 0\nend\n", "bone 7 is not declared"},
        {"link to an undeclared bone", nodes + "triangles\nm\n0 0 0 0 0 0 1 0 0 1 9 1\n0 1 0 0 0 0 1 0 0\n0 0 1 0 0 0 1 0 0\nend\n",
         "bone 9 is not declared"},
        {"block without end", nodes + "skeleton\ntime 0\n0 0 0 0 0 0 0\n", "has no \"end\""},
        {"triangle of two lines", nodes + "triangles\nm\n0 0 0 0 0 0 1 0 0\n0 1 0 0 0 0 1 0 0\n", "fewer than three"},
        {"parents in a loop", "version 1\nnodes\n0 \"a\" 1\n1 \"b\" 0\nend\n", "loop of parents"},
        {"bone declared twice", "version 1\nnodes\n0 \"a\" -1\n0 \"b\" -1\nend\n", "declared twice"},
        {"huge bone id", "version 1\nnodes\n99999999 \"a\" -1\nend\n", "out of range"},
        {"text where a number belongs", nodes + "skeleton\ntime 0\n0 0 x 0 0 0 0\nend\n", "found \"x\""},
        {"a number run into text", nodes + "triangles\nm\n0 0 0 0 0 0 1 0.123456x 0\n", "found \"0.123456x\""},
        {"a number run into a form feed", nodes + "triangles\nm\n0 0.5\f1 0 0 0 0 1 0 0\n", "vertex position"},
        {"link count past the line", nodes + "triangles\nm\n0 0 0 0 0 0 1 0 0 1000000 0 1\n", "more links"},
        {"pose before any time", nodes + "skeleton\n0 0 0 0 0 0 0\nend\n", "before the first"},
        {"no nodes at all", "version 1\n", "no nodes block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string err = loadError(text(c.body), "bad.smd");
        EXPECT_NE(err.find("bad.smd: line "), std::string::npos) << err;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
}

}  // namespace

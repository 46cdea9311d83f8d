// Quake II models from a fixture generated here: frames as morph targets,
// vertices split where texture coordinates differ, padded frames.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "readers_a_test_util.h"

using namespace readers_a;

namespace {

struct Md2Layout {
    int32_t frameSize = 40 + 4 * 4 + 8;  // 8 bytes of padding after each frame
    int32_t numFrames = 2;
    int32_t numSkins = 1;
    uint16_t lastVertex = 3;  // corner of the second triangle
    uint16_t lastTexCoord = 4;
    int32_t ofsFramesDelta = 0;
    int32_t version = 8;
};

// A unit square in the XY plane (two triangles, clockwise seen from +Z as
// Quake writes them); frame f is the square moved up by f along Z.
std::vector<uint8_t> makeMd2(const Md2Layout& s) {
    const int32_t numVertices = 4, numST = 5, numTris = 2, realFrames = 2;
    const int32_t ofsSkins = 68, ofsST = ofsSkins + 64 * s.numSkins, ofsTris = ofsST + 4 * numST,
                  ofsFrames = ofsTris + 12 * numTris;
    const int32_t frameBytes = 40 + 4 * 4 + 8;
    const int32_t ofsEnd = ofsFrames + frameBytes * realFrames;
    Bytes b;
    b.raw("IDP2").le<int32_t>(s.version).le<int32_t>(64).le<int32_t>(32).le<int32_t>(s.frameSize);
    b.le<int32_t>(s.numSkins).le<int32_t>(numVertices).le<int32_t>(numST).le<int32_t>(numTris).le<int32_t>(0);
    b.le<int32_t>(s.numFrames).le<int32_t>(ofsSkins).le<int32_t>(ofsST).le<int32_t>(ofsTris);
    b.le<int32_t>(ofsFrames + s.ofsFramesDelta).le<int32_t>(ofsEnd).le<int32_t>(ofsEnd);
    for (int32_t i = 0; i < s.numSkins; ++i) b.fixed("players/male/grunt.pcx", 64);
    for (auto [u, v] : {std::pair{0, 0}, {64, 0}, {64, 32}, {0, 16}, {0, 32}}) b.le<int16_t>(int16_t(u)).le<int16_t>(int16_t(v));
    // Vertices 0 (0,0) 1 (1,0) 2 (1,1) 3 (0,1); clockwise from +Z: 0,2,1 and 0,3,2.
    b.le<uint16_t>(0).le<uint16_t>(2).le<uint16_t>(1).le<uint16_t>(0).le<uint16_t>(2).le<uint16_t>(1);
    b.le<uint16_t>(0).le<uint16_t>(s.lastVertex).le<uint16_t>(2).le<uint16_t>(3).le<uint16_t>(s.lastTexCoord).le<uint16_t>(2);
    for (int f = 0; f < realFrames; ++f) {
        b.le<float>(0.5f).le<float>(0.5f).le<float>(1).le<float>(0).le<float>(0).le<float>(float(f));
        b.fixed("stand0" + std::to_string(f + 1), 16);
        for (auto [x, y] : {std::pair{0, 0}, {2, 0}, {2, 2}, {0, 2}}) b.le<uint8_t>(uint8_t(x)).le<uint8_t>(uint8_t(y)).le<uint8_t>(0).le<uint8_t>(0);
        for (int k = 0; k < 8; ++k) b.le<uint8_t>(0xEE);
    }
    return b.b;
}

TEST(ReadersAMd2, FramesBecomeMorphTargets) {
    tv::TMeshModel m = load(makeMd2({}), "grunt.md2");
    ASSERT_EQ(m.MeshObjects.size(), 1u);
    const tv::TMeshObject& o = m.MeshObjects[0];
    EXPECT_EQ(o.TriangleCount(), 2);
    // Vertex 0 is used with two texture coordinates: five vertices in all.
    ASSERT_EQ(o.Vertices.size(), 5u);
    ASSERT_EQ(o.MorphTargets.size(), 2u);
    EXPECT_EQ(o.MorphTargets[0].Name, "stand01");
    EXPECT_EQ(o.MorphTargets[1].Name, "stand02");
    const std::vector<uint32_t>& idx = o.FaceGroups.at(0).VertexIndices;
    ASSERT_EQ(idx.size(), 6u);
    // Padding after each frame is stepped over: frame 1 is frame 0 raised by 1.
    for (size_t v = 0; v < o.Vertices.size(); ++v) {
        const tv::TAffineVector a = o.MorphTargets[0].Vertices[v], b = o.MorphTargets[1].Vertices[v];
        EXPECT_EQ(b, (tv::TAffineVector{a.x, a.y, a.z + 1}));
        EXPECT_TRUE(a.x == 0 || a.x == 1) << a.x;
    }
    // Reversed to counter-clockwise, so the geometry's normal is +Z.
    for (const tv::TAffineVector& n : o.MorphTargets[1].Normals) EXPECT_EQ(n, (tv::TAffineVector{0, 0, 1}));
    const tv::TAffineVector& p0 = o.Vertices[idx[0]];
    const tv::TAffineVector face = tv::cross(o.Vertices[idx[1]] - p0, o.Vertices[idx[2]] - p0);
    EXPECT_GT(face.z, 0);
    // Pixel coordinates over the skin size, measured from the bottom.
    EXPECT_EQ(o.TexCoords[idx[1]], (tv::TAffineVector{1, 1, 0}));   // pixel (64, 0)
    EXPECT_EQ(o.TexCoords[idx[2]], (tv::TAffineVector{1, 0, 0}));   // pixel (64, 32)
    EXPECT_EQ(o.FaceGroups[0].MaterialName, "players/male/grunt.pcx");
    ASSERT_EQ(m.Materials.size(), 1u);
    EXPECT_EQ(m.Materials[0].TextureFile, "players/male/grunt.pcx");
}

TEST(ReadersAMd2, MalformedFilesFailWithAMessage) {
    struct Case {
        const char* what;
        std::function<void(Md2Layout&)> edit;
        const char* expect;
    };
    const Case cases[] = {
        {"vertex past the list", [](Md2Layout& s) { s.lastVertex = 4; }, "names vertex 4 of 4"},
        {"texture coordinate past the list", [](Md2Layout& s) { s.lastTexCoord = 9; }, "texture coordinate 9 of 5"},
        {"frame too small for its vertices", [](Md2Layout& s) { s.frameSize = 50; }, "frame size of 50"},
        {"more frames than the file holds", [](Md2Layout& s) { s.numFrames = 1 << 24; }, "records"},
        {"negative frame count", [](Md2Layout& s) { s.numFrames = -1; }, "negative frame count"},
        {"frames past the end", [](Md2Layout& s) { s.ofsFramesDelta = 1 << 20; }, "outside the file"},
        {"wrong version", [](Md2Layout& s) { s.version = 7; }, "version 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Md2Layout s;
        c.edit(s);
        const std::string err = loadError(makeMd2(s), "bad.md2");
        EXPECT_NE(err.find("bad.md2"), std::string::npos) << err;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
    EXPECT_NE(loadError({}, "empty.md2").find("too short"), std::string::npos);
}

}  // namespace

#include <gtest/gtest.h>

#include "readers_b_bytes.h"

using readers_b::Bytes;

namespace {

struct OctFace {
    int32_t start, count, texture, lightmap;
    float normal[3];
};

// A quad lit by lightmap id 7 with texture id 3, and a triangle whose texture
// and lightmap ids name nothing. Records are stored out of id order.
Bytes sampleOct(std::vector<OctFace> faces = {{0, 4, 3, 7, {0, 0, 1}}, {4, 3, 99, -1, {0, 0, -1}}}) {
    const float verts[7][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}};
    Bytes b;
    b.u32(7).u32(static_cast<uint32_t>(faces.size())).u32(2).u32(2).u32(1);
    for (int i = 0; i < 7; ++i) {
        b.f32(0.1f * static_cast<float>(i)).f32(0.2f).f32(0.5f).f32(0.01f * static_cast<float>(i));
        for (float f : verts[i]) b.f32(f);
    }
    for (const OctFace& f : faces) {
        b.i32(f.start).i32(f.count).i32(f.texture).i32(f.lightmap);
        for (float n : f.normal) b.f32(n);
        b.f32(0);
    }
    b.u32(5).fixed("stone", 64).u32(3).fixed("wall", 64);
    for (uint32_t id : {2u, 7u}) {
        b.u32(id);
        for (int p = 0; p < 128 * 128; ++p) b.u8(static_cast<uint8_t>(id)).u8(static_cast<uint8_t>(p)).u8(static_cast<uint8_t>(p >> 8));
    }
    b.f32(0).f32(10).f32(0).f32(1).f32(1).f32(1).u32(1000);  // a light
    return b;
}

TEST(ReadersBOct, ReadsFacesWithTexturesAndLightmapsById) {
    tv::TMeshModel m = readers_b::load(sampleOct().b, "scene.OCT");
    ASSERT_EQ(m.MeshObjects.size(), 1u);
    const tv::TMeshObject& o = m.MeshObjects[0];
    EXPECT_EQ(o.Vertices.size(), 7u);
    EXPECT_EQ(o.TriangleCount(), 3);
    ASSERT_EQ(o.FaceGroups.size(), 2u);
    EXPECT_EQ(o.FaceGroups[0].MaterialName, "wall");
    EXPECT_EQ(o.FaceGroups[0].TriangleCount(), 2);
    EXPECT_EQ(o.FaceGroups[1].MaterialName, "");
    EXPECT_EQ(o.FaceGroups[1].LightMapIndex, -1);

    ASSERT_EQ(m.Lightmaps.size(), 2u);
    const int lm = o.FaceGroups[0].LightMapIndex;
    ASSERT_GE(lm, 0);
    EXPECT_EQ(m.Lightmaps[static_cast<size_t>(lm)].Width, 128);
    EXPECT_EQ(m.Lightmaps[static_cast<size_t>(lm)].RGB[0], 7);  // the page whose id is 7
    EXPECT_EQ(m.Lightmaps[static_cast<size_t>(lm)].RGB[3 * 300 + 1], 300 & 0xFF);

    ASSERT_EQ(o.LightMapTexCoords.size(), 7u);
    EXPECT_FLOAT_EQ(o.LightMapTexCoords[3][0], 0.5f);
    EXPECT_FLOAT_EQ(o.LightMapTexCoords[3][1], 0.03f);
    EXPECT_FLOAT_EQ(o.TexCoords[2].x, 0.2f);

    ASSERT_EQ(m.Materials.size(), 1u);
    EXPECT_EQ(m.Materials[0].Name, "wall");
}

TEST(ReadersBOct, FansFaceAlongTheirPlaneNormal) {
    // The triangle's plane normal points down (-Z): its fan must turn over.
    tv::TMeshModel m = readers_b::load(sampleOct().b, "scene.oct");
    const tv::TMeshObject& o = m.MeshObjects[0];
    const float expectedZ[2] = {1, -1};
    for (size_t g = 0; g < 2; ++g) {
        const auto& idx = o.FaceGroups[g].VertexIndices;
        for (size_t k = 0; k < idx.size(); k += 3) {
            const tv::TAffineVector n = tv::cross(o.Vertices[idx[k + 1]] - o.Vertices[idx[k]], o.Vertices[idx[k + 2]] - o.Vertices[idx[k]]);
            EXPECT_GT(n.z * expectedZ[g], 0) << "group " << g;
            EXPECT_EQ(o.Normals[idx[k]].z, expectedZ[g]);
        }
    }
}

TEST(ReadersBOct, BrokenFilesFailWithTheProblem) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"short header", {1, 0, 0, 0}, "too short"},
        {"counts beyond the file", [] { Bytes b = sampleOct(); b.setU32(0, 0xFFFFFFFFu); return b.b; }(), "declares 4294967295 vertices"},
        {"lightmaps beyond the file", [] { Bytes b = sampleOct(); b.setU32(12, 3); return b.b; }(), "lightmaps"},
        {"face past the vertices", sampleOct({{5, 4, 3, 7, {0, 0, 1}}}).b, "face 0 uses vertices 5 to 8"},
        {"negative face start", sampleOct({{-1, 3, 3, 7, {0, 0, 1}}}).b, "face 0 uses vertices -1"},
        {"faces overlapping without end", sampleOct(std::vector<OctFace>(200, OctFace{0, 7, 3, 7, {0, 0, 1}})).b, "overlap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string err = readers_b::loadError(c.bytes, "lit.oct");
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(err.rfind("lit.oct: ", 0), 0u) << err;
    }
}

}  // namespace

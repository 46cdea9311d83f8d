#include <gtest/gtest.h>

#include "readers_b_bytes.h"

using readers_b::Bytes;

namespace {

Bytes block(const std::string& id, const Bytes& data, uint32_t count = 0) {
    Bytes b;
    b.raw(id).u32(static_cast<uint32_t>(data.size())).u32(count).append(data);
    return b;
}

Bytes text(const std::string& s) {
    Bytes b;
    b.u32(static_cast<uint32_t>(s.size())).raw(s);
    return b;
}

struct Group {
    std::string material;
    std::vector<uint8_t> corners;
    std::vector<uint8_t> normals;  // per corner, or empty
};

// A mesh of a unit square's four corners, bound to bones 0 and 1.
Bytes mesh(const std::vector<Group>& groups, uint32_t normalCount = 4) {
    Bytes m;
    m.append(text("square")).u8(1).u8(3).u8(1);
    m.u32(4);
    for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 0.f, 0.f, 1.f, 0.f}) m.f32(v);
    m.u32(normalCount);
    for (uint32_t i = 0; i < normalCount; ++i) m.f32(0).f32(static_cast<float>(i % 2)).f32(1);
    m.u8(1).u32(4);
    for (float v : {0.f, 0.f, 1.f, 0.f, 1.f, 1.f, 0.f, 1.f}) m.f32(v);
    m.u32(4).u8(0).u8(1).u8(1).u8(0);  // a bone per vertex
    m.u32(0);                          // no blended weights
    m.u32(static_cast<uint32_t>(groups.size()));
    for (const Group& g : groups) {
        m.u32(2).u8(0).append(text("group")).u8(1);
        m.u32(static_cast<uint32_t>(g.material.size())).raw(g.material);
        m.u32(static_cast<uint32_t>(g.corners.size()));
        for (uint8_t i : g.corners) m.u8(i);
        m.u32(1).u32(0);  // one smoothing group
        m.u32(static_cast<uint32_t>(g.normals.size()));
        for (uint8_t i : g.normals) m.u8(i);
    }
    return m;
}

Bytes skeleton() {
    Bytes s;
    s.u8(1);
    s.u16(10).u16(0xFFFF).append(text("root"));
    s.u16(11).u16(10).append(text("arm"));
    return s;
}

Bytes lodFile(const Bytes& meshData) {
    Bytes info;
    info.raw("made by hand");
    Bytes unknownNested = block("XYZ9", block("MSH1", Bytes{}.raw("not a mesh: inside an unknown block")));
    Bytes model = block("INF1", info);
    model.append(unknownNested).append(block("SKL1", skeleton(), 2)).append(block("MSL1", block("MSH1", meshData), 1));
    Bytes file;
    file.raw("LODka3D1").append(block("LOD1", model));
    return file;
}

TEST(ReadersBLod, ReadsMeshMaterialsAndSkeletonSkippingUnknownBlocks) {
    tv::TMeshModel m = readers_b::load(lodFile(mesh({{"metal", {0, 1, 2, 0, 2, 3}, {}}})).b, "models/box.LOD");
    ASSERT_EQ(m.MeshObjects.size(), 1u);
    const tv::TMeshObject& o = m.MeshObjects[0];
    EXPECT_EQ(o.Name, "square");
    EXPECT_EQ(o.Vertices.size(), 4u);
    EXPECT_EQ(o.TriangleCount(), 2);
    ASSERT_EQ(o.FaceGroups.size(), 1u);
    EXPECT_EQ(o.FaceGroups[0].MaterialName, "metal");
    ASSERT_EQ(o.TexCoords.size(), 4u);
    EXPECT_EQ(o.TexCoords[2].x, 1);
    EXPECT_EQ(o.TexCoords[2].y, 1);
    ASSERT_EQ(o.Normals.size(), 4u);
    EXPECT_EQ(o.Normals[1].y, 1);
    ASSERT_EQ(o.BoneWeights.size(), 4u);
    EXPECT_EQ(o.BoneWeights[1][0].BoneID, 1);

    ASSERT_EQ(m.Materials.size(), 1u);
    EXPECT_EQ(m.Materials[0].Name, "metal");
    ASSERT_EQ(m.Skeleton.Bones.size(), 2u);
    EXPECT_EQ(m.Skeleton.Bones[0].Name, "root");
    EXPECT_EQ(m.Skeleton.Bones[0].ParentIndex, -1);
    EXPECT_EQ(m.Skeleton.Bones[1].BoneID, 11);
    EXPECT_EQ(m.Skeleton.Bones[1].ParentIndex, 0);
}

TEST(ReadersBLod, CornersWithTheirOwnNormalsBecomeVerticesOfTheirOwn) {
    // Vertex 0 and 2 are used with two different normals each.
    tv::TMeshModel m =
        readers_b::load(lodFile(mesh({{"a", {0, 1, 2, 0, 2, 3}, {0, 1, 0, 2, 3, 2}}}, 4)).b, "n.lod");
    const tv::TMeshObject& o = m.MeshObjects[0];
    EXPECT_EQ(o.Vertices.size(), 6u);
    EXPECT_EQ(o.TriangleCount(), 2);
    const auto& idx = o.FaceGroups[0].VertexIndices;
    EXPECT_NE(idx[0], idx[3]);
    EXPECT_EQ(o.Normals[idx[4]].y, 1);  // normal 3
    EXPECT_EQ(o.Vertices[idx[3]], o.Vertices[idx[0]]);
    EXPECT_EQ(o.BoneWeights.size(), o.Vertices.size());
}

TEST(ReadersBLod, BrokenFilesFailWithTheProblem) {
    Bytes lyingBlock = lodFile(mesh({{"m", {0, 1, 2}, {}}}));
    lyingBlock.setU32(8 + 4, 1u << 30);  // LOD1's size
    Bytes deep;
    deep.raw("LOD1").u32(0).u32(0);
    for (int i = 0; i < 40; ++i) deep = block("LOD1", deep);
    Bytes deepFile;
    deepFile.raw("LODka3D1").append(deep);
    Bytes empty;
    empty.raw("LODka3D1").append(block("INF1", Bytes{}.raw("text")));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"no signature", Bytes{}.raw("LODka3D2").b, "signature"},
        {"block larger than the file", lyingBlock.b, "block \"LOD1\" claims"},
        {"index past the vertices", lodFile(mesh({{"m", {0, 1, 7}, {}}})).b, "uses vertex 7 but the mesh has 4"},
        {"normal index past the normals", lodFile(mesh({{"m", {0, 1, 2}, {0, 1, 9}}})).b, "uses normal 9"},
        {"indices not whole triangles", lodFile(mesh({{"m", {0, 1}, {}}})).b, "not whole triangles"},
        {"blocks nested without end", deepFile.b, "nests blocks"},
        {"no mesh", empty.b, "holds no mesh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string err = readers_b::loadError(c.bytes, "bad.lod");
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(err.rfind("bad.lod", 0), 0u) << err;
    }
}

}  // namespace

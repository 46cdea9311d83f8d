// 3D Studio mesh and project files from fixtures generated here: objects,
// material groups, smoothing, materials with texture maps, and chunks whose
// lengths and counts lie.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readers_a_test_util.h"

using namespace readers_a;

namespace {

Bytes chunk(uint16_t id, const Bytes& body) {
    Bytes c;
    c.le<uint16_t>(id).le<uint32_t>(uint32_t(6 + body.size()));
    return c.append(body);
}
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.append(p);
    return b;
}

Bytes redMaterial() {
    Bytes colour24;
    colour24.le<uint8_t>(255).le<uint8_t>(0).le<uint8_t>(0);
    Bytes linear24;
    linear24.le<uint8_t>(0).le<uint8_t>(255).le<uint8_t>(0);
    Bytes ambientF;
    ambientF.le<float>(0.25f).le<float>(0.5f).le<float>(0.75f);
    Bytes pct50, pct25;
    pct50.le<int16_t>(50);
    pct25.le<int16_t>(25);
    return chunk(0xAFFF, cat({chunk(0xA000, Bytes().cstr("Red")),
                              chunk(0xA010, chunk(0x0010, ambientF)),
                              // The linear value comes first; the gamma one wins anyway.
                              chunk(0xA020, cat({chunk(0x0012, linear24), chunk(0x0011, colour24)})),
                              chunk(0xA040, chunk(0x0030, pct50)),
                              chunk(0xA050, chunk(0x0030, pct25)),
                              chunk(0xA200, cat({chunk(0x0030, pct50), chunk(0xA300, Bytes().cstr("BRICK.TGA"))}))}));
}

// A unit square of two faces; `smoothing` 0 makes them flat.
Bytes squareObject(const std::string& name, uint32_t smoothing, uint16_t pointCount = 4, uint16_t lastCorner = 3) {
    Bytes pts;
    pts.le<uint16_t>(pointCount);
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) pts.le<float>(float(x)).le<float>(float(y)).le<float>(0);
    Bytes uv;
    uv.le<uint16_t>(3);  // one short of the points: the last is padded
    for (auto [u, v] : {std::pair{0, 0}, {1, 0}, {1, 1}}) uv.le<float>(float(u)).le<float>(float(v));
    Bytes faces;
    faces.le<uint16_t>(2);
    faces.le<uint16_t>(0).le<uint16_t>(1).le<uint16_t>(2).le<uint16_t>(7);
    faces.le<uint16_t>(0).le<uint16_t>(2).le<uint16_t>(lastCorner).le<uint16_t>(7);
    Bytes group;
    group.cstr("Red").le<uint16_t>(2).le<uint16_t>(1).le<uint16_t>(9);  // face 9 does not exist
    Bytes smooth;
    smooth.le<uint32_t>(smoothing).le<uint32_t>(smoothing);
    faces.append(chunk(0x4130, group)).append(chunk(0x4150, smooth));
    return chunk(0x4000, Bytes().cstr(name).append(chunk(0x4100, cat({chunk(0x4110, pts), chunk(0x4140, uv), chunk(0x4120, faces)}))));
}

std::vector<uint8_t> file(uint16_t magic, const Bytes& editor) {
    Bytes version;
    version.le<uint32_t>(3);
    if (magic == 0x3D3D) return chunk(0x3D3D, editor).b;
    return chunk(magic, cat({chunk(0x0002, version), chunk(0x3D3D, editor)})).b;
}

TEST(ReadersA3ds, ObjectsGroupsAndMaterials) {
    tv::TMeshModel m = load(file(0x4D4D, cat({redMaterial(), squareObject("Smooth", 1), squareObject("Flat", 0)})), "scene.3ds");
    ASSERT_EQ(m.Materials.size(), 1u);
    const tv::TMeshMaterial& red = m.Materials[0];
    EXPECT_EQ(red.Name, "Red");
    EXPECT_EQ(red.Diffuse, (tv::TColorVector{1, 0, 0, 0.75f}));
    EXPECT_EQ(red.Ambient, (tv::TColorVector{0.25f, 0.5f, 0.75f, 0.75f}));
    EXPECT_FLOAT_EQ(red.Shininess, 64);
    EXPECT_EQ(red.TextureFile, "BRICK.TGA");

    ASSERT_EQ(m.MeshObjects.size(), 2u);
    const tv::TMeshObject& s = m.MeshObjects[0];
    EXPECT_EQ(s.Name, "Smooth");
    EXPECT_EQ(s.Vertices.size(), 4u);  // one smoothing group shares the corners
    EXPECT_EQ(m.MeshObjects[1].Vertices.size(), 6u);  // flat faces keep their own
    ASSERT_EQ(s.FaceGroups.size(), 2u);
    EXPECT_EQ(s.FaceGroups[0].MaterialName, "Red");
    EXPECT_EQ(s.FaceGroups[0].TriangleCount(), 1);  // face 1 only; face 9 passed over
    EXPECT_EQ(s.FaceGroups[1].MaterialName, "");
    EXPECT_EQ(s.FaceGroups[1].TriangleCount(), 1);
    ASSERT_EQ(s.TexCoords.size(), s.Vertices.size());
    EXPECT_EQ(s.TexCoords[s.FaceGroups[0].VertexIndices[2]], (tv::TAffineVector{0, 0, 0}));  // point 3: padded
    for (const tv::TAffineVector& n : s.Normals) EXPECT_EQ(n, (tv::TAffineVector{0, 0, 1}));
    EXPECT_TRUE(indicesInRange(m));
}

TEST(ReadersA3ds, ProjectAndBareEditorChunksAreAccepted) {
    for (uint16_t magic : {uint16_t(0xC23D), uint16_t(0x3D3D)}) {
        SCOPED_TRACE(magic);
        tv::TMeshModel m = load(file(magic, squareObject("A", 1)), "scene.prj");
        ASSERT_EQ(m.MeshObjects.size(), 1u);
        EXPECT_EQ(m.MeshObjects[0].TriangleCount(), 2);
    }
    EXPECT_STREQ(tv::findVectorFileFormat("x.prj").Description, "3D Studio project files");
}

TEST(ReadersA3ds, LyingLengthsAndCounts) {
    // A chunk shorter than its own header ends the level: what came before stays.
    Bytes stuck;
    stuck.le<uint16_t>(0x4000).le<uint32_t>(2);
    tv::TMeshModel a = load(file(0x4D4D, cat({squareObject("Before", 1), stuck, squareObject("After", 1)})), "a.3ds");
    ASSERT_EQ(a.MeshObjects.size(), 1u);
    EXPECT_EQ(a.MeshObjects[0].Name, "Before");

    // A length past the parent is cut to it; the outer length is ignored.
    std::vector<uint8_t> b = file(0x4D4D, squareObject("Long", 1));
    b[2] = 0xFF, b[3] = 0xFF, b[4] = 0xFF, b[5] = 0x7F;
    EXPECT_EQ(load(b, "b.3ds").MeshObjects.size(), 1u);

    // A point count larger than its chunk holds is cut to what it holds.
    tv::TMeshModel d = load(file(0x4D4D, squareObject("Q", 1, 4000, 3)), "d.3ds");
    ASSERT_EQ(d.MeshObjects.size(), 1u);
    EXPECT_EQ(d.MeshObjects[0].Vertices.size(), 4u);

    // A name without its zero runs to the end of its chunk.
    Bytes unnamed = chunk(0x4000, Bytes().raw("NoZero"));
    tv::TMeshModel c = load(file(0x4D4D, cat({unnamed, squareObject("Next", 1)})), "c.3ds");
    ASSERT_EQ(c.MeshObjects.size(), 1u);
    EXPECT_EQ(c.MeshObjects[0].Name, "Next");
}

TEST(ReadersA3ds, MalformedFilesFailWithAMessage) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* expect;
    };
    const Case cases[] = {
        {"face past the points", file(0x4D4D, squareObject("Q", 1, 4, 4)), "face 1 names vertex 4 of 4"},
        {"not a 3ds file", std::vector<uint8_t>(64, 0x41), "not a 3D Studio file"},
        {"too short", std::vector<uint8_t>{0x4D, 0x4D}, "too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string err = loadError(c.bytes, "bad.3ds");
        EXPECT_NE(err.find("bad.3ds"), std::string::npos) << err;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
}

}  // namespace

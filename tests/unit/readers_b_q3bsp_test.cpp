#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "platform/meshes/bezier_patch.h"
#include "readers_b_bytes.h"

using readers_b::Bytes;

namespace {

struct Vert {
    float pos[3];
    float st[2] = {0, 0};
    float lm[2] = {0, 0};
    float n[3] = {0, 0, 1};
};

struct Face {
    int texture, type, firstVertex, numVertexes, firstMeshVert, numMeshVerts, lightmap, sx, sy;
};

struct Map {
    std::vector<std::pair<std::string, uint32_t>> textures;  // name, surface flags
    std::vector<Vert> vertices;
    std::vector<int32_t> meshVerts;
    std::vector<Face> faces;
    std::vector<std::vector<uint8_t>> lightmaps;  // 128 x 128 x 3 each

    Bytes build(const std::string& magic = "IBSP", int32_t version = 46) const {
        Bytes lumps[17];
        for (const auto& [name, flags] : textures) lumps[1].fixed(name, 64).u32(flags).u32(1);
        for (const Vert& v : vertices) {
            for (float f : v.pos) lumps[10].f32(f);
            lumps[10].f32(v.st[0]).f32(v.st[1]).f32(v.lm[0]).f32(v.lm[1]);
            for (float f : v.n) lumps[10].f32(f);
            lumps[10].u8(255).u8(255).u8(255).u8(255);
        }
        for (int32_t m : meshVerts) lumps[11].i32(m);
        for (const Face& f : faces) {
            lumps[13].i32(f.texture).i32(-1).i32(f.type).i32(f.firstVertex).i32(f.numVertexes);
            lumps[13].i32(f.firstMeshVert).i32(f.numMeshVerts).i32(f.lightmap);
            for (int k = 0; k < 4; ++k) lumps[13].i32(0);
            for (int k = 0; k < 12; ++k) lumps[13].f32(0);
            lumps[13].i32(f.sx).i32(f.sy);
        }
        for (const auto& page : lightmaps) lumps[14].b.insert(lumps[14].b.end(), page.begin(), page.end());
        Bytes out;
        out.raw(magic).i32(version);
        uint32_t offset = 8 + 17 * 8;
        for (const Bytes& l : lumps) {
            out.u32(offset).u32(static_cast<uint32_t>(l.size()));
            offset += static_cast<uint32_t>(l.size());
        }
        for (const Bytes& l : lumps) out.append(l);
        return out;
    }
};

// A curved 3x3 control grid: row-major, heights off the flat so the
// tessellation really bends, with coordinates that are not exact in binary.
std::vector<Vert> curvedGrid(float x0, float y0, const float heights[9]) {
    std::vector<Vert> g;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            Vert v{{x0 + 0.7f * static_cast<float>(c), y0 + 1.3f * static_cast<float>(r), heights[r * 3 + c]}};
            v.st[0] = 0.1f * static_cast<float>(c);
            v.st[1] = 0.3f * static_cast<float>(r);
            v.n[0] = 0.1f * static_cast<float>(c);
            g.push_back(v);
        }
    return g;
}

// Polygon quad, mesh triangle and two neighbouring patches sharing patch A's
// last column: patch B's first column holds the same control points.
Map sampleMap() {
    Map m;
    m.textures = {{"textures/base/floor", 0}, {"textures/base/curve", 0}, {"textures/common/caulk", 0x80}};
    // Quad, clockwise seen from +Z (its front), as map compilers write it.
    m.vertices = {{{0, 0, 0}}, {{0, 1, 0}}, {{1, 1, 0}}, {{1, 0, 0}}};
    m.meshVerts = {0, 1, 2, 0, 2, 3};
    m.faces.push_back({0, 1, 0, 4, 0, 6, 0, 0, 0});
    m.vertices.insert(m.vertices.end(), {{{5, 0, 0}}, {{5, 1, 0}}, {{6, 0, 0}}});
    m.meshVerts.insert(m.meshVerts.end(), {0, 1, 2});
    m.faces.push_back({0, 3, 4, 3, 6, 3, 0, 0, 0});

    const float ha[9] = {0.1f, 0.9f, 0.3f, 1.7f, 2.9f, 0.6f, 0.2f, 1.1f, 0.45f};
    std::vector<Vert> a = curvedGrid(10, 0, ha);
    std::vector<Vert> b = curvedGrid(11.4f, 0, ha);
    b[4].pos[2] = 3.7f;
    b[5].pos[2] = -0.8f;
    // B's rows run the other way: it walks the shared edge backwards and its
    // grid turns the other way round, so its triangles must be turned over.
    std::swap_ranges(b.begin(), b.begin() + 3, b.begin() + 6);
    for (int r = 0; r < 3; ++r) b[r * 3] = a[(2 - r) * 3 + 2];  // shared edge
    const int firstA = static_cast<int>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), a.begin(), a.end());
    m.vertices.insert(m.vertices.end(), b.begin(), b.end());
    m.faces.push_back({1, 2, firstA, 9, 0, 0, -1, 3, 3});
    m.faces.push_back({1, 2, firstA + 9, 9, 0, 0, -1, 3, 3});
    // Not drawn: a caulk face and a billboard.
    m.faces.push_back({2, 1, 0, 4, 0, 6, 0, 0, 0});
    m.faces.push_back({0, 4, 0, 1, 0, 0, -1, 0, 0});

    std::vector<uint8_t> page(128 * 128 * 3, 0);
    page[0] = 10, page[1] = 20, page[2] = 30;
    page[3] = 100, page[4] = 50, page[5] = 0;
    m.lightmaps.push_back(page);
    return m;
}

TEST(ReadersBQ3Bsp, ReadsPolygonMeshAndPatchFacesWithMaterialsAndLightmaps) {
    for (const char* name : {"maps/test.bsp", "maps/TEST.Q3BSP"}) {
        SCOPED_TRACE(name);
        tv::TMeshModel m = readers_b::load(sampleMap().build().b, name);
        ASSERT_EQ(m.MeshObjects.size(), 1u);
        const tv::TMeshObject& o = m.MeshObjects[0];
        ASSERT_EQ(o.FaceGroups.size(), 2u);  // floor with lightmap 0, curve without
        EXPECT_EQ(o.FaceGroups[0].MaterialName, "textures/base/floor");
        EXPECT_EQ(o.FaceGroups[0].LightMapIndex, 0);
        EXPECT_EQ(o.FaceGroups[0].TriangleCount(), 3);  // quad + triangle; caulk skipped
        EXPECT_EQ(o.FaceGroups[1].MaterialName, "textures/base/curve");
        EXPECT_EQ(o.FaceGroups[1].LightMapIndex, -1);
        EXPECT_EQ(o.FaceGroups[1].TriangleCount(), 2 * 8 * 8 * 2);
        EXPECT_EQ(o.Normals.size(), o.Vertices.size());
        EXPECT_EQ(o.LightMapTexCoords.size(), o.Vertices.size());
        for (const tv::TFaceGroup& g : o.FaceGroups)
            for (uint32_t i : g.VertexIndices) ASSERT_LT(i, o.Vertices.size());

        ASSERT_EQ(m.Materials.size(), 2u);  // caulk is never drawn, so never named
        EXPECT_EQ(m.Materials[0].Name, "textures/base/floor");
        EXPECT_EQ(m.Materials[1].Name, "textures/base/curve");

        ASSERT_EQ(m.Lightmaps.size(), 1u);
        EXPECT_EQ(m.Lightmaps[0].Width, 128);
        ASSERT_EQ(m.Lightmaps[0].RGB.size(), 128u * 128 * 3);
        // Brightened four times; a channel past 255 scales the texel down as a whole.
        EXPECT_EQ(std::vector<int>(m.Lightmaps[0].RGB.begin(), m.Lightmaps[0].RGB.begin() + 6),
                  (std::vector<int>{40, 80, 120, 255, 127, 0}));
    }
}

TEST(ReadersBQ3Bsp, TrianglesFaceTheirStoredNormals) {
    tv::TMeshModel m = readers_b::load(sampleMap().build().b, "t.bsp");
    const tv::TMeshObject& o = m.MeshObjects[0];
    for (const tv::TFaceGroup& g : o.FaceGroups)
        for (size_t k = 0; k + 2 < g.VertexIndices.size(); k += 3) {
            const tv::TAffineVector &a = o.Vertices[g.VertexIndices[k]], &b = o.Vertices[g.VertexIndices[k + 1]],
                                    &c = o.Vertices[g.VertexIndices[k + 2]];
            const tv::TAffineVector n = o.Normals[g.VertexIndices[k]];
            ASSERT_GT(tv::dot(tv::cross(b - a, c - a), n), 0) << "triangle " << k / 3 << " of " << g.MaterialName;
        }
}

TEST(ReadersBQ3Bsp, NeighbouringPatchesShareIdenticalEdgeVertices) {
    tv::TMeshModel m = readers_b::load(sampleMap().build().b, "t.bsp");
    const tv::TMeshObject& o = m.MeshObjects[0];
    std::set<std::tuple<float, float, float>> distinct;
    std::set<uint32_t> used(o.FaceGroups[1].VertexIndices.begin(), o.FaceGroups[1].VertexIndices.end());
    for (uint32_t i : used) distinct.insert({o.Vertices[i].x, o.Vertices[i].y, o.Vertices[i].z});
    // Two 9 x 9 grids meeting along one 9-vertex edge: any crack leaves those
    // nine vertices doubled.
    EXPECT_EQ(used.size(), 2u * 81);
    EXPECT_EQ(distinct.size(), 2u * 81 - 9);
}

// The edge a neighbour shares may be any side of it, walked either way.
TEST(ReadersBQ3Bsp, PatchEdgesMatchBitForBitWhateverSideAndDirection) {
    auto point = [](float x, float y, float z) {
        tv::TPatchVertex v;
        v.Position = {x, y, z};
        v.Normal = {0.3f * x, 1, 0.1f * z};
        v.TexCoord = {0.37f * x, 0.11f * y};
        v.LightMapCoord = {0.05f * z, 0.9f};
        return v;
    };
    std::vector<tv::TPatchVertex> a;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a.push_back(point(0.7f * static_cast<float>(c), 1.3f * static_cast<float>(r), 0.1f + 0.77f * static_cast<float>((r * 5 + c * 3) % 4)));
    const int level = 7;
    const tv::TPatchGrid ga = tv::tessellatePatch(a.data(), 3, 3, level);
    std::vector<tv::TPatchVertex> edgeA;  // A's last column, top to bottom
    for (int y = 0; y < ga.Rows; ++y) edgeA.push_back(ga.Vertices[static_cast<size_t>(y * ga.Columns + ga.Columns - 1)]);

    enum Side { leftDown, leftUp, topRight, bottomLeft };
    for (Side side : {leftDown, leftUp, topRight, bottomLeft}) {
        SCOPED_TRACE(static_cast<int>(side));
        std::vector<tv::TPatchVertex> b(9, point(5, 5, 5));
        for (int k = 0; k < 9; ++k) b[static_cast<size_t>(k)] = point(3 + 0.5f * static_cast<float>(k % 3), 2.1f * static_cast<float>(k / 3), 0.3f * static_cast<float>(k));
        for (int k = 0; k < 3; ++k) {
            const tv::TPatchVertex& p = a[static_cast<size_t>(k * 3 + 2)];
            switch (side) {
                case leftDown: b[static_cast<size_t>(k * 3)] = p; break;
                case leftUp: b[static_cast<size_t>((2 - k) * 3)] = p; break;
                case topRight: b[static_cast<size_t>(k)] = p; break;
                case bottomLeft: b[static_cast<size_t>(6 + 2 - k)] = p; break;
            }
        }
        const tv::TPatchGrid gb = tv::tessellatePatch(b.data(), 3, 3, level);
        for (int k = 0; k <= level; ++k) {
            size_t at = 0;
            switch (side) {
                case leftDown: at = static_cast<size_t>(k * gb.Columns); break;
                case leftUp: at = static_cast<size_t>((level - k) * gb.Columns); break;
                case topRight: at = static_cast<size_t>(k); break;
                case bottomLeft: at = static_cast<size_t>(level * gb.Columns + level - k); break;
            }
            const tv::TPatchVertex &va = edgeA[static_cast<size_t>(k)], &vb = gb.Vertices[at];
            EXPECT_TRUE(va.Position == vb.Position && va.Normal == vb.Normal && va.TexCoord == vb.TexCoord &&
                        va.LightMapCoord == vb.LightMapCoord)
                << "edge vertex " << k;
        }
    }
}

TEST(ReadersBQ3Bsp, WidePatchPassesThroughItsCornersAndPieceJoints) {
    std::vector<tv::TPatchVertex> c(5 * 3);
    for (size_t i = 0; i < c.size(); ++i) c[i].Position = {0.3f * static_cast<float>(i % 5), 0.9f * static_cast<float>(i / 5), 0.17f * static_cast<float>(i * i % 7)};
    const tv::TPatchGrid g = tv::tessellatePatch(c.data(), 5, 3, 4);
    ASSERT_EQ(g.Columns, 9);
    ASSERT_EQ(g.Rows, 5);
    EXPECT_EQ(tv::patchTriangles(g).size(), 8u * 4 * 6);
    auto at = [&](int x, int y) { return g.Vertices[static_cast<size_t>(y * g.Columns + x)].Position; };
    EXPECT_EQ(at(0, 0), c[0].Position);
    EXPECT_EQ(at(8, 0), c[4].Position);
    EXPECT_EQ(at(4, 0), c[2].Position);  // where the two pieces meet
    EXPECT_EQ(at(8, 4), c[14].Position);
    EXPECT_THROW(tv::tessellatePatch(c.data(), 4, 3, 4), tv::EngineError);
}

TEST(ReadersBQ3Bsp, RefusesOtherGamesMapsByName) {
    struct Case {
        const char* magic;
        int32_t version;
        const char* says;
    } cases[] = {
        {"\x1d\0\0\0", 0, "Quake map (BSP version 29)"},
        {"\x1e\0\0\0", 0, "Half-Life map (BSP version 30)"},
        {"IBSP", 38, "Quake II map"},
        {"VBSP", 20, "Source engine map (\"VBSP\" version 20)"},
        {"RBSP", 1, "Raven map"},
        {"IBSP", 99, "unsupported version 99"},
        {"junk", 1, "not a BSP map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const std::string err = readers_b::loadError(sampleMap().build(std::string(c.magic, 4), c.version).b, "maps/q1.bsp");
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_NE(err.find("maps/q1.bsp"), std::string::npos) << err;
    }
    EXPECT_NE(readers_b::loadError({'I', 'B'}, "x.bsp").find("too short"), std::string::npos);
}

TEST(ReadersBQ3Bsp, CorruptMapsFailWithTheProblem) {
    struct Case {
        const char* what;
        void (*mutate)(Map&, Bytes&);
        const char* says;
    } cases[] = {
        {"lump past the end", [](Map&, Bytes& b) { b.setU32(8 + 13 * 8, 1u << 30); }, "faces lump"},
        {"lump size not whole records", [](Map&, Bytes& b) { b.setU32(8 + 10 * 8 + 4, 45); }, "44-byte records"},
        {"negative lump", [](Map&, Bytes& b) { b.setI32(8 + 11 * 8 + 4, -4); }, "negative"},
        {"mesh vertex offset outside its face", [](Map& m, Bytes& b) { m.meshVerts[2] = 9; b = m.build(); }, "mesh vertex offset 9"},
        {"face vertices past the list", [](Map& m, Bytes& b) { m.faces[0].numVertexes = 1000; b = m.build(); }, "refers to vertices"},
        {"even patch size", [](Map& m, Bytes& b) { m.faces[2].sx = 4; b = m.build(); }, "odd"},
        {"patch bigger than its vertices", [](Map& m, Bytes& b) { m.faces[2].sx = 5; b = m.build(); }, "only 9 vertices"},
        {"unknown shader", [](Map& m, Bytes& b) { m.faces[1].texture = 7; b = m.build(); }, "names shader 7"},
        {"unknown face type", [](Map& m, Bytes& b) { m.faces[0].type = 9; b = m.build(); }, "unknown type 9"},
        {"overlapping patches beyond any real map",
         [](Map& m, Bytes& b) {
             for (int i = 0; i < 400; ++i) m.faces.push_back(m.faces[2]);
             b = m.build();
         },
         "exceed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Map m = sampleMap();
        Bytes b = m.build();
        c.mutate(m, b);
        const std::string err = readers_b::loadError(b.b, "maps/bad.bsp");
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(err.rfind("maps/bad.bsp", 0), 0u) << err;
    }
}

}  // namespace

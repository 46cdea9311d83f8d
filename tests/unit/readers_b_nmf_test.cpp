#include <gtest/gtest.h>

#include "readers_b_bytes.h"

using readers_b::Bytes;

namespace {

struct Corner {
    float p[3], n[3], uv[2];
};

// Triangles as the file stores them: three positions, three normals, three
// texture coordinates.
Bytes triangles(const std::vector<std::array<Corner, 3>>& tris) {
    Bytes b;
    for (const auto& t : tris) {
        for (const Corner& c : t)
            for (float f : c.p) b.f32(f);
        for (const Corner& c : t)
            for (float f : c.n) b.f32(f);
        for (const Corner& c : t) b.f32(c.uv[0]).f32(c.uv[1]);
    }
    return b;
}

Bytes chunk(const std::string& tag, const Bytes& body) {
    Bytes b;
    b.raw(tag).u32(static_cast<uint32_t>(body.size())).append(body);
    return b;
}

const Corner c0{{0, 0, 0}, {0, 0, 1}, {0, 0}}, c1{{1, 0, 0}, {0, 0, 1}, {1, 0}}, c2{{1, 1, 0}, {0, 0, 1}, {1, 1}},
    c3{{0, 1, 0}, {0, 0, 1}, {0, 1}};
// A quad split along a diagonal: two corners shared.
const std::vector<std::array<Corner, 3>> quad{{c0, c1, c2}, {c0, c2, c3}};

Bytes chunked(const std::vector<std::array<Corner, 3>>& tris, int32_t count) {
    Bytes tri;
    tri.i32(count).append(triangles(tris));
    Bytes junk;
    junk.raw("unknown data");
    Bytes body = chunk("JUNK", junk);
    body.append(chunk("TRIS", tri));
    return chunk("NMF ", body);
}

TEST(ReadersBNmf, WeldsIdenticalCornersInBothLayouts) {
    Bytes old;
    old.i32(2).append(triangles(quad));
    for (const Bytes& file : {chunked(quad, 2), old}) {
        tv::TMeshModel m = readers_b::load(file.b, "normals.nmf");
        ASSERT_EQ(m.MeshObjects.size(), 1u);
        const tv::TMeshObject& o = m.MeshObjects[0];
        EXPECT_EQ(o.Vertices.size(), 4u);
        EXPECT_EQ(o.TriangleCount(), 2);
        ASSERT_EQ(o.Normals.size(), 4u);
        ASSERT_EQ(o.TexCoords.size(), 4u);
        const auto& idx = o.FaceGroups[0].VertexIndices;
        EXPECT_EQ(idx, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
        EXPECT_EQ(o.TexCoords[2].x, 1);
        EXPECT_EQ(o.TexCoords[2].y, 1);
    }
}

TEST(ReadersBNmf, CornersThatDifferInNormalOrUvStayApart) {
    Corner c2n = c2, c0uv = c0;
    c2n.n[0] = 1;
    c0uv.uv[0] = 0.5f;
    tv::TMeshModel m = readers_b::load(chunked({{c0, c1, c2}, {c0uv, c2n, c3}}, 2).b, "n.nmf");
    EXPECT_EQ(m.MeshObjects[0].Vertices.size(), 6u);
}

TEST(ReadersBNmf, BrokenFilesFailWithTheProblem) {
    Bytes noTris = chunk("NMF ", chunk("JUNK", Bytes{}));
    Bytes lyingChunk = chunked(quad, 2);
    lyingChunk.setU32(4 + 4 + 8 + 12 + 4, 5000);  // the TRIS chunk's size
    Bytes oldWrongSize;
    oldWrongSize.i32(3).append(triangles(quad));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"too many triangles", chunked(quad, 3).b, "promises 3 records of 96 bytes"},
        {"huge count", chunked(quad, 0x7FFFFFFF).b, "promises 2147483647 records"},
        {"negative count", chunked(quad, -1).b, "negative count"},
        {"chunk past its parent", lyingChunk.b, "\"TRIS\" claims 5000 bytes"},
        {"no triangles", noTris.b, "no triangle chunk"},
        {"old layout of the wrong size", oldWrongSize.b, "3 triangles do not fill"},
        {"tiny", {1, 2}, "too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string err = readers_b::loadError(c.bytes, "bad.nmf");
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(err.rfind("bad.nmf: ", 0), 0u) << err;
    }
}

}  // namespace

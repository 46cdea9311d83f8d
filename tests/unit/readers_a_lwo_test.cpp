// LightWave objects from fixtures generated here: surfaces bound through
// polygon tags, UV maps with per-polygon overrides, image clips, the long
// index form, the older format's 1-based surfaces, and lying files.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "readers_a_test_util.h"

using namespace readers_a;

namespace {

// Big-endian IFF pieces. `s0` pads text (with its zero) to an even length.
Bytes s0(const std::string& s) {
    Bytes b;
    b.cstr(s);
    if (b.size() % 2) b.le<uint8_t>(0);
    return b;
}
Bytes chunk4(const char* id, const Bytes& body) {
    Bytes c;
    c.raw(id).be<uint32_t>(uint32_t(body.size())).append(body);
    if (body.size() % 2) c.le<uint8_t>(0);
    return c;
}
Bytes chunk2(const char* id, const Bytes& body) {
    Bytes c;
    c.raw(id).be<uint16_t>(uint16_t(body.size())).append(body);
    if (body.size() % 2) c.le<uint8_t>(0);
    return c;
}
Bytes vx4(uint32_t i) { return Bytes().be<uint32_t>(0xFF000000u | i); }
Bytes form(const char* type, const Bytes& chunks) {
    Bytes f;
    f.raw("FORM").be<uint32_t>(uint32_t(4 + chunks.size())).raw(type).append(chunks);
    return f;
}

struct Lwo2Layout {
    uint16_t lastCorner = 4;
    uint16_t tagOfPolygon1 = 1;
    uint16_t taggedPolygon = 1;
};

// Points 0..3 a unit square in z = 0 and point 4 at (0, 0, 2); polygon 0 the
// square (written with one long index), polygon 1 a triangle 0-3-4.
std::vector<uint8_t> makeLwo2(const Lwo2Layout& s) {
    Bytes pnts;
    for (auto [x, y, z] : {std::tuple{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 2}})
        pnts.be<float>(float(x)).be<float>(float(y)).be<float>(float(z));
    Bytes pols;
    pols.raw("FACE");
    pols.be<uint16_t>(4).be<uint16_t>(0).be<uint16_t>(3).append(vx4(2)).be<uint16_t>(1);  // clockwise from -Z
    pols.be<uint16_t>(3).be<uint16_t>(0).be<uint16_t>(s.lastCorner).be<uint16_t>(3);
    Bytes ptag;
    ptag.raw("SURF").be<uint16_t>(0).be<uint16_t>(0).be<uint16_t>(s.taggedPolygon).be<uint16_t>(s.tagOfPolygon1);
    Bytes vmap;
    vmap.raw("TXUV").be<uint16_t>(2).append(s0("uvs"));
    for (int p = 0; p < 4; ++p) vmap.be<uint16_t>(uint16_t(p)).be<float>(float(p % 2)).be<float>(float(p / 2));
    Bytes vmad;
    vmad.raw("TXUV").be<uint16_t>(2).append(s0("uvs")).be<uint16_t>(0).be<uint16_t>(1).be<float>(0.5f).be<float>(0.25f);
    Bytes clip;
    clip.be<uint32_t>(7).append(chunk2("STIL", s0("Images/wood.tga")));
    Bytes imap = s0("\x80");
    imap.append(chunk2("CHAN", Bytes().raw("COLR")));
    Bytes blok = chunk2("IMAP", imap);
    blok.append(chunk2("PROJ", Bytes().be<uint16_t>(5))).append(chunk2("IMAG", Bytes().be<uint16_t>(7)));
    blok.append(chunk2("VMAP", s0("uvs")));
    Bytes wood = s0("Wood");
    wood.append(s0("")).append(chunk2("COLR", Bytes().be<float>(1).be<float>(0.5f).be<float>(0).be<uint16_t>(0)));
    wood.append(chunk2("DIFF", Bytes().be<float>(0.5f).be<uint16_t>(0))).append(chunk2("BLOK", blok));
    Bytes metal = s0("Metal");
    metal.append(s0("")).append(chunk2(std::string{'S', 'P', 'E', 'C'}.c_str(), Bytes().be<float>(0.5f).be<uint16_t>(0)));
    metal.append(chunk2("GLOS", Bytes().be<float>(0.5f).be<uint16_t>(0)));
    metal.append(chunk2("TRAN", Bytes().be<float>(0.25f).be<uint16_t>(0)));
    Bytes layr;
    layr.be<uint16_t>(0).be<uint16_t>(0).be<float>(0).be<float>(0).be<float>(0).append(s0("Body"));
    Bytes all;
    all.append(chunk4("TAGS", s0("Wood").append(s0("Metal")))).append(chunk4("LAYR", layr));
    all.append(chunk4("PNTS", pnts)).append(chunk4("VMAP", vmap)).append(chunk4("POLS", pols));
    all.append(chunk4("PTAG", ptag)).append(chunk4("VMAD", vmad)).append(chunk4("CLIP", clip));
    all.append(chunk4("SURF", wood)).append(chunk4("SURF", metal));
    return form("LWO2", all).b;
}

TEST(ReadersALwo, SurfacesUvMapsAndClips) {
    tv::TMeshModel m = load(makeLwo2({}), "crate.lwo");
    ASSERT_EQ(m.MeshObjects.size(), 1u);
    const tv::TMeshObject& o = m.MeshObjects[0];
    EXPECT_EQ(o.Name, "Body");
    ASSERT_EQ(o.FaceGroups.size(), 2u);
    EXPECT_EQ(o.FaceGroups[0].MaterialName, "Wood");
    EXPECT_EQ(o.FaceGroups[0].TriangleCount(), 2);  // the square
    EXPECT_EQ(o.FaceGroups[1].MaterialName, "Metal");
    EXPECT_EQ(o.FaceGroups[1].TriangleCount(), 1);
    // Point 0 has an override in polygon 1, so it is split: 4 + 1 + 1 vertices.
    ASSERT_EQ(o.Vertices.size(), 6u);
    ASSERT_EQ(o.TexCoords.size(), 6u);
    bool sawOverride = false, sawPoint4 = false;
    for (size_t v = 0; v < o.Vertices.size(); ++v) {
        if (o.TexCoords[v] == (tv::TAffineVector{0.5f, 0.25f, 0})) sawOverride = true;
        if (o.Vertices[v] == (tv::TAffineVector{0, 0, -2})) sawPoint4 = true;  // Z mirrored
    }
    EXPECT_TRUE(sawOverride);
    EXPECT_TRUE(sawPoint4);
    // The square, clockwise from -Z in LightWave, faces +Z here and is wound
    // counter-clockwise about that normal.
    const std::vector<uint32_t>& sq = o.FaceGroups[0].VertexIndices;
    const tv::TAffineVector n = tv::cross(o.Vertices[sq[1]] - o.Vertices[sq[0]], o.Vertices[sq[2]] - o.Vertices[sq[0]]);
    EXPECT_GT(n.z, 0);

    ASSERT_EQ(m.Materials.size(), 2u);
    const tv::TMeshMaterial& wood = m.Materials[0];
    EXPECT_EQ(wood.Name, "Wood");
    EXPECT_EQ(wood.Diffuse, (tv::TColorVector{0.5f, 0.25f, 0, 1}));
    EXPECT_EQ(wood.TextureFile, "Images/wood.tga");
    const tv::TMeshMaterial& metal = m.Materials[1];
    EXPECT_FLOAT_EQ(metal.Diffuse.w, 0.75f);
    EXPECT_FLOAT_EQ(metal.Shininess, 64);
    EXPECT_EQ(metal.Specular, (tv::TColorVector{0.5f, 0.5f, 0.5f, 0.75f}));
}

TEST(ReadersALwo, OlderFormatSurfacesCountFromOne) {
    Bytes pnts;
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) pnts.be<float>(float(x)).be<float>(float(y)).be<float>(0);
    Bytes pols;
    pols.be<uint16_t>(3).be<uint16_t>(0).be<uint16_t>(2).be<uint16_t>(1).be<int16_t>(2);
    // A negative surface announces one detail polygon, which follows inline.
    pols.be<uint16_t>(3).be<uint16_t>(0).be<uint16_t>(3).be<uint16_t>(2).be<int16_t>(-1).be<uint16_t>(1);
    pols.be<uint16_t>(3).be<uint16_t>(1).be<uint16_t>(2).be<uint16_t>(3).be<int16_t>(1);
    Bytes surf = s0("Red");
    surf.append(chunk2("COLR", Bytes().le<uint8_t>(255).le<uint8_t>(0).le<uint8_t>(0).le<uint8_t>(0)));
    surf.append(chunk2("VDIF", Bytes().be<float>(0.5f)));
    Bytes all = chunk4("PNTS", pnts);
    all.append(chunk4("SRFS", s0("Red").append(s0("Blue")))).append(chunk4("POLS", pols)).append(chunk4("SURF", surf));
    tv::TMeshModel m = load(form("LWOB", all).b, "old.lwo");
    ASSERT_EQ(m.MeshObjects.size(), 1u);
    const tv::TMeshObject& o = m.MeshObjects[0];
    ASSERT_EQ(o.FaceGroups.size(), 2u);
    EXPECT_EQ(o.FaceGroups[0].MaterialName, "Blue");
    EXPECT_EQ(o.FaceGroups[0].TriangleCount(), 1);
    EXPECT_EQ(o.FaceGroups[1].MaterialName, "Red");
    EXPECT_EQ(o.FaceGroups[1].TriangleCount(), 2);
    ASSERT_EQ(m.Materials.size(), 1u);  // only Red has a SURF chunk
    EXPECT_EQ(m.Materials[0].Diffuse, (tv::TColorVector{0.5f, 0, 0, 1}));
}

TEST(ReadersALwo, MalformedFilesFailWithAMessage) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* expect;
    };
    Lwo2Layout pastPoints, badTag, badPolygon;
    pastPoints.lastCorner = 5;
    badTag.tagOfPolygon1 = 9;
    badPolygon.taggedPolygon = 2;
    const Case cases[] = {
        {"corner past the points", makeLwo2(pastPoints), "names point 5 of 5"},
        {"tag past the tag list", makeLwo2(badTag), "names tag 9 of 2"},
        {"tag for a missing polygon", makeLwo2(badPolygon), "names polygon 2 of 2"},
        {"later format", form("LWO3", Bytes()).b, "not supported"},
        {"not an object", form("ILBM", Bytes()).b, "not a LightWave object"},
        {"no form", std::vector<uint8_t>(40, 0), "no FORM header"},
        {"old format surface 0", form("LWOB", chunk4("PNTS", Bytes().be<float>(0).be<float>(0).be<float>(0))
                                                  .append(chunk4("POLS", Bytes().be<uint16_t>(1).be<uint16_t>(0).be<int16_t>(0)))).b,
         "names surface 0 of 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string err = loadError(c.bytes, "bad.lwo");
        EXPECT_NE(err.find("bad.lwo"), std::string::npos) << err;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
}

}  // namespace

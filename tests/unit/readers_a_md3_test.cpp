// Quake III models from a fixture generated here: surfaces, frames as morph
// targets, packed normals, shaders and tags, and files that lie.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "readers_a_test_util.h"

using namespace readers_a;

namespace {

struct Md3Layout {
    int frames = 2;
    int surfaceFrames = 2;
    int tags = 1;
    std::vector<int32_t> triangle = {0, 1, 2};
    int32_t version = 15;
    int32_t surfaceEnd = -1;  // -1: the surface's true length
    int32_t numTags = -1;     // -1: `tags`
};

// Three vertices per frame; frame f moves vertex 0 up by f. Normals point
// along +Z, +X and +Y (latitude/longitude bytes 0/0, 0/64, 64/64).
std::vector<uint8_t> makeMd3(const Md3Layout& s) {
    const int F = s.frames, T = s.tags, SF = s.surfaceFrames;
    Bytes surface;
    const int32_t nTris = static_cast<int32_t>(s.triangle.size() / 3), nVerts = 3, nShaders = 1;
    const int32_t ofsShaders = 108, ofsTris = ofsShaders + 68 * nShaders, ofsST = ofsTris + 12 * nTris,
                  ofsXyz = ofsST + 8 * nVerts, ofsEnd = ofsXyz + 8 * nVerts * SF;
    surface.raw("IDP3").fixed("h_head", 64).le<int32_t>(0).le<int32_t>(SF).le<int32_t>(nShaders);
    surface.le<int32_t>(nVerts).le<int32_t>(nTris).le<int32_t>(ofsTris).le<int32_t>(ofsShaders);
    surface.le<int32_t>(ofsST).le<int32_t>(ofsXyz).le<int32_t>(s.surfaceEnd >= 0 ? s.surfaceEnd : ofsEnd);
    surface.fixed("models/players/head.tga", 64).le<int32_t>(0);
    for (int32_t i : s.triangle) surface.le<int32_t>(i);
    for (int v = 0; v < nVerts; ++v) surface.le<float>(0.25f * float(v)).le<float>(0.5f);
    const uint16_t normals[3] = {0x0000, 0x0040, 0x4040};
    for (int f = 0; f < SF; ++f)
        for (int v = 0; v < nVerts; ++v)
            surface.le<int16_t>(int16_t(64 * v)).le<int16_t>(-32).le<int16_t>(int16_t(64 * f)).le<uint16_t>(normals[v]);

    Bytes b;
    const int32_t ofsFrames = 108, ofsTags = ofsFrames + 56 * F, ofsSurfaces = ofsTags + 112 * F * T;
    b.raw("IDP3").le<int32_t>(s.version).fixed("model", 64).le<int32_t>(0).le<int32_t>(F);
    b.le<int32_t>(s.numTags >= 0 ? s.numTags : T).le<int32_t>(1).le<int32_t>(0);
    b.le<int32_t>(ofsFrames).le<int32_t>(ofsTags).le<int32_t>(ofsSurfaces).le<int32_t>(ofsSurfaces + int32_t(surface.size()));
    for (int f = 0; f < F; ++f) {
        for (int k = 0; k < 10; ++k) b.le<float>(0);
        b.fixed("run" + std::to_string(f + 1), 16);
    }
    for (int f = 0; f < F; ++f)
        for (int t = 0; t < T; ++t) {
            b.fixed("tag_weapon", 64).le<float>(10.0f * float(f)).le<float>(2).le<float>(3);
            // Axes: X -> Y, Y -> -X, Z -> Z (a quarter turn about Z).
            for (float v : {0.f, 1.f, 0.f, -1.f, 0.f, 0.f, 0.f, 0.f, 1.f}) b.le<float>(v);
        }
    return b.append(surface).b;
}

TEST(ReadersAMd3, SurfaceFramesShadersAndTags) {
    tv::TMeshModel m = load(makeMd3({}), "head.md3");
    ASSERT_EQ(m.MeshObjects.size(), 1u);
    const tv::TMeshObject& o = m.MeshObjects[0];
    EXPECT_EQ(o.Name, "h_head");
    ASSERT_EQ(o.MorphTargets.size(), 2u);
    EXPECT_EQ(o.MorphTargets[0].Name, "run1");
    EXPECT_EQ(o.MorphTargets[1].Name, "run2");
    // Positions are 1/64 units; frame 1 lifts every vertex by one unit.
    EXPECT_EQ(o.MorphTargets[0].Vertices[1], (tv::TAffineVector{1, -0.5f, 0}));
    EXPECT_EQ(o.MorphTargets[1].Vertices[2], (tv::TAffineVector{2, -0.5f, 1}));
    EXPECT_EQ(o.Vertices, o.MorphTargets[0].Vertices);
    const tv::TAffineVector expectNormal[3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(o.Normals[v][k], expectNormal[v][k], 1e-5) << v << "," << k;
    // The file's top-left texture origin becomes the bottom-left one.
    EXPECT_FLOAT_EQ(o.TexCoords[2].x, 0.5f);
    EXPECT_FLOAT_EQ(o.TexCoords[2].y, 0.5f);
    // Clockwise file triangles come out counter-clockwise.
    ASSERT_EQ(o.FaceGroups.size(), 1u);
    EXPECT_EQ(o.FaceGroups[0].VertexIndices, (std::vector<uint32_t>{0, 2, 1}));
    EXPECT_EQ(o.FaceGroups[0].MaterialName, "models/players/head.tga");
    ASSERT_EQ(m.Materials.size(), 1u);
    EXPECT_EQ(m.Materials[0].TextureFile, "models/players/head.tga");

    ASSERT_EQ(m.Tags.size(), 1u);
    EXPECT_EQ(m.Tags[0].Name, "tag_weapon");
    ASSERT_EQ(m.Tags[0].Frames.size(), 2u);
    const tv::TMatrix& t1 = m.Tags[0].Frames[1];
    EXPECT_EQ(t1[3], (tv::TVector{10, 2, 3, 1}));
    // A child's +X lands on the parent's +Y through the row-vector matrix.
    const tv::TVector p = tv::TVector{1, 0, 0, 1} * t1;
    EXPECT_EQ(p, (tv::TVector{10, 3, 3, 1}));
}

TEST(ReadersAMd3, SurfaceWithExtraFramesIsCutToTheModels) {
    Md3Layout s;
    s.frames = 1;
    s.surfaceFrames = 3;
    tv::TMeshModel m = load(makeMd3(s), "a.md3");
    ASSERT_EQ(m.MeshObjects.size(), 1u);
    EXPECT_EQ(m.MeshObjects[0].MorphTargets.size(), 1u);
}

TEST(ReadersAMd3, MalformedFilesFailWithAMessage) {
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> make;
        const char* expect;
    };
    const Case cases[] = {
        {"vertex past the list", [] { Md3Layout s; s.triangle = {0, 1, 3}; return makeMd3(s); }, "names vertex 3 of 3"},
        {"negative index", [] { Md3Layout s; s.triangle = {0, -1, 2}; return makeMd3(s); }, "names vertex -1"},
        {"wrong version", [] { Md3Layout s; s.version = 14; return makeMd3(s); }, "version 14"},
        {"surface length that does not advance",
         [] { Md3Layout s; s.surfaceEnd = 0; auto b = makeMd3(s); b[84] = 2; return b; }, "claims a length of 0"},
        {"tag count past the file", [] { Md3Layout s; s.numTags = 1 << 28; return makeMd3(s); }, "records"},
        // Tag records come per frame: with no frames a huge tag count must
        // not be allocated for.
        {"tag count without frames",
         [] { Md3Layout s; s.frames = 0; s.surfaceFrames = 0; s.numTags = 1 << 30; return makeMd3(s); }, "no frame"},
        {"truncated", [] { auto b = makeMd3({}); b.resize(b.size() - 10); return b; }, "remain"},
        {"not a model", [] { return std::vector<uint8_t>(200, 'x'); }, "IDP3"},
        {"too short", [] { return std::vector<uint8_t>{'I', 'D', 'P', '3'}; }, "too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string err = loadError(c.make(), "bad.md3");
        EXPECT_NE(err.find("bad.md3"), std::string::npos) << err;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
}

}  // namespace

// The model readers against real files written by other tools (Debian's
// assimp-testmodels package). Expected counts come from the files' own
// headers, read here independently, or were checked by hand in the bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "readers_a_test_util.h"

using namespace readers_a;
namespace fs = std::filesystem;

namespace {

const fs::path kModels = "/usr/share/assimp/models";

#define REQUIRE_MODELS()                                                                      \
    if (!fs::is_directory(kModels)) GTEST_SKIP() << "assimp-testmodels is not installed"

template <class T>
T at(const std::vector<uint8_t>& b, size_t off) {
    T v{};
    if (off + sizeof(T) <= b.size()) std::memcpy(&v, b.data() + off, sizeof(T));
    return v;
}

TEST(ReadersARealFiles, Md2MatchesItsHeader) {
    REQUIRE_MODELS();
    for (const char* name : {"MD2/faerie.md2", "MD2/sydney.md2"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = readFile(kModels / name);
        const int32_t numVertices = at<int32_t>(bytes, 24), numTriangles = at<int32_t>(bytes, 32);
        const int32_t numFrames = at<int32_t>(bytes, 40), ofsFrames = at<int32_t>(bytes, 56);
        const std::string firstFrame(reinterpret_cast<const char*>(bytes.data()) + ofsFrames + 24);

        tv::TMeshModel m = load(bytes, name);
        ASSERT_EQ(m.MeshObjects.size(), 1u);
        const tv::TMeshObject& o = m.MeshObjects[0];
        EXPECT_EQ(o.TriangleCount(), numTriangles);
        ASSERT_EQ(o.MorphTargets.size(), static_cast<size_t>(numFrames));
        EXPECT_EQ(o.MorphTargets[0].Name, firstFrame.substr(0, 16));
        // Corners with different texture coordinates split vertices, never merge them.
        EXPECT_GE(o.Vertices.size(), static_cast<size_t>(numVertices));
        EXPECT_EQ(o.TexCoords.size(), o.Vertices.size());
        for (const tv::TMeshMorphTarget& t : o.MorphTargets) {
            ASSERT_EQ(t.Vertices.size(), o.Vertices.size());
            ASSERT_EQ(t.Normals.size(), o.Vertices.size());
        }
        EXPECT_TRUE(indicesInRange(m));
    }
}

TEST(ReadersARealFiles, Ms3dMatchesItsHeader) {
    REQUIRE_MODELS();
    for (const char* name : {"MS3D/Wuson.ms3d", "MS3D/jeep1.ms3d", "MS3D/twospheres_withmats.ms3d"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = readFile(kModels / name);
        // Walk the fixed-size tables to the groups and count their triangles.
        size_t p = 14;
        p += 2 + at<uint16_t>(bytes, p) * 15u;
        p += 2 + at<uint16_t>(bytes, p) * 70u;
        const uint16_t groups = at<uint16_t>(bytes, p);
        p += 2;
        size_t groupTriangles = 0;
        for (uint16_t g = 0; g < groups; ++g) {
            const uint16_t n = at<uint16_t>(bytes, p + 33);
            groupTriangles += n;
            p += 33 + 2 + 2u * n + 1;
        }
        const uint16_t materials = at<uint16_t>(bytes, p);

        tv::TMeshModel m = load(bytes, name);
        EXPECT_EQ(m.MeshObjects.size(), groups);
        EXPECT_EQ(triangleCount(m), groupTriangles);
        EXPECT_EQ(m.Materials.size(), materials);
        EXPECT_TRUE(indicesInRange(m));
        for (const tv::TMeshObject& o : m.MeshObjects) {
            EXPECT_EQ(o.Normals.size(), o.Vertices.size());
            EXPECT_EQ(o.TexCoords.size(), o.Vertices.size());
        }
    }
}

TEST(ReadersARealFiles, Ms3dTextureNameAsStored) {
    REQUIRE_MODELS();
    tv::TMeshModel m = load(readFile(kModels / "MS3D/jeep1.ms3d"), "jeep1.ms3d");
    ASSERT_EQ(m.Materials.size(), 1u);
    EXPECT_EQ(m.Materials[0].TextureFile, ".\\jeep1.jpg");
}

TEST(ReadersARealFiles, SmdMatchesItsText) {
    REQUIRE_MODELS();
    for (const char* name : {"SMD/triangle.smd", "SMD/holy_grailref.smd", "SMD/WusonSMD.smd"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = readFile(kModels / name);
        // Count the lines of the nodes and triangles blocks.
        std::istringstream text(std::string(bytes.begin(), bytes.end()));
        std::string line, block;
        size_t nodes = 0, triangleLines = 0;
        while (std::getline(text, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const size_t b = line.find_first_not_of(" \t");
            const std::string word = b == std::string::npos ? "" : line.substr(b, line.find_first_of(" \t", b) - b);
            if (word.empty()) continue;
            if (block.empty()) {
                if (word == "nodes" || word == "triangles" || word == "skeleton") block = word;
            } else if (word == "end") {
                block.clear();
            } else if (block == "nodes") {
                ++nodes;
            } else if (block == "triangles") {
                ++triangleLines;
            }
        }
        tv::TMeshModel m = load(bytes, name);
        EXPECT_EQ(m.Skeleton.Bones.size(), nodes);
        EXPECT_EQ(triangleCount(m), triangleLines / 4);  // a material line and three vertex lines each
        EXPECT_EQ(m.Skeleton.Frames.size(), 1u);
        EXPECT_TRUE(indicesInRange(m));
        ASSERT_EQ(m.MeshObjects.size(), 1u);
        EXPECT_EQ(m.MeshObjects[0].BoneWeights.size(), m.MeshObjects[0].Vertices.size());
    }
}

// Face and point counts read from the FACE_ARRAY / POINT_ARRAY chunks and
// polygon lists by hand.
struct CountCase {
    const char* file;
    size_t meshObjects, triangles, materials;
    const char* firstTexture;  // of the first material, "" for none
};

// The case's file, loaded, with the counts every reader must get right
// checked; the caller goes on only when the material count matched.
tv::TMeshModel loadCounted(const CountCase& c, bool& materialsMatch) {
    tv::TMeshModel m = load(readFile(kModels / c.file), c.file);
    EXPECT_EQ(m.MeshObjects.size(), c.meshObjects);
    EXPECT_EQ(triangleCount(m), c.triangles);
    EXPECT_EQ(m.Materials.size(), c.materials);
    EXPECT_TRUE(indicesInRange(m));
    materialsMatch = m.Materials.size() == c.materials;
    return m;
}

TEST(ReadersARealFiles, ThreeDsCounts) {
    REQUIRE_MODELS();
    const CountCase cases[] = {
        {"3DS/RotatingCube.3DS", 1, 12, 0, ""},
        {"3DS/CameraRollAnimWithChildObject.3ds", 2, 24, 0, ""},
        {"3DS/cube_with_diffuse_texture.3DS", 1, 12, 1, "TEST.PNG"},
        {"3DS/cubes_with_alpha.3DS", 5, 60, 5, ""},
        {"3DS/fels.3ds", 1, 768, 1, ""},
        {"3DS/test1.3ds", 9, 108, 3, "IMAGE1.JPG"},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.file);
        bool materialsMatch = false;
        tv::TMeshModel m = loadCounted(c, materialsMatch);
        ASSERT_TRUE(materialsMatch);
        if (c.materials) {
            EXPECT_EQ(m.Materials[0].TextureFile, c.firstTexture);
        }
        // Every face group names a material the file defines, or none.
        for (const tv::TMeshObject& o : m.MeshObjects)
            for (const tv::TFaceGroup& g : o.FaceGroups) {
                if (g.MaterialName.empty()) continue;
                bool found = false;
                for (const tv::TMeshMaterial& mat : m.Materials) found = found || mat.Name == g.MaterialName;
                EXPECT_TRUE(found) << g.MaterialName;
            }
    }
}

TEST(ReadersARealFiles, ThreeDsTransparencyBecomesAlpha) {
    REQUIRE_MODELS();
    tv::TMeshModel m = load(readFile(kModels / "3DS/cubes_with_alpha.3DS"), "cubes_with_alpha.3ds");
    bool anyTranslucent = false;
    for (const tv::TMeshMaterial& mat : m.Materials) {
        EXPECT_GE(mat.Diffuse.w, 0.0f);
        EXPECT_LE(mat.Diffuse.w, 1.0f);
        anyTranslucent = anyTranslucent || mat.Diffuse.w < 1.0f;
    }
    EXPECT_TRUE(anyTranslucent);
}

TEST(ReadersARealFiles, LightWaveCounts) {
    REQUIRE_MODELS();
    const CountCase cases[] = {
        {"LWO/LWO2/boxuv.lwo", 1, 12, 1, "boxuv.png"},
        {"LWO/LWO2/uvtest.lwo", 1, 32, 16, "uvtest.png"},
        {"LWO/LWO2/hierarchy.lwo", 4, 564, 3, ""},
        {"LWO/LWO2/concave_polygon.lwo", 1, 64, 1, ""},
        {"LWO/LWO2/UglyVertexColors.lwo", 1, 3202, 3, ""},
        {"LWO/LWOB/sphere_with_mat_gloss_10pc.lwo", 1, 528, 1, ""},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.file);
        bool materialsMatch = false;
        tv::TMeshModel m = loadCounted(c, materialsMatch);
        ASSERT_TRUE(materialsMatch);
        if (c.materials && *c.firstTexture) {
            bool found = false;
            for (const tv::TMeshMaterial& mat : m.Materials) found = found || mat.TextureFile == c.firstTexture;
            EXPECT_TRUE(found) << c.firstTexture;
        }
    }
}

TEST(ReadersARealFiles, LightWaveUvMapReachesEveryVertex) {
    REQUIRE_MODELS();
    tv::TMeshModel m = load(readFile(kModels / "LWO/LWO2/boxuv.lwo"), "boxuv.lwo");
    ASSERT_EQ(m.MeshObjects.size(), 1u);
    const tv::TMeshObject& o = m.MeshObjects[0];
    ASSERT_EQ(o.TexCoords.size(), o.Vertices.size());
    bool nonZero = false;
    for (const tv::TAffineVector& t : o.TexCoords) {
        EXPECT_GE(t.x, -0.001f);
        EXPECT_LE(t.x, 1.001f);
        EXPECT_GE(t.y, -0.001f);
        EXPECT_LE(t.y, 1.001f);
        nonZero = nonZero || t.x != 0 || t.y != 0;
    }
    EXPECT_TRUE(nonZero);
}

// Textures placed by projection get coordinates computed from the points:
// the texture spans the object, so they fill 0..1 (a wrapped seam may reach
// past 1 on the far side).
TEST(ReadersARealFiles, LightWaveProjectedTexturesGetCoordinates) {
    REQUIRE_MODELS();
    for (const char* name : {"earth_planar_x.lwo", "earth_planar_y.lwo", "earth_planar_z.lwo", "earth_cylindrical_x.lwo",
                             "earth_cylindrical_y.lwo", "earth_spherical_z.lwo"}) {
        SCOPED_TRACE(name);
        tv::TMeshModel m = load(readFile(kModels / "LWO/LWO2/MappingModes" / name), name);
        ASSERT_EQ(m.MeshObjects.size(), 1u);
        const tv::TMeshObject& o = m.MeshObjects[0];
        ASSERT_EQ(o.TexCoords.size(), o.Vertices.size());
        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
        for (const tv::TAffineVector& t : o.TexCoords)
            for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], t[k]), hi[k] = std::max(hi[k], t[k]);
        for (int k = 0; k < 2; ++k) {
            EXPECT_GE(lo[k], -0.01f) << k;
            EXPECT_LE(hi[k], k == 0 ? 1.51f : 1.01f) << k;
            EXPECT_GT(hi[k] - lo[k], 0.9f) << k;
        }
    }
}

// A concave polygon must be cut into triangles that cover it exactly once:
// their areas add up to the polygon's, which a plain fan overshoots.
TEST(ReadersARealFiles, LightWaveConcavePolygonCoveredOnce) {
    REQUIRE_MODELS();
    tv::TMeshModel m = load(readFile(kModels / "LWO/LWO2/concave_polygon.lwo"), "concave_polygon.lwo");
    ASSERT_EQ(m.MeshObjects.size(), 1u);
    const tv::TMeshObject& o = m.MeshObjects[0];
    const std::vector<uint32_t>& idx = o.FaceGroups.at(0).VertexIndices;
    tv::TAffineVector sum;
    double absolute = 0;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        const tv::TAffineVector n =
            tv::cross(o.Vertices[idx[i + 1]] - o.Vertices[idx[i]], o.Vertices[idx[i + 2]] - o.Vertices[idx[i]]);
        sum = sum + n;
        absolute += tv::length(n);
    }
    // All triangles face the same way: the signed and unsigned totals agree.
    EXPECT_NEAR(tv::length(sum), absolute, absolute * 1e-3);
}

// Convex closed models: every triangle, taken counter-clockwise, must face
// away from the centre, and the stored or computed normals must agree. This
// is what catches a format's winding or handedness handled the wrong way.
TEST(ReadersARealFiles, ConvexModelsFaceOutward) {
    REQUIRE_MODELS();
    for (const char* name : {"LWO/LWO2/sphere_with_mat_gloss_10pc.lwo", "LWO/LWOB/sphere_with_mat_gloss_10pc.lwo",
                             "LWS/simple_cube.lwo", "3DS/RotatingCube.3DS", "MS3D/twospheres.ms3d"}) {
        SCOPED_TRACE(name);
        tv::TMeshModel m = load(readFile(kModels / name), name);
        ASSERT_FALSE(m.MeshObjects.empty());
        for (const tv::TMeshObject& o : m.MeshObjects) {
            tv::TAffineVector centre;
            for (const tv::TAffineVector& v : o.Vertices) centre = centre + v;
            centre = centre * (1.0f / float(o.Vertices.size()));
            size_t inward = 0, disagreeing = 0, total = 0;
            for (const tv::TFaceGroup& g : o.FaceGroups)
                for (size_t k = 0; k + 2 < g.VertexIndices.size(); k += 3) {
                    const tv::TAffineVector &a = o.Vertices[g.VertexIndices[k]], &b = o.Vertices[g.VertexIndices[k + 1]],
                                            &c = o.Vertices[g.VertexIndices[k + 2]];
                    const tv::TAffineVector n = tv::cross(b - a, c - a);
                    inward += tv::dot(n, (a + b + c) * (1.0f / 3) - centre) <= 0;
                    disagreeing += tv::dot(n, o.Normals.at(g.VertexIndices[k])) <= 0;
                    ++total;
                }
            EXPECT_GT(total, 0u);
            EXPECT_EQ(inward, 0u) << o.Name;
            EXPECT_EQ(disagreeing, 0u) << o.Name;
        }
    }
}

TEST(ReadersARealFiles, EmptyFilesFailCleanly) {
    REQUIRE_MODELS();
    for (const char* name : {"invalid/empty.3ds", "invalid/empty.lwo", "invalid/empty.smd"}) {
        SCOPED_TRACE(name);
        const std::string path = (kModels / name).string();
        const std::string err = loadError(readFile(path), path);
        EXPECT_NE(err.find(path), std::string::npos) << err;
    }
}

// Cut or damaged copies of real files either load into a consistent model
// or fail with a message; nothing in between.
TEST(ReadersARealFiles, TruncatedAndDamagedCopiesNeverMisbehave) {
    REQUIRE_MODELS();
    for (const char* name : {"MD2/faerie.md2", "MS3D/twospheres_withmats.ms3d", "SMD/holy_grailref.smd",
                             "3DS/test1.3ds", "LWO/LWO2/uvtest.lwo", "LWO/LWOB/sphere_with_mat_gloss_10pc.lwo"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> whole = readFile(kModels / name);
        ASSERT_FALSE(whole.empty());
        uint32_t seed = 12345;
        for (int cut = 0; cut < 24; ++cut) {
            std::vector<uint8_t> b(whole.begin(), whole.begin() + static_cast<long>(whole.size() * cut / 24));
            if (cut % 2) {
                b = whole;
                for (int k = 0; k < 8; ++k) {
                    seed = seed * 1103515245u + 12345u;
                    b[(seed >> 8) % b.size()] ^= static_cast<uint8_t>(seed >> 24 | 1);
                }
            }
            try {
                tv::TMeshModel m = load(b, name);
                EXPECT_TRUE(indicesInRange(m));
            } catch (const tv::EngineError& e) {
                EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
            }
        }
    }
}

}  // namespace

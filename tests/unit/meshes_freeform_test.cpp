// Loading model files into a freeform: the order of the steps, the failure
// texts, materials put into the library, loading through an archive, and
// the glsm round trip of real models.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files/file_access.h"
#include "platform/files/pak_archive.h"
#include "platform/materials/material.h"
#include "platform/meshes/freeform.h"
#include "platform/meshes/glsm_writer.h"
#include "platform/meshes/mesh_edit.h"
#include "platform/scene/scene.h"
#include "tests/support/pak_writer.h"
#include "tests/unit/meshes_test_support.h"

using namespace tv;
namespace fs = std::filesystem;

namespace {

class MeshesFreeform : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("meshcore_ff_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        files::setFileSource(nullptr);
        fs::remove_all(dir_);
    }
    std::string write(const std::string& name, const std::string& text) {
        std::string p = (dir_ / name).string();
        tvtest::writeFile(p, meshtest::bytesOf(text));
        return p;
    }
    std::string failureOf(TGLBaseMesh& m, const std::string& name) {
        try {
            m.LoadFromFile(name);
        } catch (const EngineError& e) {
            return e.what();
        }
        return {};
    }

    fs::path dir_;
    TGLScene scene_{nullptr};
};

const char* kCubeObj =
    "mtllib cube.mtl\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    "usemtl shiny\nf 1 2 3 4\nf 5 6 7 8\n"
    "usemtl dull\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";
const char* kCubeMtl =
    "newmtl shiny\nKa 0.1 0.1 0.1\nKd 1 0 0\nKs 1 1 1\nNs 500\nd 0.5\n"
    "newmtl dull\nKd 0 0 1\nmap_Kd -s 1 1 1 missing picture.bmp\n";

}  // namespace

TEST_F(MeshesFreeform, LoadsAndAddsTheModelsMaterialsTheLibraryLacks) {
    std::string obj = write("cube.obj", kCubeObj);
    write("cube.mtl", kCubeMtl);
    TGLMaterialLibrary lib(nullptr);
    lib.Materials().Add().SetName("dull");  // already there: left as it is
    lib.Materials()[0].Material.FrontProperties.Diffuse = {0, 1, 0, 1};
    TGLFreeForm ff(&scene_);
    ff.SetMaterialLibrary(&lib);
    ff.LoadFromFile(obj);

    ASSERT_EQ(ff.MeshObjects().size(), 1u);
    EXPECT_EQ(ff.MeshObjects()[0].TriangleCount(), 12);
    EXPECT_EQ(ff.MeshObjects()[0].FaceGroups.size(), 2u);
    ASSERT_EQ(lib.Materials().Count(), 2);
    TGLLibMaterial* shiny = lib.Materials().GetLibMaterialByName("shiny");
    ASSERT_NE(shiny, nullptr);
    EXPECT_EQ(shiny->Material.FrontProperties.Diffuse, (TColorVector{1, 0, 0, 0.5f}));
    EXPECT_EQ(shiny->Material.FrontProperties.Shininess, 64);
    EXPECT_EQ(shiny->Material.BlendingMode, TBlendingMode::bmTransparency);
    EXPECT_EQ(lib.Materials()[0].Material.FrontProperties.Diffuse, (TColorVector{0, 1, 0, 1}));
    // Face groups find their materials by name; the cache follows the library.
    EXPECT_EQ(ff.faceGroupMaterial(0, 0), shiny);
    EXPECT_EQ(ff.faceGroupMaterial(0, 1), &lib.Materials()[0]);
    ff.SetUseMeshMaterials(false);
    EXPECT_EQ(ff.faceGroupMaterial(0, 0), nullptr);
    // Normals were made for a file that has none.
    EXPECT_EQ(ff.MeshObjects()[0].Normals.size(), ff.MeshObjects()[0].Vertices.size());
}

TEST_F(MeshesFreeform, FailureTextsAndWhatIsLeft) {
    TGLFreeForm ff(&scene_);
    ff.LoadFromFile("");
    EXPECT_TRUE(ff.MeshObjects().empty());

    std::string missing = (dir_ / "nowhere.obj").string();
    EXPECT_EQ(failureOf(ff, missing), "File not found: \"" + missing + "\"");

    std::string good = write("good.stl", "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                                          "vertex 0 1 0\nendloop\nendfacet\nendsolid\n");
    ff.LoadFromFile(good);
    ASSERT_EQ(ff.MeshObjects().size(), 1u);
    // A later failing load leaves the mesh empty, not half-filled.
    std::string odd = write("odd.xyz", "data");
    EXPECT_NE(failureOf(ff, odd).find("\"xyz\""), std::string::npos);
    EXPECT_TRUE(ff.MeshObjects().empty());
    ff.LoadFromFile(good);
    std::string broken = write("broken.obj", "v 0 0 0\nf 1 2 3\n");
    EXPECT_NE(failureOf(ff, broken).find("broken.obj: line 2"), std::string::npos);
    EXPECT_TRUE(ff.MeshObjects().empty());
}

TEST_F(MeshesFreeform, LoadsThroughAMountedArchive) {
    std::string pak = (dir_ / "models.pak").string();
    tvtest::writeFile(pak, tvtest::makePak({{"models/cube.obj", kCubeObj}, {"models/cube.mtl", kCubeMtl}}));
    TGLVfsPAK archive(nullptr);
    archive.LoadFromFile(pak);
    TGLMaterialLibrary lib(nullptr);
    TGLFreeForm ff(&scene_);
    ff.SetMaterialLibrary(&lib);
    ff.LoadFromFile("MODELS\\Cube.OBJ");
    EXPECT_EQ(ff.MeshObjects()[0].TriangleCount(), 12);
    EXPECT_EQ(lib.Materials().Count(), 2);  // the .mtl came from the archive too
    // A name neither the archive nor the disk holds fails with the disk's error.
    EXPECT_NE(failureOf(ff, "models/none.obj"), "");
}

TEST_F(MeshesFreeform, VisibilityAndSecondCoords) {
    TGLFreeForm ff(&scene_);
    ff.LoadFromFile(write("two.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25 0.5\nvt 1 0\nvt 0 1 0.5\n"
                                     "g a\nf 1/1 2/2 3/3\ng b\nf 1 2 3\n"));
    ASSERT_EQ(ff.MeshObjects().size(), 2u);
    setMeshObjectVisible(ff, 0, false);
    EXPECT_FALSE(ff.MeshObjects()[0].Visible);
    EXPECT_TRUE(ff.MeshObjects()[1].Visible);
    EXPECT_THROW(setMeshObjectVisible(ff, 2, true), EngineError);

    copyTexCoordsToLightmap(ff, 0, ff, 0);
    const auto& lm = ff.MeshObjects()[0].LightMapTexCoords;
    ASSERT_EQ(lm.size(), 3u);
    EXPECT_EQ(lm[0], (TTexPoint{0.25f, 0.5f}));
    EXPECT_EQ(lm[2], (TTexPoint{0, 1}));
    // A source without texture coordinates leaves an empty list.
    copyTexCoordsToLightmap(ff, 0, ff, 1);
    EXPECT_TRUE(ff.MeshObjects()[0].LightMapTexCoords.empty());
}

TEST(MeshesGlsm, RoundTripKeepsTheWholeModel) {
    TMeshModel m;
    TMeshObject& o = m.MeshObjects.emplace_back();
    o.Name = "body";
    o.Visible = false;
    o.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    o.Normals.assign(4, {0, 0, 1});
    o.TexCoords = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.5f}};
    o.LightMapTexCoords = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    o.Colors.assign(4, {1, 0.5f, 0.25f, 1});
    o.FaceGroups.push_back({TFaceGroupMeshMode::fgmmTriangleStrip, {0, 1, 2, 3}, "skin", 0});
    o.MorphTargets.push_back({"wave", o.Vertices, o.Normals});
    o.BoneWeights.assign(4, {{0, 0.75f}, {1, 0.25f}});
    m.Skeleton.Bones = {{"root", 0, -1}, {"arm", 1, 0}};
    m.Skeleton.Frames.push_back({"pose", {{0, 0, 0}, {1, 2, 3}}, {{0, 0, 0}, {0.5f, 0, 0}}});
    m.Skeleton.BindPose = m.Skeleton.Frames[0];
    m.Materials.push_back({"skin", {0.1f, 0.2f, 0.3f, 1}, {0.4f, 0.5f, 0.6f, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, 20, "skin.bmp"});
    m.Lightmaps.push_back({"lm0", 1, 2, {1, 2, 3, 4, 5, 6}, ""});
    m.Tags.push_back({"tag_head", {TMatrix::identity()}});

    std::vector<uint8_t> bytes = writeGlsm(m);
    TMeshModel back = meshtest::readBytes("m.glsm", bytes);
    EXPECT_EQ(writeGlsm(back), bytes);
    ASSERT_EQ(back.MeshObjects.size(), 1u);
    EXPECT_EQ(back.MeshObjects[0].Name, "body");
    EXPECT_FALSE(back.MeshObjects[0].Visible);
    EXPECT_EQ(back.MeshObjects[0].FaceGroups[0].MaterialName, "skin");
    EXPECT_EQ(back.MeshObjects[0].BoneWeights[3][1].Weight, 0.25f);
    EXPECT_EQ(back.Skeleton.Bones[1].ParentIndex, 0);
    EXPECT_EQ(back.Lightmaps[0].RGB[5], 6);

    // Every truncation fails cleanly; a wrong index is named.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_NE(meshtest::readError("cut.glsm", cut), "") << n;
    }
    TMeshModel bad = m;
    bad.MeshObjects[0].FaceGroups[0].VertexIndices[2] = 9;
    EXPECT_NE(meshtest::readError("bad.glsm", writeGlsm(bad)).find("refers to vertex 9 of 4"), std::string::npos);
    std::vector<uint8_t> future = bytes;
    future[4] = 2;
    EXPECT_NE(meshtest::readError("new.glsm", future).find("version 2"), std::string::npos);
}

// Real files from the packaged test models: counts checked against the
// files' own data, and each one survives the glsm round trip unchanged.
TEST(MeshesRealFiles, CountsMatchTheFilesOwnData) {
    const fs::path root = "/usr/share/assimp/models";
    if (!fs::exists(root)) GTEST_SKIP() << "assimp-testmodels is not installed";
    struct Case {
        const char* file;
        int triangles;  // from the file's own face / facet / element counts
        size_t meshObjects;
    } cases[] = {
        {"OBJ/box.obj", 12, 1},            {"OBJ/spider.obj", 0, 0},    {"PLY/cube.ply", 12, 1},
        {"PLY/cube_binary.ply", 12, 1},    {"STL/Spider_ascii.stl", 0, 1}, {"STL/Spider_binary.stl", 0, 1},
        {"STL/triangle_with_two_solids.stl", 2, 2},
    };
    for (const Case& c : cases) {
        fs::path p = root / c.file;
        if (!fs::exists(p)) continue;
        std::vector<uint8_t> bytes = tvtest::readFile(p.string());
        TMeshModel m = meshtest::readBytes(p.string(), bytes);
        if (c.triangles) {
            EXPECT_EQ(meshtest::triangles(m), c.triangles) << c.file;
        }
        if (c.meshObjects) {
            EXPECT_EQ(m.MeshObjects.size(), c.meshObjects) << c.file;
        }
        EXPECT_GT(meshtest::triangles(m), 0) << c.file;
        TMeshModel back = meshtest::readBytes("x.glsm", writeGlsm(m));
        EXPECT_EQ(meshtest::triangles(back), meshtest::triangles(m)) << c.file;
    }
}

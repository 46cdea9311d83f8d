// Meshes made ready for drawing: lightmap pages indexed in the lightmap
// library across appended files, and the compiled form rebuilt only after a
// structure change.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/materials/material.h"
#include "platform/meshes/freeform.h"
#include "platform/meshes/mesh_edit.h"
#include "platform/os/gl_context.h"
#include "platform/render/render_context.h"
#include "tests/unit/readers_b_bytes.h"

using namespace tv;
namespace fs = std::filesystem;

namespace {

// A radiosity scene of one lit triangle: lightmap page id 5 filled with `shade`.
readers_b::Bytes litTriangle(uint8_t shade) {
    readers_b::Bytes b;
    b.u32(3).u32(1).u32(0).u32(1).u32(0);
    const float corners[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (const auto& c : corners) b.f32(c[0]).f32(c[1]).f32(c[0]).f32(c[1]).f32(c[0]).f32(c[1]).f32(0);
    b.i32(0).i32(3).i32(-1).i32(5).f32(0).f32(0).f32(1).f32(0);
    b.u32(5);
    for (int p = 0; p < 128 * 128 * 3; ++p) b.u8(shade);
    return b;
}

class MeshesDraw : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("meshdraw_unit_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string write(const std::string& name, const readers_b::Bytes& bytes) {
        const std::string p = (dir_ / name).string();
        FILE* f = std::fopen(p.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(bytes.b.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return p;
    }
    fs::path dir_;
};

}  // namespace

TEST_F(MeshesDraw, AppendedModelsKeepTheLightmapsTheyWereGiven) {
    // Materials already in the library push the pages past the model's own
    // lightmap numbering.
    TGLMaterialLibrary lightmaps(nullptr);
    for (int i = 0; i < 3; ++i) lightmaps.Materials().Add();
    TGLFreeForm ff(nullptr);
    ff.SetLightmapLibrary(&lightmaps);
    ff.LoadFromFile(write("dark.oct", litTriangle(40)));
    ff.AddDataFromFile(write("bright.oct", litTriangle(220)));
    ff.AddDataFromFile(write("brighter.oct", litTriangle(250)));

    ASSERT_EQ(ff.MeshObjects().size(), 3u);
    const uint8_t shades[] = {40, 220, 250};
    for (size_t m = 0; m < 3; ++m) {
        const int index = ff.MeshObjects()[m].FaceGroups.at(0).LightMapIndex;
        ASSERT_GE(index, 3) << "mesh " << m;
        ASSERT_LT(index, lightmaps.Materials().Count()) << "mesh " << m;
        const TPicture* pic = lightmaps.Materials()[index].Material.Texture.Image().picture();
        ASSERT_NE(pic, nullptr) << "mesh " << m;
        EXPECT_EQ(pic->RGBA.at(0), shades[m]) << "mesh " << m;
    }
}

TEST_F(MeshesDraw, CompiledFormIsRebuiltOnlyAfterAStructureChange) {
    if (!gl::ensureContext()) GTEST_SKIP() << os::glUnavailableReason();
    TGLFreeForm ff(nullptr);
    ff.LoadFromFile(write("one.oct", litTriangle(100)));
    // An index past the vertices: that group is left out, the rest draws.
    TFaceGroup& broken = ff.MeshObjects()[0].FaceGroups.emplace_back();
    broken.VertexIndices = {0, 1, 1000000};
    ff.StructureChanged();

    TGLRenderContextInfo rci;
    EXPECT_EQ(ff.compiledBuildCount(), 0);
    ff.BuildList(rci);
    ff.BuildList(rci);
    EXPECT_EQ(ff.compiledBuildCount(), 1);
    copyTexCoordsToLightmap(ff, 0, ff, 0);  // no structure change
    ff.BuildList(rci);
    EXPECT_EQ(ff.compiledBuildCount(), 1);
    setMeshObjectVisible(ff, 0, true);
    ff.BuildList(rci);
    EXPECT_EQ(ff.compiledBuildCount(), 2);
}

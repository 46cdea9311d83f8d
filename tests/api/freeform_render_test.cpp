// Freeforms drawn for real (run under a display, e.g. xvfb-run): model files
// written by the tests, loaded and rendered through the C functions, and the
// colours read back from the frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/host_window.h"
#include "torvane.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Rgb = std::array<int, 3>;

constexpr int W = 160, H = 120;
constexpr Rgb kBackground{0, 0, 255};
constexpr Rgb kPlainGrey{204, 204, 204};  // the plain material's 0.8 diffuse

void put16(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void put32(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
void putF(Bytes& b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put32(b, v);
}

// A 4 x 4 picture in quadrants, given top-down: top-left, top-right,
// bottom-left, bottom-right.
struct Quadrants {
    Rgb tl, tr, bl, br;
    Rgb at(int x, int yFromTop) const {
        const bool left = x < 2, top = yFromTop < 2;
        return top ? (left ? tl : tr) : (left ? bl : br);
    }
};
constexpr Quadrants kPicture{{255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {255, 255, 255}};

// 24-bit BMP, rows bottom-up as the format stores them.
Bytes bmpOf(const Quadrants& q) {
    Bytes b{'B', 'M'};
    const uint32_t rowBytes = 12, dataBytes = rowBytes * 4;
    put32(b, 54 + dataBytes), put32(b, 0), put32(b, 54);
    put32(b, 40), put32(b, 4), put32(b, 4), put16(b, 1), put16(b, 24);
    put32(b, 0), put32(b, dataBytes), put32(b, 2835), put32(b, 2835), put32(b, 0), put32(b, 0);
    for (int y = 3; y >= 0; --y)
        for (int x = 0; x < 4; ++x) {
            Rgb c = q.at(x, y);
            b.insert(b.end(), {uint8_t(c[2]), uint8_t(c[1]), uint8_t(c[0])});
        }
    return b;
}

// Uncompressed 24-bit TGA with its origin at the bottom left (the default).
Bytes tgaOf(const Quadrants& q) {
    Bytes b{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(b, 4), put16(b, 4);
    b.insert(b.end(), {24, 0});
    for (int y = 3; y >= 0; --y)
        for (int x = 0; x < 4; ++x) {
            Rgb c = q.at(x, y);
            b.insert(b.end(), {uint8_t(c[2]), uint8_t(c[1]), uint8_t(c[0])});
        }
    return b;
}

// A quad from (x0, -1) to (x1, 1) in the z = 0 plane, facing the camera,
// with texture coordinates over the whole picture; its vertices are
// numbered from `first` (OBJ counts vertices across the whole file).
std::string objQuad(float x0, float x1, int first) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "v %g -1 0\nv %g -1 0\nv %g 1 0\nv %g 1 0\n", x0, x1, x1, x0);
    std::string s = buf;
    s += "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    std::snprintf(buf, sizeof buf, "f %d/%d %d/%d %d/%d %d/%d\n", first, first, first + 1, first + 1, first + 2,
                  first + 2, first + 3, first + 3);
    return s + buf;
}

class FreeformRender : public ::testing::Test {
protected:
    void SetUp() override {
        if (!host.ok()) GTEST_SKIP() << "no X display";
        dir = fs::temp_directory_path() / ("meshdraw_render_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        ASSERT_EQ(EngineCreate(), 1.0);
        viewer = ViewerCreate(0, 0, W, H, host.handle());
        ASSERT_NE(viewer, 0.0) << EngineGetLastError();
        const double camera = CameraCreate(0);
        ASSERT_EQ(ObjectSetPosition(camera, 0, 0, 10), 1.0);
        ASSERT_EQ(ViewerSetCamera(viewer, camera), 1.0);
        ASSERT_EQ(ViewerSetBackgroundColor(viewer, 16711680), 1.0);  // blue
        ASSERT_EQ(ViewerSetLighting(viewer, 0), 1.0);
    }
    void TearDown() override {
        if (!host.ok()) return;
        EngineDestroy();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::string write(const std::string& name, const std::string& text) const { return write(name, Bytes(text.begin(), text.end())); }
    std::string write(const std::string& name, const Bytes& bytes) const {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p.string();
    }

    // Renders; false when the viewer has no GL to draw with.
    bool render() {
        EXPECT_EQ(ViewerRender(viewer), 1.0) << EngineGetLastError();
        return ViewerGetPixelDepth(viewer, 0, 1) != 0;
    }
    // The colour the last frame shows at a world point of the z = 0 plane.
    Rgb seen(float x, float y) {
        const int px = int(std::lround(ViewerWorldToScreen(viewer, x, y, 0, 0)));
        const int py = H - int(std::lround(ViewerWorldToScreen(viewer, x, y, 0, 1)));
        auto c = static_cast<uint32_t>(ViewerGetPixelColor(viewer, px, py));
        return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)};
    }
    static ::testing::AssertionResult near(Rgb got, Rgb want) {
        for (int k = 0; k < 3; ++k)
            if (std::abs(got[k] - want[k]) > 3)
                return ::testing::AssertionFailure() << "got " << got[0] << "," << got[1] << "," << got[2]
                                                     << " instead of " << want[0] << "," << want[1] << "," << want[2];
        return ::testing::AssertionSuccess();
    }

    tv::test::HostWindow host{W, H};
    fs::path dir;
    double viewer = 0;
};

#define REQUIRE_DRAWING() \
    if (!render()) GTEST_SKIP() << "no OpenGL for the viewer"

TEST_F(FreeformRender, ModelDrawsWithItsMaterialFromTheLibraryGivenAtCreation) {
    write("quad.mtl", "newmtl paint\nKd 1 0 0\n");
    const std::string obj = write("quad.obj", "mtllib quad.mtl\nusemtl paint\n" + objQuad(-1, 1, 1));
    const double lib = MaterialLibraryCreate();
    const double ff = FreeformCreate(obj.c_str(), lib, 0, 0);
    ASSERT_NE(ff, 0.0) << EngineGetLastError();
    REQUIRE_DRAWING();
    EXPECT_TRUE(near(seen(0, 0), {255, 0, 0}));
    EXPECT_TRUE(near(seen(0.9f, -0.9f), {255, 0, 0}));
    EXPECT_TRUE(near(seen(1.3f, 0), kBackground));
    EXPECT_EQ(ViewerGetPickedObject(viewer, W / 2, H / 2), ff);

    // Moved as any object is, it draws where it now stands.
    ASSERT_EQ(ObjectSetPosition(ff, 1.5, 0, 0), 1.0);
    render();
    EXPECT_TRUE(near(seen(-0.8f, 0), kBackground));
    EXPECT_TRUE(near(seen(1.5f, 0), {255, 0, 0}));
}

TEST_F(FreeformRender, WithoutALibraryTheObjectsOwnMaterialDraws) {
    write("quad.mtl", "newmtl paint\nKd 1 0 0\n");
    const std::string obj = write("quad.obj", "mtllib quad.mtl\nusemtl paint\n" + objQuad(-1, 1, 1));
    const double ff = FreeformCreate(obj.c_str(), 0, 0, 0);
    ASSERT_NE(ff, 0.0) << EngineGetLastError();
    REQUIRE_DRAWING();
    EXPECT_TRUE(near(seen(0, 0), kPlainGrey));

    // The object's own material is whatever the host binds to it.
    const double active = MaterialLibraryCreate();
    ASSERT_EQ(MaterialLibraryActivate(active), 1.0);
    ASSERT_EQ(MaterialCreate("skin", write("pic.bmp", bmpOf(kPicture)).c_str()), 1.0) << EngineGetLastError();
    ASSERT_EQ(ObjectSetMaterial(ff, "skin"), 1.0);
    render();
    EXPECT_TRUE(near(seen(-0.5f, 0.5f), {204, 0, 0}));   // picture's top left, through the 0.8 diffuse
    EXPECT_TRUE(near(seen(0.5f, -0.5f), kPlainGrey));   // its white bottom right
}

TEST_F(FreeformRender, HidingAMeshObjectStopsDrawingItUntilItIsShownAgain) {
    write("two.mtl", "newmtl red\nKd 1 0 0\nnewmtl green\nKd 0 1 0\n");
    const std::string obj = write("two.obj", "mtllib two.mtl\ng left\nusemtl red\n" + objQuad(-2, -0.5f, 1) +
                                                 "g right\nusemtl green\n" + objQuad(0.5f, 2, 5));
    const double ff = FreeformCreate(obj.c_str(), MaterialLibraryCreate(), 0, 0);
    ASSERT_NE(ff, 0.0) << EngineGetLastError();
    ASSERT_EQ(FreeformMeshObjectsCount(ff), 2.0);
    REQUIRE_DRAWING();
    struct Step {
        double mesh, visible;
        Rgb left, right;
    } steps[] = {
        {0, 0, kBackground, {0, 255, 0}},
        {1, 0, kBackground, kBackground},
        {0, 1, {255, 0, 0}, kBackground},
        {1, 1, {255, 0, 0}, {0, 255, 0}},
    };
    for (const Step& s : steps) {
        ASSERT_EQ(FreeformMeshSetVisible(ff, s.mesh, s.visible), 1.0);
        render();
        EXPECT_TRUE(near(seen(-1.2f, 0), s.left)) << "mesh " << s.mesh << " visible " << s.visible;
        EXPECT_TRUE(near(seen(1.2f, 0), s.right)) << "mesh " << s.mesh << " visible " << s.visible;
    }
}

TEST_F(FreeformRender, EachFaceGroupDrawsWithItsOwnMaterial) {
    write("halves.mtl", "newmtl red\nKd 1 0 0\nnewmtl green\nKd 0 1 0\n");
    const std::string obj = write("halves.obj", "mtllib halves.mtl\nusemtl red\n" + objQuad(-1, 0, 1) +
                                                    "usemtl green\n" + objQuad(0, 1, 5) +
                                                    "usemtl nowhere\n" + objQuad(1.2f, 1.8f, 9));
    const double lib = MaterialLibraryCreate();
    const double ff = FreeformCreate(obj.c_str(), lib, 0, 0);
    ASSERT_NE(ff, 0.0) << EngineGetLastError();
    ASSERT_EQ(FreeformMeshObjectsCount(ff), 1.0);
    ASSERT_EQ(FreeformFaceGroupsCount(ff, 0), 3.0);
    REQUIRE_DRAWING();
    EXPECT_TRUE(near(seen(-0.5f, 0), {255, 0, 0}));
    EXPECT_TRUE(near(seen(0.5f, 0), {0, 255, 0}));
    // A name the file defines no material for finds none in the library:
    // that group draws with the object's own material.
    EXPECT_TRUE(near(seen(1.5f, 0), kPlainGrey));
}

TEST_F(FreeformRender, VertexColoursShowAndStayWithTheirMesh) {
    const std::string ply = write("green.ply",
                                  "ply\nformat ascii 1.0\nelement vertex 4\n"
                                  "property float x\nproperty float y\nproperty float z\n"
                                  "property uchar red\nproperty uchar green\nproperty uchar blue\n"
                                  "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
                                  "-1 -1 0 0 255 0\n0 -1 0 0 255 0\n0 1 0 0 255 0\n-1 1 0 0 255 0\n4 0 1 2 3\n");
    const std::string obj = write("plain.obj", objQuad(0.2f, 1.2f, 1));
    ASSERT_NE(FreeformCreate(ply.c_str(), 0, 0, 0), 0.0) << EngineGetLastError();
    ASSERT_NE(FreeformCreate(obj.c_str(), 0, 0, 0), 0.0) << EngineGetLastError();
    REQUIRE_DRAWING();
    EXPECT_TRUE(near(seen(-0.5f, 0), {0, 255, 0}));
    EXPECT_TRUE(near(seen(0.7f, 0), kPlainGrey));  // drawn next, untinted
}

TEST_F(FreeformRender, TexturedMaterialShowsItsPictureTheRightWayUp) {
    struct Case {
        const char* file;
        Bytes bytes;
    } cases[] = {{"pic.bmp", bmpOf(kPicture)}, {"pic.tga", tgaOf(kPicture)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        write(c.file, c.bytes);
        write("tex.mtl", std::string("newmtl skin\nKd 1 1 1\nmap_Kd ") + c.file + "\n");
        const std::string obj = write("tex.obj", "mtllib tex.mtl\nusemtl skin\n" + objQuad(-1, 1, 1));
        const double ff = FreeformCreate(obj.c_str(), MaterialLibraryCreate(), 0, 0);
        ASSERT_NE(ff, 0.0) << EngineGetLastError();
        if (!render()) GTEST_SKIP() << "no OpenGL for the viewer";
        EXPECT_TRUE(near(seen(-0.5f, 0.5f), kPicture.tl));
        EXPECT_TRUE(near(seen(0.5f, 0.5f), kPicture.tr));
        EXPECT_TRUE(near(seen(-0.5f, -0.5f), kPicture.bl));
        EXPECT_TRUE(near(seen(0.5f, -0.5f), kPicture.br));
        ASSERT_EQ(FreeformMeshSetVisible(ff, 0, 0), 1.0);
    }
}

// --- lightmaps ---------------------------------------------------------------

// A radiosity scene file: one quad over (-1, -1) .. (1, 1) with a texture
// record naming `texture` and one 128 x 128 lightmap page in `lightmap`'s
// quadrants. `lightmapAt` gives each corner's lightmap coordinates; the
// texture coordinates always span the picture.
Bytes octQuad(const Quadrants& lightmap, const std::array<std::array<float, 2>, 4>& lightmapAt,
              std::string texture = "wall") {
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const float tex[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Bytes b;
    for (uint32_t n : {4u, 1u, 1u, 1u, 0u}) put32(b, n);
    for (int i = 0; i < 4; ++i) {
        putF(b, tex[i][0]), putF(b, tex[i][1]), putF(b, lightmapAt[size_t(i)][0]), putF(b, lightmapAt[size_t(i)][1]);
        putF(b, corners[i][0]), putF(b, corners[i][1]), putF(b, 0);
    }
    put32(b, 0), put32(b, 4), put32(b, 3), put32(b, 9);  // face: vertices 0..3, texture 3, lightmap 9
    putF(b, 0), putF(b, 0), putF(b, 1), putF(b, 0);
    put32(b, 3);
    texture.resize(64, '\0');
    b.insert(b.end(), texture.begin(), texture.end());
    put32(b, 9);
    // Rows bottom-up, as the page is stored.
    for (int y = 127; y >= 0; --y)
        for (int x = 0; x < 128; ++x) {
            Rgb c = lightmap.at(x / 32, y / 32);
            b.insert(b.end(), {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])});
        }
    return b;
}

constexpr Quadrants kLightmap{{255, 0, 0}, {0, 255, 0}, {0, 0, 0}, {255, 255, 255}};
constexpr std::array<std::array<float, 2>, 4> kLightmapSpansPage{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

TEST_F(FreeformRender, LightmapsDrawOnTheFaceGroupsTheyLight) {
    const std::string oct = write("lit.oct", octQuad(kLightmap, kLightmapSpansPage));
    const double lightmaps = MaterialLibraryCreate();
    const double ff = FreeformCreate(oct.c_str(), MaterialLibraryCreate(), lightmaps, 0);
    ASSERT_NE(ff, 0.0) << EngineGetLastError();
    REQUIRE_DRAWING();
    EXPECT_TRUE(near(seen(-0.5f, 0.5f), kLightmap.tl));
    EXPECT_TRUE(near(seen(0.5f, 0.5f), kLightmap.tr));
    EXPECT_TRUE(near(seen(-0.5f, -0.5f), kLightmap.bl));
    EXPECT_TRUE(near(seen(0.5f, -0.5f), kLightmap.br));

    // Without a lightmap library the same file draws unlit by its pages.
    const double plain = FreeformCreate(oct.c_str(), MaterialLibraryCreate(), 0, 0);
    ASSERT_NE(plain, 0.0) << EngineGetLastError();
    ASSERT_EQ(FreeformMeshSetVisible(ff, 0, 0), 1.0);
    render();
    EXPECT_TRUE(near(seen(-0.5f, -0.5f), {255, 255, 255}));
}

TEST_F(FreeformRender, LightmapDarkensTheFaceGroupsOwnTexture) {
    const std::string picture = write("wall.bmp", bmpOf(kPicture));
    const Quadrants halfGrey{{128, 128, 128}, {128, 128, 128}, {128, 128, 128}, {128, 128, 128}};
    const std::string oct = write("lit.oct", octQuad(halfGrey, kLightmapSpansPage, picture));
    const double ff = FreeformCreate(oct.c_str(), MaterialLibraryCreate(), MaterialLibraryCreate(), 0);
    ASSERT_NE(ff, 0.0) << EngineGetLastError();
    REQUIRE_DRAWING();
    auto halved = [](Rgb c) { return Rgb{c[0] * 128 / 255, c[1] * 128 / 255, c[2] * 128 / 255}; };
    EXPECT_TRUE(near(seen(-0.5f, 0.5f), halved(kPicture.tl)));
    EXPECT_TRUE(near(seen(0.5f, 0.5f), halved(kPicture.tr)));
    EXPECT_TRUE(near(seen(-0.5f, -0.5f), halved(kPicture.bl)));
    EXPECT_TRUE(near(seen(0.5f, -0.5f), halved(kPicture.br)));
}

TEST_F(FreeformRender, CopiedLightmapCoordinatesShowFromTheNextStructureChange) {
    // Every corner samples the page's top-left quadrant until the texture
    // coordinates are copied in.
    const std::array<std::array<float, 2>, 4> topLeft{{{0.25f, 0.75f}, {0.25f, 0.75f}, {0.25f, 0.75f}, {0.25f, 0.75f}}};
    const std::string oct = write("lit.oct", octQuad(kLightmap, topLeft));
    const double ff = FreeformCreate(oct.c_str(), MaterialLibraryCreate(), MaterialLibraryCreate(), 0);
    ASSERT_NE(ff, 0.0) << EngineGetLastError();
    REQUIRE_DRAWING();
    EXPECT_TRUE(near(seen(0.5f, -0.5f), kLightmap.tl));

    ASSERT_EQ(FreeformMeshSetSecondCoords(ff, 0, ff, 0), 1.0);
    render();
    EXPECT_TRUE(near(seen(0.5f, -0.5f), kLightmap.tl)) << "drawn from the compiled form until a structure change";

    ASSERT_EQ(FreeformMeshSetVisible(ff, 0, 1), 1.0);
    render();
    EXPECT_TRUE(near(seen(0.5f, -0.5f), kLightmap.br));
    EXPECT_TRUE(near(seen(-0.5f, 0.5f), kLightmap.tl));
}

}  // namespace

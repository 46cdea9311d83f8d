// Material libraries and materials through the exports, with texture files
// the tests write in each picture format, found on disk, through texture
// paths and inside a mounted archive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include "tests/support/host_window.h"
#include "torvane.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// A 3 x 2 picture, RGBA, rows top-down, every pixel different.
const int kW = 3, kH = 2;
const uint8_t kPixels[kW * kH * 4] = {
    255, 0,   0, 255, 0, 255, 0,   255, 0,  0,  255, 255,  //
    255, 255, 0, 255, 0, 255, 255, 255, 40, 80, 120, 255,
};

void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

Bytes bmp24(const uint8_t* pixels = kPixels) {
    const int rowBytes = (kW * 3 + 3) & ~3;
    Bytes b{'B', 'M'};
    put32(b, 54 + rowBytes * kH);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, kW);
    put32(b, kH);  // bottom-up
    put16(b, 1);
    put16(b, 24);
    for (int i = 0; i < 6; ++i) put32(b, 0);
    for (int y = kH - 1; y >= 0; --y) {
        for (int x = 0; x < kW; ++x) {
            const uint8_t* p = pixels + (y * kW + x) * 4;
            b.insert(b.end(), {p[2], p[1], p[0]});
        }
        b.resize(b.size() + (rowBytes - kW * 3), 0);
    }
    return b;
}

Bytes tga32() {
    Bytes b{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(b, kW);
    put16(b, kH);
    b.push_back(32);
    b.push_back(0x28);  // 8 alpha bits, top-down
    for (int i = 0; i < kW * kH; ++i) {
        const uint8_t* p = kPixels + i * 4;
        b.insert(b.end(), {p[2], p[1], p[0], p[3]});
    }
    return b;
}

void appendTo(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

Bytes png() {
    Bytes b;
    stbi_write_png_to_func(appendTo, &b, kW, kH, 4, kPixels, kW * 4);
    return b;
}

// JPEG is lossy and blurs colour between neighbours, so its fixture is a
// gentle grey ramp of the same size, compared with a tolerance.
std::vector<uint8_t> ramp() {
    std::vector<uint8_t> px;
    for (int i = 0; i < kW * kH; ++i)
        px.insert(px.end(), {uint8_t(100 + 10 * i), uint8_t(100 + 10 * i), uint8_t(100 + 10 * i), 255});
    return px;
}

Bytes jpeg() {
    Bytes b;
    std::vector<uint8_t> px = ramp();
    stbi_write_jpg_to_func(appendTo, &b, kW, kH, 4, px.data(), 100);
    return b;
}

Bytes readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// An archive with one entry per (name, bytes), 128-byte directory entries.
Bytes pak(const std::vector<std::pair<std::string, Bytes>>& entries) {
    Bytes body;
    Bytes dir;
    for (const auto& [name, bytes] : entries) {
        Bytes e(120, 0);
        std::memcpy(e.data(), name.data(), name.size());
        put32(e, static_cast<uint32_t>(12 + body.size()));
        put32(e, static_cast<uint32_t>(bytes.size()));
        dir.insert(dir.end(), e.begin(), e.end());
        body.insert(body.end(), bytes.begin(), bytes.end());
    }
    Bytes b{'P', 'A', 'C', 'K'};
    put32(b, static_cast<uint32_t>(12 + body.size()));
    put32(b, static_cast<uint32_t>(dir.size()));
    b.insert(b.end(), body.begin(), body.end());
    b.insert(b.end(), dir.begin(), dir.end());
    return b;
}

struct Decoded {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
};

Decoded decode(const Bytes& b) {
    Decoded d;
    int n = 0;
    uint8_t* p = stbi_load_from_memory(b.data(), static_cast<int>(b.size()), &d.w, &d.h, &n, 4);
    if (p) {
        d.rgba.assign(p, p + d.w * d.h * 4);
        stbi_image_free(p);
    }
    return d;
}

// Largest difference of any colour channel to the fixture picture.
int worstChannelError(const Decoded& d, const uint8_t* expected = kPixels) {
    if (d.w != kW || d.h != kH) return 1000;
    int worst = 0;
    for (int i = 0; i < kW * kH; ++i)
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(d.rgba[i * 4 + c]) - int(expected[i * 4 + c])));
    return worst;
}

bool isTga(const Bytes& b) { return b.size() > 18 && (b[2] == 2 || b[2] == 10) && b[12] == kW && b[14] == kH; }

class MaterialApi : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("tv_material_api_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_EQ(EngineCreate(), 1.0);
        lib = MaterialLibraryCreate();
        ASSERT_NE(lib, 0.0);
    }
    void TearDown() override {
        EngineDestroy();
        fs::remove_all(dir);
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Leaves a known message behind, so that a later material export that
    // finds its material (and so sets none) can be told from one that does not.
    static void markLastError() {
        ASSERT_EQ(MaterialLibrarySetTexturePaths(-7, ""), 0.0);
        marker = EngineGetLastError();
        ASSERT_FALSE(marker.empty());
    }
    static bool exists(const std::string& name) {
        markLastError();
        EXPECT_EQ(MaterialSetShininess(name.c_str(), 0), 1.0);
        return marker == EngineGetLastError();
    }

    fs::path dir;
    double lib = 0;
    static inline std::string marker;
};

}  // namespace

TEST_F(MaterialApi, ActivationIsExplicit) {
    // Creating a library activates nothing: material exports find no library.
    EXPECT_EQ(MaterialCreate("m", ""), 1.0);
    EXPECT_NE(std::string(EngineGetLastError()).find("MaterialLibraryActivate"), std::string::npos);
    EXPECT_EQ(MaterialLibraryActivate(lib), 1.0);
    EXPECT_FALSE(exists("m"));
    EXPECT_EQ(MaterialCreate("m", ""), 1.0);
    EXPECT_TRUE(exists("m"));

    // 0 makes it none again; a handle that is not a library is refused and
    // leaves the active library as it was.
    EXPECT_EQ(MaterialLibraryActivate(0), 1.0);
    EXPECT_FALSE(exists("m"));
    EXPECT_EQ(MaterialLibraryActivate(lib), 1.0);
    EXPECT_EQ(MaterialLibraryActivate(123456789), 0.0);
    EXPECT_NE(std::string(EngineGetLastError()).find("123456789"), std::string::npos);
    EXPECT_TRUE(exists("m"));

    // Each library holds its own materials.
    double other = MaterialLibraryCreate();
    EXPECT_EQ(MaterialLibraryActivate(other), 1.0);
    EXPECT_FALSE(exists("m"));
}

TEST_F(MaterialApi, NamesTakeSuffixesAndMatchExactly) {
    ASSERT_EQ(MaterialLibraryActivate(lib), 1.0);
    EXPECT_EQ(MaterialCreate("N", ""), 1.0);
    EXPECT_EQ(MaterialCreate("N", ""), 1.0);
    EXPECT_TRUE(exists("N"));
    EXPECT_TRUE(exists("N1"));
    EXPECT_FALSE(exists("N2"));
    EXPECT_FALSE(exists("n"));

    // Setters with an unknown name do nothing, succeed and say why.
    struct Call {
        const char* what;
        double (*call)(const char*);
    } calls[] = {
        {"blending", [](const char* n) { return MaterialSetBlendingMode(n, 2); }},
        {"options", [](const char* n) { return MaterialSetOptions(n, 1, 1); }},
        {"shader", [](const char* n) { return MaterialSetShader(n, 0); }},
        {"second texture", [](const char* n) { return MaterialSetSecondTexture(n, "N"); }},
        {"save", [](const char* n) { return MaterialSaveTexture(n, "never_written.bmp"); }},
        {"shininess", [](const char* n) { return MaterialSetShininess(n, 300); }},
        {"specular", [](const char* n) { return MaterialSetSpecularColor(n, 255); }},
    };
    for (const Call& c : calls) {
        markLastError();
        EXPECT_EQ(c.call("nope"), 1.0) << c.what;
        EXPECT_EQ(std::string(EngineGetLastError()), "the active material library has no material named \"nope\"")
            << c.what;
        markLastError();
        EXPECT_EQ(c.call("N1"), 1.0) << c.what;
        EXPECT_EQ(std::string(EngineGetLastError()), marker) << c.what;
    }
    EXPECT_FALSE(fs::exists("never_written.bmp"));

    // A shader handle must name a shader.
    EXPECT_EQ(MaterialSetShader("N", lib), 0.0);
    EXPECT_NE(std::string(EngineGetLastError()).find("shader"), std::string::npos);
}

TEST_F(MaterialApi, TexturesLoadInEveryFormatAndSaveInTheirOwn) {
    ASSERT_EQ(MaterialLibraryActivate(lib), 1.0);
    struct Case {
        const char* file;
        Bytes bytes;
        const char* savedAs;  // an extension that names another format
        int tolerance;        // JPEG is lossy
        bool (*isFormat)(const Bytes&);
    } cases[] = {
        {"pic.bmp", bmp24(), "copy.jpg", 0, [](const Bytes& b) { return b.size() > 2 && b[0] == 'B' && b[1] == 'M'; }},
        {"pic.tga", tga32(), "copy.png", 0, isTga},
        {"pic.png", png(), "copy.bmp", 0,
         [](const Bytes& b) { return b.size() > 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G'; }},
        {"pic.jpg", jpeg(), "copy.bmp", 12,
         [](const Bytes& b) { return b.size() > 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeAll(dir / c.file, c.bytes);
        ASSERT_EQ(MaterialCreate(c.file, path(c.file).c_str()), 1.0) << EngineGetLastError();
        const std::string out = path(std::string(c.file) + "." + c.savedAs);
        ASSERT_EQ(MaterialSaveTexture(c.file, out.c_str()), 1.0) << EngineGetLastError();
        Bytes saved = readAll(out);
        EXPECT_TRUE(c.isFormat(saved)) << "written in the wrong format";
        EXPECT_LE(worstChannelError(decode(saved), c.tolerance ? ramp().data() : kPixels), c.tolerance);
    }
}

TEST_F(MaterialApi, SavingReplacesAndAnEmptyTextureWritesNothing) {
    ASSERT_EQ(MaterialLibraryActivate(lib), 1.0);
    writeAll(dir / "a.bmp", bmp24());
    ASSERT_EQ(MaterialCreate("a", path("a.bmp").c_str()), 1.0);
    writeAll(dir / "old.bmp", Bytes(5000, 7));
    ASSERT_EQ(MaterialSaveTexture("a", path("old.bmp").c_str()), 1.0);
    EXPECT_EQ(readAll(dir / "old.bmp").size(), bmp24().size());
    EXPECT_EQ(worstChannelError(decode(readAll(dir / "old.bmp"))), 0);

    ASSERT_EQ(MaterialCreate("empty", ""), 1.0);
    EXPECT_EQ(MaterialSaveTexture("empty", path("none.bmp").c_str()), 1.0);
    EXPECT_FALSE(fs::exists(dir / "none.bmp"));
}

TEST_F(MaterialApi, TexturePathsAreSearchedInOrderThenTheNameItself) {
    ASSERT_EQ(MaterialLibraryActivate(lib), 1.0);
    fs::create_directories(dir / "one");
    fs::create_directories(dir / "two");
    writeAll(dir / "two" / "only.tga", tga32());
    writeAll(dir / "one" / "both.bmp", bmp24());
    writeAll(dir / "two" / "both.bmp", png());  // a PNG under a bitmap name
    writeAll(dir / "direct.bmp", bmp24());
    const std::string paths = "  " + path("one") + " ;; " + path("two") + "\\ ";
    ASSERT_EQ(MaterialLibrarySetTexturePaths(lib, paths.c_str()), 1.0);

    ASSERT_EQ(MaterialCreate("only", "only.tga"), 1.0) << EngineGetLastError();
    ASSERT_EQ(MaterialCreate("both", "both.bmp"), 1.0) << EngineGetLastError();
    ASSERT_EQ(MaterialCreate("direct", path("direct.bmp").c_str()), 1.0) << EngineGetLastError();
    struct Saved {
        const char* material;
        bool (*isFormat)(const Bytes&);
    } saved[] = {
        {"only", isTga},
        {"both", [](const Bytes& b) { return b.size() > 2 && b[0] == 'B' && b[1] == 'M'; }},  // the first folder's
        {"direct", [](const Bytes& b) { return b.size() > 2 && b[0] == 'B' && b[1] == 'M'; }},
    };
    for (const Saved& s : saved) {
        SCOPED_TRACE(s.material);
        const std::string out = path(std::string(s.material) + ".out");
        ASSERT_EQ(MaterialSaveTexture(s.material, out.c_str()), 1.0);
        Bytes b = readAll(out);
        EXPECT_TRUE(s.isFormat(b));
        EXPECT_EQ(worstChannelError(decode(b)), 0);
    }
}

TEST_F(MaterialApi, TexturesLoadFromTheMountedArchive) {
    ASSERT_EQ(MaterialLibraryActivate(lib), 1.0);
    writeAll(dir / "data.pak", pak({{"textures/brick.tga", tga32()}, {"textures/stone.jpg", jpeg()}}));
    ASSERT_EQ(SetPakArchive(path("data.pak").c_str(), 0), 1.0) << EngineGetLastError();

    // Directly by its archive name, and through a texture folder.
    ASSERT_EQ(MaterialCreate("brick", "textures\\brick.tga"), 1.0) << EngineGetLastError();
    ASSERT_EQ(MaterialLibrarySetTexturePaths(lib, "nowhere;textures"), 1.0);
    ASSERT_EQ(MaterialCreate("stone", "stone.jpg"), 1.0) << EngineGetLastError();

    ASSERT_EQ(MaterialSaveTexture("brick", path("brick.out").c_str()), 1.0);
    EXPECT_TRUE(isTga(readAll(dir / "brick.out")));
    EXPECT_EQ(worstChannelError(decode(readAll(dir / "brick.out"))), 0);
    ASSERT_EQ(MaterialSaveTexture("stone", path("stone.out").c_str()), 1.0);
    EXPECT_EQ(readAll(dir / "stone.out").at(0), 0xFF);
    EXPECT_LE(worstChannelError(decode(readAll(dir / "stone.out")), ramp().data()), 12);
}

TEST_F(MaterialApi, MissingOrBrokenTextureFailsButKeepsTheMaterial) {
    ASSERT_EQ(MaterialLibraryActivate(lib), 1.0);
    EXPECT_EQ(MaterialCreate("lost", "no_such_texture.bmp"), 0.0);
    EXPECT_STREQ(EngineGetLastError(), "Could not open file: no_such_texture.bmp");
    EXPECT_TRUE(exists("lost"));
    EXPECT_EQ(MaterialSaveTexture("lost", path("lost.out").c_str()), 1.0);
    EXPECT_FALSE(fs::exists(dir / "lost.out"));

    // A truncated picture is a failure with a message, not a crash.
    Bytes cut = bmp24();
    cut.resize(30);
    writeAll(dir / "cut.bmp", cut);
    EXPECT_EQ(MaterialCreate("cut", path("cut.bmp").c_str()), 0.0);
    EXPECT_STRNE(EngineGetLastError(), "");
    EXPECT_TRUE(exists("cut"));
    // The library still takes new materials afterwards.
    EXPECT_EQ(MaterialCreate("lost", ""), 1.0);
    EXPECT_TRUE(exists("lost1"));
}

TEST_F(MaterialApi, ArgumentsThatAreNotNumbersOrNamesDoNoHarm) {
    ASSERT_EQ(MaterialLibraryActivate(lib), 1.0);
    ASSERT_EQ(MaterialCreate(nullptr, nullptr), 1.0);  // empty name, no picture
    EXPECT_TRUE(exists(""));
    const double odd[] = {std::nan(""), 1e300, -1e300, -1, 2.5, 1e19};
    for (double v : odd) {
        EXPECT_EQ(MaterialSetBlendingMode("", v), 1.0);
        EXPECT_EQ(MaterialSetOptions("", v, v), 1.0);
        EXPECT_EQ(MaterialSetShininess("", v), 1.0);
        EXPECT_EQ(MaterialSetSpecularColor("", v), 1.0);
    }
    EXPECT_EQ(MaterialLibrarySetTexturePaths(lib, nullptr), 1.0);
    EXPECT_EQ(MaterialLibrarySetTexturePaths(std::nan(""), "x"), 0.0);
    EXPECT_EQ(MaterialSetSecondTexture("", nullptr), 1.0);
}

TEST_F(MaterialApi, ActiveLibraryDoesNotOutliveTheEngine) {
    ASSERT_EQ(MaterialLibraryActivate(lib), 1.0);
    ASSERT_EQ(MaterialCreate("m", ""), 1.0);
    ASSERT_EQ(EngineDestroy(), 1.0);
    ASSERT_EQ(EngineCreate(), 1.0);
    // The freed library is no longer active, and its handle is stale.
    EXPECT_EQ(MaterialCreate("m", ""), 1.0);
    EXPECT_NE(std::string(EngineGetLastError()).find("MaterialLibraryActivate"), std::string::npos);
    EXPECT_EQ(MaterialLibraryActivate(lib), 0.0);
    EXPECT_EQ(MaterialLibrarySetTexturePaths(lib, "x"), 0.0);
}

namespace {

constexpr int RW = 160, RH = 120;

// A bitmap of one colour.
Bytes solidBmp(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px;
    for (int i = 0; i < kW * kH; ++i) px.insert(px.end(), {r, g, b, 255});
    return bmp24(px.data());
}

class MaterialRender : public MaterialApi {
protected:
    void SetUp() override {
        if (!host.ok()) GTEST_SKIP() << "no X display";
        MaterialApi::SetUp();
        viewer = ViewerCreate(0, 0, RW, RH, host.handle());
        ASSERT_NE(viewer, 0.0) << EngineGetLastError();
        double camera = CameraCreate(0);
        ASSERT_EQ(ObjectSetPosition(camera, 0, 0, 5), 1.0);
        ASSERT_EQ(ViewerSetCamera(viewer, camera), 1.0);
        ASSERT_EQ(ViewerSetBackgroundColor(viewer, 16711680), 1.0);  // blue
        ASSERT_EQ(ViewerSetLighting(viewer, 0), 1.0);
        cube = CubeCreate(1, 1, 1, 0);
        ASSERT_NE(cube, 0.0) << EngineGetLastError();
        writeAll(dir / "red.bmp", solidBmp(255, 0, 0));
        writeAll(dir / "green.bmp", solidBmp(0, 255, 0));
    }
    void TearDown() override {
        if (host.ok()) MaterialApi::TearDown();
    }
    // The centre pixel as red, green, blue.
    std::array<int, 3> centre() {
        EXPECT_EQ(ViewerRender(viewer), 1.0) << EngineGetLastError();
        if (ViewerGetPixelDepth(viewer, 0, 1) == 0) return {-1, -1, -1};
        auto c = static_cast<uint32_t>(ViewerGetPixelColor(viewer, RW / 2, RH / 2));
        return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)};
    }
    static ::testing::AssertionResult near(std::array<int, 3> got, std::array<int, 3> want) {
        for (int k = 0; k < 3; ++k)
            if (std::abs(got[k] - want[k]) > 3)
                return ::testing::AssertionFailure() << "got " << got[0] << "," << got[1] << "," << got[2] << " for "
                                                     << want[0] << "," << want[1] << "," << want[2];
        return ::testing::AssertionSuccess() << "got " << got[0] << "," << got[1] << "," << got[2];
    }
    std::string inRed() const { return path("red.bmp"); }
    std::string inGreen() const { return path("green.bmp"); }

    tv::test::HostWindow host{RW, RH};
    double viewer = 0, cube = 0;
};

// What the plain 0.8 grey diffuse colour makes of a texel of full intensity.
constexpr int kLit = 204;

}  // namespace

TEST_F(MaterialRender, ObjectsKeepTheLibraryAndMaterialOfTheirBinding) {
    ASSERT_EQ(MaterialLibraryActivate(lib), 1.0);
    ASSERT_EQ(MaterialCreate("skin", inRed().c_str()), 1.0) << EngineGetLastError();
    ASSERT_EQ(ObjectSetMaterial(cube, "skin"), 1.0);
    std::array<int, 3> plainless = centre();
    if (plainless[0] < 0) GTEST_SKIP() << "no OpenGL for the viewer";
    EXPECT_TRUE(near(plainless, {kLit, 0, 0}));

    // Another library with its own "skin": the cube stays with the first.
    double other = MaterialLibraryCreate();
    ASSERT_EQ(MaterialLibraryActivate(other), 1.0);
    ASSERT_EQ(MaterialCreate("skin", inGreen().c_str()), 1.0) << EngineGetLastError();
    EXPECT_TRUE(near(centre(), {kLit, 0, 0}));
    ASSERT_EQ(ObjectSetMaterial(cube, "skin"), 1.0);
    EXPECT_TRUE(near(centre(), {0, kLit, 0}));

    // A name that finds nothing leaves the plain material, even once a
    // material of that name exists, until the name is set again.
    ASSERT_EQ(ObjectSetMaterial(cube, "late"), 1.0);
    std::array<int, 3> plain = centre();
    EXPECT_FALSE(near(plain, {0, kLit, 0}));
    EXPECT_FALSE(near(plain, {0, 0, 255}));
    ASSERT_EQ(MaterialCreate("late", inRed().c_str()), 1.0);
    EXPECT_TRUE(near(centre(), plain));
    ASSERT_EQ(ObjectSetMaterial(cube, "late"), 1.0);
    EXPECT_TRUE(near(centre(), {kLit, 0, 0}));
}

TEST_F(MaterialRender, SettingsTakeEffectAtTheNextRender) {
    ASSERT_EQ(MaterialLibraryActivate(lib), 1.0);
    ASSERT_EQ(MaterialCreate("glow", inRed().c_str()), 1.0) << EngineGetLastError();
    ASSERT_EQ(ObjectSetMaterial(cube, "glow"), 1.0);
    if (centre()[0] < 0) GTEST_SKIP() << "no OpenGL for the viewer";
    struct Case {
        double mode;
        std::array<int, 3> colour;
    } cases[] = {
        {2, {kLit, 0, 255}},    // additive over the blue background
        {2.5, {kLit, 0, 255}},  // no such code: unchanged
        {5, {0, 0, 0}},         // modulate: red times blue
        {0, {kLit, 0, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(MaterialSetBlendingMode("glow", c.mode), 1.0);
        EXPECT_TRUE(near(centre(), c.colour)) << c.mode;
    }
}

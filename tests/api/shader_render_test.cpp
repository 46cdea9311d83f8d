// Shaders in rendered frames, through the exports as a host calls them:
// per-pixel highlights, cel bands and outlines, combiner lines, bump shading
// that follows the light, enabling and detaching, and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/bmp_file.h"
#include "tests/support/viewer_frame.h"
#include "torvane.h"

namespace {

constexpr int W = 160, H = 120;
constexpr double kBlue = 16711680;  // 0x00FF0000
constexpr double kRed = 255;
constexpr double kWhite = 16777215;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

using tv::test::brightness;
using tv::test::lastError;
using tv::test::Rgb;
using tv::test::rgb;

class ShaderFrame : public tv::test::ViewerFrameTest {
protected:
    ShaderFrame() : ViewerFrameTest(W, H, {.lighting = 1}) {}
    void SetUp() override {
        ViewerFrameTest::SetUp();
        if (stopped()) return;
        dir = std::filesystem::temp_directory_path() /
              ("tv_shader_render_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        ASSERT_EQ(ViewerSetAmbientColor(viewer, 0), 1.0);
        library = MaterialLibraryCreate();
        ASSERT_EQ(MaterialLibraryActivate(library), 1.0);
        ASSERT_EQ(ShaderSetMessageBoxes(0), 1.0);
    }
    void TearDown() override {
        ViewerFrameTest::TearDown();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    // False when the viewer got no GL context (the frame stays empty).
    bool render() {
        EXPECT_EQ(ViewerRender(viewer), 1.0) << lastError();
        return ViewerGetPixelDepth(viewer, 0, 1) != 0;
    }
    double centre() { return pixel(W / 2, H / 2); }
    std::vector<double> frame() {
        std::vector<double> f;
        for (int y = 1; y <= H; y += 2)
            for (int x = 0; x < W; x += 2) f.push_back(pixel(x, y));
        return f;
    }
    std::string bmp(const char* name, uint8_t r, uint8_t g, uint8_t b) {
        const std::string path = (dir / name).string();
        tv::test::writeSolidBmp(path, r, g, b);
        return path;
    }
    double omni(double x, double y, double z, double diffuse = kWhite, double specular = 0) {
        const double l = LightCreate(1, 0);
        EXPECT_NE(l, 0.0) << lastError();
        ObjectSetPosition(l, x, y, z);
        LightSetDiffuseColor(l, diffuse);
        LightSetSpecularColor(l, specular);
        return l;
    }
    // A 4 x 4 quad facing the eye, drawn with the named material.
    double quad(const char* material) {
        const double p = PlaneCreate(0, 4, 4, 1, 1, 0);
        EXPECT_EQ(ObjectSetMaterial(p, material), 1.0) << lastError();
        return p;
    }
    int screenX(double x) { return int(ViewerWorldToScreen(viewer, x, 0, 0, 0)); }

    double library = 0;
    std::filesystem::path dir;
};

TEST_F(ShaderFrame, PhongLightsEachPixelAndShowsAHighlightInsideOneQuad) {
    ASSERT_EQ(MaterialCreate("shiny", ""), 1.0) << lastError();
    ASSERT_EQ(MaterialSetSpecularColor("shiny", kWhite), 1.0);
    ASSERT_EQ(MaterialSetShininess("shiny", 40), 1.0);
    quad("shiny");
    omni(0, 0, 2, 0x404040, kWhite);
    if (!render()) GTEST_SKIP() << "no OpenGL for the viewer";
    // The corners of the one quad see no highlight, so vertex lighting
    // shows none anywhere.
    const int fixedCentre = brightness(centre());
    const double shader = PhongShaderCreate();
    ASSERT_NE(shader, 0.0) << lastError();
    ASSERT_EQ(MaterialSetShader("shiny", shader), 1.0);
    render();
    const int phongCentre = brightness(centre());
    EXPECT_LT(fixedCentre, 120);
    EXPECT_GT(phongCentre, 220);
    // The highlight is a spot: half a unit off the centre it has gone.
    const int off = brightness(pixel(screenX(0.6), H / 2));
    EXPECT_LT(off, phongCentre - 100);
    EXPECT_GT(off, 20);  // the diffuse light is still there
    // Removing the shader gives the vertex-lit picture back.
    ASSERT_EQ(MaterialSetShader("shiny", 0), 1.0);
    render();
    EXPECT_EQ(brightness(centre()), fixedCentre);
}

TEST_F(ShaderFrame, PhongHonoursSpotConesAndAttenuation) {
    ASSERT_EQ(MaterialCreate("m", ""), 1.0);
    quad("m");
    const double shader = PhongShaderCreate();
    ASSERT_EQ(MaterialSetShader("m", shader), 1.0);
    const double spot = LightCreate(0, 0);
    ObjectSetPosition(spot, 0, 0, 3);
    LightSetSpotDirection(spot, 0, 0, -1);
    LightSetSpotCutoff(spot, 10);
    if (!render()) GTEST_SKIP() << "no OpenGL for the viewer";
    // Inside the cone (tan 10 deg * 3 = 0.53) lit, outside dark.
    EXPECT_GT(brightness(centre()), 150);
    EXPECT_LT(brightness(pixel(screenX(1.2), H / 2)), 10);
    const int near = brightness(centre());
    LightSetAttenuation(spot, 1, 0, 0.5);
    render();
    EXPECT_LT(brightness(centre()), near / 2);
}

TEST_F(ShaderFrame, PhongMatchesFixedFunctionForAParallelLightAndFog) {
    // Diffuse light from a parallel light is the same at every pixel and at
    // every vertex, so both ways of lighting must agree; so must the fog.
    ASSERT_EQ(MaterialCreate("m", ""), 1.0);
    quad("m");
    const double sun = LightCreate(2, 0);
    ASSERT_EQ(LightSetSpotDirection(sun, 0, 0.5, 1), 1.0);
    ASSERT_EQ(ViewerEnableFog(viewer, 1), 1.0);
    ASSERT_EQ(ViewerSetFogColor(viewer, kRed), 1.0);
    ASSERT_EQ(ViewerSetFogDistance(viewer, 2, 8), 1.0);
    if (!render()) GTEST_SKIP() << "no OpenGL for the viewer";
    const Rgb fixedFn = rgb(centre());
    const double shader = PhongShaderCreate();
    ASSERT_EQ(MaterialSetShader("m", shader), 1.0);
    render();
    const Rgb phong = rgb(centre());
    EXPECT_GT(fixedFn.r, fixedFn.g + 20);  // fogged toward red
    EXPECT_GT(fixedFn.g, 40);              // and lit
    EXPECT_NEAR(phong.r, fixedFn.r, 6);
    EXPECT_NEAR(phong.g, fixedFn.g, 6);
    EXPECT_NEAR(phong.b, fixedFn.b, 6);
    // Ignoring fog is the material's option, and the shader follows it.
    ASSERT_EQ(MaterialSetOptions("m", 1, 0), 1.0);
    render();
    const Rgb clear = rgb(centre());
    EXPECT_NEAR(clear.r, clear.g, 2);
}

TEST_F(ShaderFrame, OneShaderServesManyMaterialsAndEnableSwitchesAllOfThem) {
    ASSERT_EQ(MaterialCreate("a", ""), 1.0);
    ASSERT_EQ(MaterialCreate("b", ""), 1.0);
    for (const char* m : {"a", "b"}) {
        MaterialSetSpecularColor(m, kWhite);
        MaterialSetShininess(m, 40);
    }
    const double left = PlaneCreate(0, 2, 4, 1, 1, 0), right = PlaneCreate(0, 2, 4, 1, 1, 0);
    ObjectSetPosition(left, -1, 0, 0);
    ObjectSetPosition(right, 1, 0, 0);
    ObjectSetMaterial(left, "a");
    ObjectSetMaterial(right, "b");
    omni(-1, 0, 2, 0x404040, kWhite);
    omni(1, 0, 2, 0x404040, kWhite);
    if (!render()) GTEST_SKIP() << "no OpenGL for the viewer";
    const auto plain = frame();
    const double shader = PhongShaderCreate();
    MaterialSetShader("a", shader);
    MaterialSetShader("b", shader);
    render();
    const int l = brightness(pixel(screenX(-1), H / 2)), r = brightness(pixel(screenX(1), H / 2));
    EXPECT_GT(l, 200);
    EXPECT_GT(r, 200);
    ASSERT_EQ(ShaderEnable(shader, 0), 1.0);
    render();
    EXPECT_EQ(frame(), plain);
    ASSERT_EQ(ShaderEnable(shader, 1), 1.0);
    render();
    EXPECT_GT(brightness(pixel(screenX(1), H / 2)), 200);
}

TEST_F(ShaderFrame, CelShadingBandsTheLightAndOutlinesTheSilhouette) {
    ASSERT_EQ(MaterialCreate("toon", ""), 1.0);
    const double sphere = SphereCreate(1, 48, 24, 0);
    ObjectSetMaterial(sphere, "toon");
    omni(4, 3, 5);
    if (!render()) GTEST_SKIP() << "no OpenGL for the viewer";
    auto levels = [&] {
        std::set<double> s;
        for (int y = 10; y <= H - 10; y += 2)
            for (int x = 0; x < W; ++x) {
                const double c = pixel(x, y);
                if (c != kBlue && c != kRed) s.insert(c);
            }
        return s.size();
    };
    auto reds = [&] {
        int n = 0;
        for (int x = 0; x < W; ++x) n += pixel(x, H / 2) == kRed;
        return n;
    };
    EXPECT_GT(levels(), 20u);
    const double cel = CelShaderCreate();
    ASSERT_NE(cel, 0.0) << lastError();
    ASSERT_EQ(CelShaderSetLineColor(cel, kRed), 1.0);
    ASSERT_EQ(CelShaderSetLineWidth(cel, 3), 1.0);
    ASSERT_EQ(MaterialSetShader("toon", cel), 1.0);
    render();
    EXPECT_LE(levels(), 3u);
    EXPECT_GE(levels(), 2u);
    const int thin = reds();
    EXPECT_GE(thin, 2);  // both sides of the middle row
    // The line lies at the silhouette: just outside the sphere's edge.
    const int edge = screenX(1);
    bool nearEdge = false;
    for (int x = edge - 3; x <= edge + 3; ++x) nearEdge |= pixel(x, H / 2) == kRed;
    EXPECT_TRUE(nearEdge);
    ASSERT_EQ(CelShaderSetLineWidth(cel, 9), 1.0);
    render();
    EXPECT_GT(reds(), thin);
    // Options: exactly 0 or 1 each; the pair replaces the set.
    ASSERT_EQ(CelShaderSetOptions(cel, 0, 0.5), 1.0);
    render();
    EXPECT_GT(reds(), 0);
    ASSERT_EQ(CelShaderSetOptions(cel, 0, 0), 1.0);
    render();
    EXPECT_EQ(reds(), 0);
    EXPECT_LE(levels(), 3u);
    // Bad widths draw, with the thinnest line the driver has.
    ASSERT_EQ(CelShaderSetOptions(cel, 1, 0), 1.0);
    for (double w : {kNaN, -4.0, 0.0, 1e30}) {
        ASSERT_EQ(CelShaderSetLineWidth(cel, w), 1.0);
        render();
    }
}

TEST_F(ShaderFrame, CelTexturedLaysTheTextureOverTheBands) {
    ASSERT_EQ(MaterialCreate("toon", bmp("green.bmp", 0, 255, 0).c_str()), 1.0) << lastError();
    const double sphere = SphereCreate(1, 48, 24, 0);
    ObjectSetMaterial(sphere, "toon");
    omni(0, 0, 5);
    const double cel = CelShaderCreate();
    MaterialSetShader("toon", cel);
    ASSERT_EQ(CelShaderSetOptions(cel, 0, 1), 1.0);
    if (!render()) GTEST_SKIP() << "no OpenGL for the viewer";
    Rgb c = rgb(centre());
    EXPECT_EQ(c.r, 0);
    EXPECT_GT(c.g, 150);
    ASSERT_EQ(CelShaderSetOptions(cel, 0, 0), 1.0);
    render();
    c = rgb(centre());
    EXPECT_GT(c.r, 150);  // the grey diffuse colour alone
}

TEST_F(ShaderFrame, ACombinerLineMultipliesTwoTextures) {
    ASSERT_EQ(ViewerSetLighting(viewer, 0), 1.0);
    ASSERT_EQ(MaterialCreate("a", bmp("a.bmp", 255, 128, 0).c_str()), 1.0) << lastError();
    ASSERT_EQ(MaterialCreate("b", bmp("b.bmp", 128, 255, 255).c_str()), 1.0) << lastError();
    ASSERT_EQ(MaterialSetSecondTexture("a", "b"), 1.0);
    quad("a");
    if (!render()) GTEST_SKIP() << "no OpenGL for the viewer";
    const double plain = centre();
    const double s = TexCombineShaderCreate(library);
    ASSERT_NE(s, 0.0) << lastError();
    ASSERT_EQ(TexCombineShaderAddCombiner(s, "Tex0 := Tex0"), 1.0);
    ASSERT_EQ(TexCombineShaderAddCombiner(s, "Tex1 := Tex0 * Tex1"), 1.0);
    ASSERT_EQ(MaterialSetShader("a", s), 1.0);
    render();
    Rgb c = rgb(centre());
    EXPECT_NEAR(c.r, 128, 2);
    EXPECT_NEAR(c.g, 128, 2);
    EXPECT_NEAR(c.b, 0, 2);
    EXPECT_NE(centre(), plain);
    // Material 3 on the third unit: a name set before its material exists
    // binds nothing; set again afterwards, it does.
    ASSERT_EQ(TexCombineShaderMaterial3(s, "c"), 1.0);
    ASSERT_EQ(TexCombineShaderAddCombiner(s, "Tex2 := Previous * Tex2"), 1.0);
    ASSERT_EQ(MaterialCreate("c", bmp("c.bmp", 255, 0, 255).c_str()), 1.0);
    render();
    c = rgb(centre());
    EXPECT_NEAR(c.g, 128, 2);
    ASSERT_EQ(TexCombineShaderMaterial3(s, "c"), 1.0);
    render();
    c = rgb(centre());
    EXPECT_NEAR(c.r, 128, 2);
    EXPECT_NEAR(c.g, 0, 2);
    EXPECT_NEAR(c.b, 0, 2);
}

TEST_F(ShaderFrame, AFailingCombinerStopsTheShaderReportsOnceAndRetriesAfterAChange) {
    ASSERT_EQ(ViewerSetLighting(viewer, 0), 1.0);
    ASSERT_EQ(MaterialCreate("a", bmp("a.bmp", 255, 128, 0).c_str()), 1.0) << lastError();
    quad("a");
    if (!render()) GTEST_SKIP() << "no OpenGL for the viewer";
    const auto plain = frame();
    const double s = TexCombineShaderCreate(library);
    ASSERT_EQ(TexCombineShaderAddCombiner(s, "Tex0 := Constant"), 1.0);  // would draw black
    ASSERT_EQ(TexCombineShaderAddCombiner(s, "Tex0 := Tex0 ** Tex1"), 1.0);
    ASSERT_EQ(MaterialSetShader("a", s), 1.0);
    ASSERT_EQ(ViewerRender(viewer), 1.0);  // the render goes on
    const std::string error = lastError();
    EXPECT_EQ(error.rfind("ETexCombinerError: combiner line 2", 0), 0u) << error;
    EXPECT_EQ(frame(), plain);  // none of the lines applied
    // Reported once: the next render leaves another message alone.
    ASSERT_EQ(ShaderEnable(0, 1), 0.0);
    const std::string other = lastError();
    ASSERT_NE(other, error);
    render();
    EXPECT_EQ(lastError(), other);
    // The next change tries again (and fails again: the bad line stays).
    ASSERT_EQ(TexCombineShaderMaterial4(s, ""), 1.0);
    render();
    EXPECT_EQ(lastError(), error);
    // Every bad line of the list: empty, a missing unit, 10 kB.
    std::string huge(10240, 'x');
    for (std::string line : {std::string(""), std::string("Tex31 := Tex0"), "Tex0 := " + huge}) {
        const double t = TexCombineShaderCreate(library);
        ASSERT_EQ(TexCombineShaderAddCombiner(t, line.c_str()), 1.0);
        ASSERT_EQ(MaterialSetShader("a", t), 1.0);
        ASSERT_EQ(ViewerRender(viewer), 1.0);
        EXPECT_EQ(lastError().rfind("ETexCombinerError: ", 0), 0u) << lastError();
        EXPECT_LT(lastError().size(), 300u);
        EXPECT_EQ(frame(), plain);
    }
}

TEST_F(ShaderFrame, TexCombineShaderWithoutALibraryBindsNoNames) {
    ASSERT_EQ(ViewerSetLighting(viewer, 0), 1.0);
    ASSERT_EQ(MaterialCreate("a", bmp("a.bmp", 255, 128, 0).c_str()), 1.0);
    ASSERT_EQ(MaterialCreate("c", bmp("c.bmp", 0, 0, 255).c_str()), 1.0);
    quad("a");
    const double s = TexCombineShaderCreate(0);
    ASSERT_NE(s, 0.0) << lastError();
    TexCombineShaderMaterial3(s, "c");
    TexCombineShaderAddCombiner(s, "Tex0 := Tex0");
    TexCombineShaderAddCombiner(s, "Tex2 := Previous * Tex2");
    MaterialSetShader("a", s);
    if (!render()) GTEST_SKIP() << "no OpenGL for the viewer";
    Rgb c = rgb(centre());
    EXPECT_NEAR(c.r, 255, 2);  // no third texture multiplied in
    EXPECT_NEAR(c.g, 128, 2);
    // A handle that is not a library is refused.
    EXPECT_EQ(TexCombineShaderCreate(s), 0.0);
    EXPECT_NE(lastError().find("not a material library"), std::string::npos) << lastError();
}

TEST_F(ShaderFrame, BumpShadingFollowsTheLight) {
    // A normal map whose every normal leans toward +x: (0.6, 0, 0.8).
    ASSERT_EQ(MaterialCreate("bumpy", bmp("n.bmp", 204, 128, 230).c_str()), 1.0) << lastError();
    quad("bumpy");
    const double light = omni(-3, 0, 1);
    if (!render()) GTEST_SKIP() << "no OpenGL for the viewer";
    const int plainLeft = brightness(centre());
    ObjectSetPosition(light, 3, 0, 1);
    render();
    const int plainRight = brightness(centre());
    EXPECT_NEAR(plainLeft, plainRight, 3);  // the flat quad cannot tell

    const double bump = BumpShaderCreate();
    ASSERT_NE(bump, 0.0) << lastError();
    ASSERT_EQ(MaterialSetShader("bumpy", bump), 1.0);
    struct Setting {
        const char* what;
        double method, space;
    };
    for (Setting st : {Setting{"dot3, object space", 0, 0}, Setting{"per pixel, object space", 1, 0},
                       Setting{"per pixel, derived tangents", 1, 2}, Setting{"dot3, given tangents (none)", 0, 1}}) {
        SCOPED_TRACE(st.what);
        ASSERT_EQ(BumpShaderSetMethod(bump, st.method), 1.0);
        ASSERT_EQ(BumpShaderSetSpace(bump, st.space), 1.0);
        ObjectSetPosition(light, 3, 0, 1);
        render();
        const int right = brightness(centre());
        ObjectSetPosition(light, -3, 0, 1);
        render();
        const int left = brightness(centre());
        EXPECT_GT(right, left + 80) << right << " vs " << left;
    }
    // The diffuse colour from the second texture.
    ASSERT_EQ(MaterialCreate("green", bmp("g.bmp", 0, 255, 0).c_str()), 1.0);
    ASSERT_EQ(MaterialSetSecondTexture("bumpy", "green"), 1.0);
    ASSERT_EQ(BumpShaderSetOptions(bump, 1, 0, 0, 0), 1.0);
    ObjectSetPosition(light, 3, 0, 1);
    render();
    Rgb c = rgb(centre());
    EXPECT_GT(c.g, 80);
    EXPECT_LT(c.r, 5);
    EXPECT_LT(c.b, 5);
    // Specular modes and options draw.
    for (double mode : {1.0, 2.0}) {
        ASSERT_EQ(BumpShaderSetSpecularMode(bump, mode), 1.0);
        ASSERT_EQ(BumpShaderSetOptions(bump, 0, 0, 1, 1), 1.0);
        ASSERT_EQ(BumpShaderSetParallaxOffset(bump, kNaN), 1.0);
        render();
    }
    // The codes: truncated; out of the table changes nothing.
    ASSERT_EQ(BumpShaderSetMethod(bump, 2), 1.0);
    ASSERT_EQ(BumpShaderSetSpecularMode(bump, 3), 1.0);
    // A handle of another kind is refused with a message.
    const double phong = PhongShaderCreate();
    EXPECT_EQ(BumpShaderSetMethod(phong, 1), 0.0);
    EXPECT_NE(lastError().find("not a bump shader"), std::string::npos) << lastError();
    EXPECT_EQ(CelShaderSetLineWidth(bump, 2), 0.0);
    EXPECT_EQ(ShaderEnable(library, 1), 0.0);
    EXPECT_EQ(TexCombineShaderAddCombiner(phong, "Tex0 := Tex0"), 0.0);
}

TEST_F(ShaderFrame, ParallaxShiftsTheMapByItsHeight) {
    // A tangent-space map in stripes: normals leaning left and right, and a
    // height (alpha) that alternates with them. 32 x 32, 32 bits, as TGA.
    const std::string file = (dir / "stripes.tga").string();
    {
        std::vector<uint8_t> t = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 32, 0, 32, 8};
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool left = (x / 4) % 2 == 0;
                t.insert(t.end(), {uint8_t(230), uint8_t(128), uint8_t(left ? 52 : 204), uint8_t(left ? 0 : 255)});
            }
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(t.data()), std::streamsize(t.size()));
    }
    ASSERT_EQ(MaterialCreate("stripes", file.c_str()), 1.0) << lastError();
    const double p = quad("stripes");
    ObjectRotate(p, 50, 0, 0);  // seen at a slant, so the eye's direction has a part along the map
    omni(0, 2, 4);
    const double bump = BumpShaderCreate();
    ASSERT_EQ(MaterialSetShader("stripes", bump), 1.0);
    ASSERT_EQ(BumpShaderSetMethod(bump, 1), 1.0);
    ASSERT_EQ(BumpShaderSetSpace(bump, 2), 1.0);
    if (!render()) GTEST_SKIP() << "no OpenGL for the viewer";
    const auto flat = frame();
    EXPECT_NE(centre(), kBlue);
    EXPECT_GT(std::set<double>(flat.begin(), flat.end()).size(), 3u);  // the stripes show
    ASSERT_EQ(BumpShaderSetOptions(bump, 0, 0, 0, 1), 1.0);
    ASSERT_EQ(BumpShaderSetParallaxOffset(bump, 0), 1.0);
    render();
    EXPECT_EQ(frame(), flat);  // no offset: no shift
    ASSERT_EQ(BumpShaderSetParallaxOffset(bump, 0.3), 1.0);
    render();
    EXPECT_NE(frame(), flat);
    // Parallax belongs to the tangent spaces: in object space it does nothing.
    ASSERT_EQ(BumpShaderSetSpace(bump, 0), 1.0);
    render();
    const auto objectParallax = frame();
    ASSERT_EQ(BumpShaderSetOptions(bump, 0, 0, 0, 0), 1.0);
    render();
    EXPECT_EQ(frame(), objectParallax);
}

}  // namespace

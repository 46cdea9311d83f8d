// Noise materials through the exports, drawn on a quad that fills the view
// and read back: seeds, settings, the cut rule, animation and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/viewer_frame.h"
#include "torvane.h"

namespace {

constexpr int W = 96, H = 72;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

using tv::test::lastError;

class NoiseFrame : public tv::test::ViewerFrameTest {
protected:
    NoiseFrame() : ViewerFrameTest(W, H) {}  // blue: no grey level
    void SetUp() override {
        ViewerFrameTest::SetUp();
        if (stopped()) return;
        library = MaterialLibraryCreate();
        MaterialLibraryActivate(library);
        plane = PlaneCreate(0, 3, 3, 1, 1, 0);
    }
    // The frame with the plane drawn in the named material; empty when the
    // viewer got no GL context.
    std::vector<double> frame(const char* material) {
        ObjectSetMaterial(plane, material);
        EXPECT_EQ(ViewerRender(viewer), 1.0) << lastError();
        std::vector<double> f;
        if (ViewerGetPixelDepth(viewer, 0, 1) == 0) return f;
        for (int y = 1; y <= H; ++y)
            for (int x = 0; x < W; ++x) f.push_back(ViewerGetPixelColor(viewer, x, y));
        return f;
    }
    void noise(const char* name, double seed) {
        ASSERT_EQ(MaterialNoiseCreate(name), 1.0) << lastError();
        ASSERT_EQ(MaterialNoiseRandomSeed(name, seed), 1.0);
        ASSERT_EQ(MaterialNoiseSetDimensions(name, 64, 64), 1.0);
    }

    double library = 0, plane = 0;
};

TEST_F(NoiseFrame, EqualSeedsAndSettingsDrawEqualPicturesAndOthersDiffer) {
    noise("a", 7);
    noise("b", 7);
    noise("c", 8);
    const auto a = frame("a");
    if (a.empty()) GTEST_SKIP() << "no OpenGL for the viewer";
    EXPECT_EQ(frame("b"), a);
    EXPECT_NE(frame("c"), a);
    // A grey pattern, not a flat field.
    std::set<double> levels(a.begin(), a.end());
    EXPECT_GT(levels.size(), 15u);
    for (double c : a) {
        const auto v = static_cast<uint32_t>(c);
        ASSERT_EQ(v & 0xFF, (v >> 8) & 0xFF);
        ASSERT_EQ(v & 0xFF, (v >> 16) & 0xFF);
    }
    // Seeds not above 0 are 1, 2^31 is one of them.
    noise("z", 0);
    noise("one", 1);
    noise("big", 2147483648.0);
    noise("neg", -5);
    const auto one = frame("one");
    EXPECT_EQ(frame("z"), one);
    EXPECT_EQ(frame("big"), one);
    EXPECT_EQ(frame("neg"), one);
    // Each setting changes the picture.
    ASSERT_EQ(MaterialNoiseSetMinCut("b", 100), 1.0);
    EXPECT_NE(frame("b"), a);
    ASSERT_EQ(MaterialNoiseSetMinCut("b", 0), 1.0);
    EXPECT_EQ(frame("b"), a);
    ASSERT_EQ(MaterialNoiseSetDimensions("b", 32, 64), 1.0);
    EXPECT_NE(frame("b"), a);
}

TEST_F(NoiseFrame, FullSharpnessAboveACutLeavesEveryLevelAtZero) {
    noise("n", 3);
    const auto plain = frame("n");
    if (plain.empty()) GTEST_SKIP() << "no OpenGL for the viewer";
    ASSERT_EQ(MaterialNoiseSetSharpness("n", 1.5), 1.0);  // becomes 1
    EXPECT_EQ(frame("n"), plain);                          // without a cut, no effect
    ASSERT_EQ(MaterialNoiseSetMinCut("n", 300), 1.0);      // 44
    const auto cut = frame("n");
    // Every level 0: the decal texture shows only the surface's own colour.
    std::set<double> levels(cut.begin(), cut.end());
    EXPECT_EQ(levels.size(), 1u);
    ASSERT_EQ(MaterialNoiseSetMinCut("n", 256), 1.0);  // 0: no cut
    EXPECT_EQ(frame("n"), plain);
    // NaN is refused with a message; the picture stays.
    ASSERT_EQ(MaterialNoiseSetSharpness("n", kNaN), 1.0);
    EXPECT_NE(lastError().find("not a number"), std::string::npos) << lastError();
    ASSERT_EQ(MaterialNoiseSetMinCut("n", 44), 1.0);
    EXPECT_EQ(frame("n"), cut);
}

TEST_F(NoiseFrame, AnimationMorphsThePattern) {
    noise("n", 5);
    const auto start = frame("n");
    if (start.empty()) GTEST_SKIP() << "no OpenGL for the viewer";
    ASSERT_EQ(MaterialNoiseAnimate("n", 0), 1.0);
    EXPECT_EQ(frame("n"), start);
    ASSERT_EQ(MaterialNoiseAnimate("n", 0.25), 1.0);
    const auto moved = frame("n");
    EXPECT_NE(moved, start);
    ASSERT_EQ(MaterialNoiseAnimate("n", -0.25), 1.0);
    EXPECT_EQ(frame("n"), start);
    for (double bad : {kNaN, std::numeric_limits<double>::infinity(), 1e300}) {
        ASSERT_EQ(MaterialNoiseAnimate("n", bad), 1.0);
        EXPECT_NE(lastError().find("finite"), std::string::npos);
    }
    EXPECT_EQ(frame("n"), start);
}

TEST_F(NoiseFrame, BadNamesSizesAndSavesAreHarmless) {
    noise("n", 2);
    if (frame("n").empty()) GTEST_SKIP() << "no OpenGL for the viewer";
    for (auto [w, h] : {std::pair{0.0, -5.0}, {100000.0, 1.0}, {kNaN, 64.9}}) {
        ASSERT_EQ(MaterialNoiseSetDimensions("n", w, h), 1.0);
        EXPECT_FALSE(frame("n").empty());
    }
    // A texture material is not a noise material.
    ASSERT_EQ(MaterialCreate("plain", ""), 1.0);
    ASSERT_EQ(MaterialNoiseSetMinCut("plain", 10), 1.0);
    EXPECT_NE(lastError().find("not a noise material"), std::string::npos) << lastError();
    ASSERT_EQ(MaterialNoiseSetSeamless("missing", 1), 1.0);
    EXPECT_NE(lastError().find("no material named \"missing\""), std::string::npos);
    // A noise material saves nothing.
    const std::string file =
        (std::filesystem::temp_directory_path() / ("tv_noise_save_" + std::to_string(::getpid()) + ".bmp")).string();
    ASSERT_EQ(MaterialSaveTexture("n", file.c_str()), 1.0);
    EXPECT_FALSE(std::filesystem::exists(file));
    // Two creations with one name: N and N1.
    ASSERT_EQ(MaterialNoiseCreate("n"), 1.0);
    ASSERT_EQ(MaterialNoiseSetMinCut("n1", 10), 1.0);
    ASSERT_EQ(MaterialLibraryActivate(0), 1.0);
    ASSERT_EQ(MaterialNoiseCreate("x"), 1.0);
    EXPECT_NE(lastError().find("no material library is active"), std::string::npos);
}

}  // namespace

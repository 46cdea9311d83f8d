// Fonts and text through the exports, read back through pixels: the font
// picture's cells, the writing rules (code 13 and code 10), colour and
// alpha, placement in window pixels, system fonts, extruded text, and bad
// input.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include <unistd.h>

#include "tests/support/bmp_file.h"
#include "tests/support/viewer_frame.h"
#include "torvane.h"

namespace {

constexpr int W = 160, H = 120;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kRedC = 0x0000FF, kGreenC = 0x00FF00, kWhiteC = 0xFFFFFF, kYellowC = 0x00FFFF;

using tv::test::lastError;
using tv::test::near;

// The glyph picture of the examples: 16 x 16 cells, 16 a row, for codes
// 32..127. Each cell is black with a solid 12 x 12 block inside, the block
// coloured by the letter: A red, B green, C white, D yellow, others grey.
uint32_t glyphColour(int glyph) {
    switch (glyph + 32) {
        case 'A': return kRedC;
        case 'B': return kGreenC;
        case 'C': return kWhiteC;
        case 'D': return kYellowC;
        default: return 0x808080;
    }
}
std::string fontPicture() {
    const std::string name = "text_font_" + std::to_string(getpid()) + ".bmp";
    tv::test::writeBmp(name, 256, 96, [](int x, int y) -> uint32_t {
        const int cx = x % 16, cy = y % 16;
        if (cx < 2 || cx > 13 || cy < 2 || cy > 13) return 0;  // the top-left pixel: transparent
        return glyphColour((y / 16) * 16 + x / 16);
    });
    return name;
}

class TextFrame : public tv::test::ViewerFrameTest {
protected:
    TextFrame() : ViewerFrameTest(W, H) {}
    void SetUp() override {
        ViewerFrameTest::SetUp();
        if (stopped()) return;
        picture = fontPicture();
        font = BmpfontCreate(16, 16, 1, 1, 0, 0, 32, 127);
        ASSERT_NE(font, 0.0) << lastError();
        ASSERT_EQ(BmpfontLoad(font, picture.c_str()), 1.0) << lastError();
    }
    void TearDown() override {
        if (!host.ok()) return;
        ViewerFrameTest::TearDown();
        std::filesystem::remove(picture);
    }
    // The centre of the cell drawn with its top-left corner at (x, y).
    double cell(int x, int y) { return px(x + 8, y + 8); }
    int countNot(uint32_t background, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (!near(px(x, y), background, 8)) ++n;
        return n;
    }
    std::string text(std::initializer_list<int> codes) {
        std::string s;
        for (int c : codes) s.push_back(char(c));
        return s;
    }

    double font = 0;
    std::string picture;
};

TEST_F(TextFrame, CarriageReturnStartsALineAndLineFeedIsSkipped) {
    double t = HUDTextCreate(font, text({'A', 'B', 13, 'C', 'D'}).c_str(), 0);
    ASSERT_NE(t, 0.0) << lastError();
    ASSERT_EQ(ObjectSetPosition(t, 10, 20, 0), 1.0);
    render();
    // Widths 16 + HSpace 1; lines 16 + VSpace 1. 'A' is glyph 33, cut from
    // the cell at (16, 32) of the picture.
    EXPECT_TRUE(near(cell(10, 20), kRedC));
    EXPECT_TRUE(near(cell(27, 20), kGreenC));
    EXPECT_TRUE(near(cell(10, 37), kWhiteC));
    EXPECT_TRUE(near(cell(27, 37), kYellowC));
    // The cell's black frame is transparent: the background shows through.
    EXPECT_TRUE(near(px(10, 20), kBlue, 8));
    EXPECT_TRUE(near(px(10 + 8, 20 - 2), kBlue, 8));

    ASSERT_EQ(HUDTextSetText(t, text({'A', 'B', 10, 'C', 'D'}).c_str()), 1.0);
    render();
    EXPECT_TRUE(near(cell(10, 20), kRedC));
    EXPECT_TRUE(near(cell(27, 20), kGreenC));
    EXPECT_TRUE(near(cell(44, 20), kWhiteC));
    EXPECT_TRUE(near(cell(61, 20), kYellowC));
    EXPECT_TRUE(near(cell(10, 37), kBlue, 8));
}

TEST_F(TextFrame, SpaceAdvancesAndOtherControlCodesDoNot) {
    double t = HUDTextCreate(font, text({'A', 1, 9, 27, 31, ' ', 'B'}).c_str(), 0);
    ASSERT_EQ(ObjectSetPosition(t, 10, 20, 0), 1.0);
    render();
    EXPECT_TRUE(near(cell(10, 20), kRedC));
    // Space: the width of character 32 (16) plus HSpace, after A's 17.
    EXPECT_TRUE(near(cell(44, 20), kGreenC));
    EXPECT_TRUE(near(cell(27, 20), kBlue, 8));
}

TEST_F(TextFrame, ColourAndAlphaTintTheLetters) {
    double t = HUDTextCreate(font, "C", 0);  // a white glyph
    ASSERT_EQ(ObjectSetPosition(t, 10, 20, 0), 1.0);
    ASSERT_EQ(HUDTextSetColor(t, 255, 1), 1.0);
    render();
    EXPECT_TRUE(near(cell(10, 20), kRedC, 8));
    ASSERT_EQ(HUDTextSetColor(t, 255, 0.5), 1.0);
    render();
    // Half red over the blue background.
    EXPECT_TRUE(near(cell(10, 20), 0x800080, 10));
    // A colour multiplies the glyph's own: green letters tinted red are black.
    ASSERT_EQ(HUDTextSetText(t, "B"), 1.0);
    ASSERT_EQ(HUDTextSetColor(t, 255, 1), 1.0);
    render();
    EXPECT_TRUE(near(cell(10, 20), 0x000000, 8));
}

TEST_F(TextFrame, HudTextIgnoresItsParentsTransformation) {
    double parent = DummycubeCreate(0);
    ASSERT_EQ(ObjectSetPosition(parent, 1.5, -1, 0.5), 1.0);
    ASSERT_EQ(ObjectRotate(parent, 20, 30, 40), 1.0);
    ASSERT_EQ(ObjectSetScale(parent, 2, 3, 1), 1.0);
    double t = HUDTextCreate(font, "A", parent);
    ASSERT_EQ(ObjectSetPosition(t, 10, 20, 0), 1.0);
    render();
    EXPECT_TRUE(near(cell(10, 20), kRedC));
    EXPECT_TRUE(near(px(10 + 1, 20 + 8), kBlue, 8));
    EXPECT_TRUE(near(px(10 + 2, 20 + 8), kRedC));
}

TEST_F(TextFrame, HudTextDrawsOverNearerSolids) {
    double cube = CubeCreate(10, 10, 1, 0);  // covers the view, near the camera
    ASSERT_NE(cube, 0.0);
    double t = HUDTextCreate(font, "A", 0);
    ASSERT_EQ(ObjectSetPosition(t, 10, 20, 0), 1.0);
    render();
    EXPECT_TRUE(near(cell(10, 20), kRedC));
    EXPECT_FALSE(near(px(100, 100), kBlue, 8));
}

TEST_F(TextFrame, RotationTurnsCounterClockwiseAboutTheStart) {
    double t = HUDTextCreate(font, "AB", 0);
    ASSERT_EQ(ObjectSetPosition(t, 60, 80, 0), 1.0);
    ASSERT_EQ(HUDTextSetRotation(t, 90), 1.0);
    render();
    // Letters now run up the screen from the start; 'A' occupies x 60..76
    // upward (y 64..80), 'B' above it.
    EXPECT_TRUE(near(px(68, 72), kRedC));
    EXPECT_TRUE(near(px(68, 55), kGreenC));
    EXPECT_TRUE(near(px(85, 72), kBlue, 8));
}

TEST_F(TextFrame, NeighbouringTextsKeepTheirOwnColoursTurnsAndFonts) {
    // Texts of one font next to each other draw together; each keeps its
    // colour, turn and place, and a text of another font or a HUD sprite
    // between them changes nothing.
    const std::string solid = "text_solid_" + std::to_string(getpid()) + ".bmp";
    tv::test::writeBmp(solid, 256, 96, [](int x, int y) -> uint32_t { return (x < 16 && y < 16) ? 0 : kGreenC; });
    double other = BmpfontCreate(16, 16, 1, 1, 0, 0, 32, 127);
    ASSERT_EQ(BmpfontLoad(other, solid.c_str()), 1.0);
    const double colours[] = {kWhiteC, 0x0000FF, 0x00FF00, kWhiteC};
    for (int i = 0; i < 4; ++i) {
        double t = HUDTextCreate(i == 2 ? other : font, "C", 0);
        ASSERT_EQ(ObjectSetPosition(t, 10 + 30 * i, 20, 0), 1.0);
        if (i != 2) {
            ASSERT_EQ(HUDTextSetColor(t, colours[i], 1), 1.0);
        }
        if (i == 3) {
            ASSERT_EQ(HUDTextSetRotation(t, 180), 1.0);  // drawn up and to the left of its start
        }
        if (i == 0) {
            double sprite = HUDSpriteCreate("", 10, 10, 0);  // untextured, far from the letters
            ASSERT_EQ(ObjectSetPosition(sprite, 140, 100, 0), 1.0);
        }
    }
    render();
    EXPECT_TRUE(near(cell(10, 20), kWhiteC));
    EXPECT_TRUE(near(cell(40, 20), kRedC));
    EXPECT_TRUE(near(cell(70, 20), kGreenC));
    EXPECT_TRUE(near(cell(100, 20), kBlue, 8));
    EXPECT_TRUE(near(px(100 - 8, 20 - 8), kWhiteC));
    EXPECT_FALSE(near(px(140, 100), kBlue, 8));
    std::filesystem::remove(solid);
}

TEST_F(TextFrame, TextsDrawnTogetherKeepTheirOwnTintsAndFiltering) {
    // Consecutive texts of one font go to the driver together: one tint or
    // texels sampled one per pixel are used only where every text allows
    // them, so a tinted, a half-transparent or an in-between-pixels text
    // among them still draws as it would alone.
    double t[4];
    const double colours[] = {kWhiteC, kRedC, kRedC, kWhiteC};
    const double alphas[] = {1, 1, 0.5, 1};
    for (int i = 0; i < 4; ++i) {
        t[i] = HUDTextCreate(font, "C", 0);
        ASSERT_EQ(ObjectSetPosition(t[i], 10 + 30 * i, 20, 0), 1.0);
        ASSERT_EQ(HUDTextSetColor(t[i], colours[i], alphas[i]), 1.0);
    }
    ASSERT_EQ(ObjectSetPosition(t[3], 100.5, 20, 0), 1.0);
    render();
    EXPECT_TRUE(near(cell(10, 20), kWhiteC, 8));
    EXPECT_TRUE(near(cell(40, 20), kRedC, 8));
    EXPECT_TRUE(near(cell(70, 20), 0x800080, 10));
    // Half a pixel over, the block's first column is filtered half into
    // the transparent texel beside it: neither the letter nor the ground.
    EXPECT_TRUE(near(cell(100, 20), kWhiteC, 8));
    EXPECT_FALSE(near(px(102, 28), kWhiteC));
    EXPECT_FALSE(near(px(102, 28), kBlue));
    // On whole pixels and of one tint, the edges are sharp.
    ASSERT_EQ(ObjectSetPosition(t[3], 100, 20, 0), 1.0);
    for (int i = 1; i < 3; ++i) {
        ASSERT_EQ(HUDTextSetColor(t[i], kWhiteC, 1), 1.0);
    }
    render();
    for (int i = 0; i < 4; ++i) {
        const int x = 10 + 30 * i;
        EXPECT_TRUE(near(cell(x, 20), kWhiteC, 8)) << i;
        EXPECT_TRUE(near(px(x + 1, 28), kBlue, 8)) << i;
        EXPECT_TRUE(near(px(x + 2, 28), kWhiteC, 8)) << i;
        EXPECT_TRUE(near(px(x + 13, 28), kWhiteC, 8)) << i;
        EXPECT_TRUE(near(px(x + 14, 28), kBlue, 8)) << i;
    }
}

TEST_F(TextFrame, ManyLongTextsAllDraw) {
    // Sixteen pixel-exact texts of eight 120-letter lines in a row are more
    // than the strips of one run hold: the last is drawn letter by letter,
    // on top, and a small text after it, starting the strips afresh, still
    // draws.
    std::string lines;
    for (int l = 0; l < 8; ++l) lines += std::string(120, 'C') + (l < 7 ? "\r" : "");
    for (int i = 0; i < 16; ++i) {
        double big = HUDTextCreate(font, lines.c_str(), 0);
        ASSERT_EQ(ObjectSetPosition(big, 0, 0, 0), 1.0);
        ASSERT_EQ(HUDTextSetColor(big, i < 15 ? kRedC : kGreenC, 1), 1.0);
    }
    double last = HUDTextCreate(font, "C", 0);
    ASSERT_EQ(ObjectSetPosition(last, 40, 60, 0), 1.0);
    ASSERT_EQ(HUDTextSetColor(last, kYellowC, 1), 1.0);
    render();
    EXPECT_TRUE(near(cell(0, 0), kGreenC, 8));
    EXPECT_TRUE(near(cell(17, 17), kGreenC, 8));
    EXPECT_TRUE(near(cell(40, 60), kYellowC, 8));
}

TEST_F(TextFrame, ScaleSizesTheLetters) {
    double t = HUDTextCreate(font, "A", 0);
    ASSERT_EQ(ObjectSetPosition(t, 10, 20, 0), 1.0);
    ASSERT_EQ(ObjectSetScale(t, 2, 3, 1), 1.0);
    render();
    // The block spans glyph pixels 2..13: x 14..37, y 26..61.
    EXPECT_TRUE(near(px(15, 27), kRedC));
    EXPECT_TRUE(near(px(36, 60), kRedC));
    EXPECT_TRUE(near(px(40, 40), kBlue, 8));
}

TEST_F(TextFrame, TextWithoutAFontDrawsNothing) {
    double t = HUDTextCreate(font, "A", 0);
    ASSERT_EQ(ObjectSetPosition(t, 10, 20, 0), 1.0);
    ASSERT_EQ(HUDTextSetFont(t, 0), 1.0);
    render();
    EXPECT_EQ(countNot(kBlue, 0, 0, W, H), 0);
    ASSERT_EQ(HUDTextSetFont(t, font), 1.0);
    render();
    EXPECT_TRUE(near(cell(10, 20), kRedC));
    double none = HUDTextCreate(0, "A", 0);
    EXPECT_NE(none, 0.0);
    EXPECT_EQ(HUDTextSetFont(t, camera), 0.0);
    EXPECT_NE(lastError().find("bitmap font"), std::string::npos) << lastError();
}

TEST_F(TextFrame, FlatTextLiesInItsObjectsPlane) {
    // 16 glyph pixels a letter are 16 units: scale the object down to fit.
    double t = FlatTextCreate(font, "AB", 0);
    ASSERT_NE(t, 0.0) << lastError();
    ASSERT_EQ(ObjectSetScale(t, 0.1, 0.1, 0.1), 1.0);
    ASSERT_EQ(ObjectSetPosition(t, -1.6, 0.8, 0), 1.0);
    render();
    // Left of the centre, above it: A; B to its right; lines go down (-Y).
    double a = ViewerWorldToScreen(viewer, -1.6 + 0.8, 0.8 - 0.8, 0, 0);
    double ay = H - ViewerWorldToScreen(viewer, -1.6 + 0.8, 0.8 - 0.8, 0, 1);
    double b = ViewerWorldToScreen(viewer, -1.6 + 1.7 + 0.8, 0.8 - 0.8, 0, 0);
    EXPECT_TRUE(near(px(int(a), int(ay)), kRedC));
    EXPECT_TRUE(near(px(int(b), int(ay)), kGreenC));
    ASSERT_EQ(FlatTextSetColor(t, 0xFF0000, 1), 1.0);  // blue tint: red letters black
    render();
    EXPECT_TRUE(near(px(int(a), int(ay)), 0, 8));
    // Seen from behind, a one-sided text is not drawn.
    ASSERT_EQ(ObjectSetPosition(camera, 0, 0, -5), 1.0);
    ASSERT_EQ(ObjectRotate(camera, 0, 180, 0), 1.0);
    ASSERT_EQ(FlatTextSetColor(t, 0xFFFFFF, 1), 1.0);
    render();
    EXPECT_EQ(countNot(kBlue, 0, 0, W, H), 0);
}

TEST_F(TextFrame, FlatTextsEmptyPixelsDoNotHideWhatIsDrawnBehindThem) {
    double t = FlatTextCreate(font, "A", 0);  // drawn first, nearer the camera
    ASSERT_EQ(ObjectSetScale(t, 0.05, 0.05, 0.05), 1.0);  // a cell of 0.8 units
    ASSERT_EQ(ObjectSetPosition(t, -0.4, 0.4, 1), 1.0);
    double plane = PlaneCreate(1, 10, 10, 1, 1, 0);
    ASSERT_NE(plane, 0.0);
    render();
    // The cell's frame is transparent: the plane shows there, not the background.
    auto at = [&](double gx, double gy) {
        const double wx = -0.4 + 0.05 * gx, wy = 0.4 - 0.05 * gy;
        return px(int(ViewerWorldToScreen(viewer, wx, wy, 1, 0)), int(H - ViewerWorldToScreen(viewer, wx, wy, 1, 1)));
    };
    EXPECT_TRUE(near(at(0.5, 0.5), 0xCCCCCC, 8));
    EXPECT_TRUE(near(at(15.5, 8), 0xCCCCCC, 8));
    EXPECT_TRUE(near(at(8, 8), kRedC));
}

TEST_F(TextFrame, FontPictureProblemsLeaveTheFontUsable) {
    double t = HUDTextCreate(font, "A", 0);
    ASSERT_EQ(ObjectSetPosition(t, 10, 20, 0), 1.0);
    EXPECT_EQ(BmpfontLoad(font, "no_such_font_picture.bmp"), 0.0);
    EXPECT_NE(lastError().find("no_such_font_picture.bmp"), std::string::npos) << lastError();
    const std::string bad = "text_bad_" + std::to_string(getpid());
    tv::test::writeFile(bad + ".bmp", {0x89, 'P', 'N', 'G', 13, 10, 26, 10});
    EXPECT_EQ(BmpfontLoad(font, (bad + ".bmp").c_str()), 0.0);
    EXPECT_NE(lastError().find("not a Windows bitmap"), std::string::npos) << lastError();
    std::vector<uint8_t> truncated = tv::test::colourBmp(64, 64, [](int, int) { return 0xFFFFFFu; });
    truncated.resize(100);
    tv::test::writeFile(bad + "_short.bmp", truncated);
    EXPECT_EQ(BmpfontLoad(font, (bad + "_short.bmp").c_str()), 0.0);
    EXPECT_FALSE(lastError().empty());
    EXPECT_EQ(BmpfontLoad(camera, picture.c_str()), 0.0);
    render();
    EXPECT_TRUE(near(cell(10, 20), kRedC));  // the previous picture
    // A font that never got a picture draws nothing.
    double empty = BmpfontCreate(16, 16, 1, 1, 0, 0, 32, 127);
    ASSERT_EQ(BmpfontLoad(empty, (bad + ".bmp").c_str()), 0.0);
    ASSERT_EQ(HUDTextSetFont(t, empty), 1.0);
    render();
    EXPECT_EQ(countNot(kBlue, 0, 0, W, H), 0);
    std::filesystem::remove(bad + ".bmp");
    std::filesystem::remove(bad + "_short.bmp");
}

TEST_F(TextFrame, PictureLoadedAfterDrawingReplacesTheGlyphs) {
    double t = HUDTextCreate(font, "A", 0);
    ASSERT_EQ(ObjectSetPosition(t, 10, 20, 0), 1.0);
    render();
    ASSERT_TRUE(near(cell(10, 20), kRedC));
    const std::string other = "text_other_" + std::to_string(getpid()) + ".bmp";
    tv::test::writeBmp(other, 256, 96, [](int x, int y) -> uint32_t {
        return (x % 16 < 2 || y % 16 < 2) ? 0 : kGreenC;
    });
    ASSERT_EQ(BmpfontLoad(font, other.c_str()), 1.0);
    render();
    EXPECT_TRUE(near(cell(10, 20), kGreenC));
    std::filesystem::remove(other);
}

TEST_F(TextFrame, HostileStringsAndSizes) {
    double t = HUDTextCreate(font, std::string(10000, 'A').c_str(), 0);
    ASSERT_NE(t, 0.0);
    render();
    EXPECT_TRUE(near(cell(0, 0), kRedC));
    std::string controls;
    for (int c = 1; c < 32; ++c)
        if (c != 13) controls.push_back(char(c));
    ASSERT_EQ(HUDTextSetText(t, controls.c_str()), 1.0);
    render();
    EXPECT_EQ(countNot(kBlue, 0, 0, W, H), 0);
    // Codes 128..255 lie outside the range: no glyph, but the pen moves.
    std::string high;
    for (int c = 128; c < 256; ++c) high.push_back(char(c));
    high.push_back('A');
    ASSERT_EQ(HUDTextSetText(t, high.c_str()), 1.0);
    ASSERT_EQ(ObjectSetPosition(t, -128 * 17 + 10, 20, 0), 1.0);
    render();
    EXPECT_TRUE(near(cell(10, 20), kRedC));
    // Fonts of absurd sizes are clamped and draw what fits.
    for (double size : {0.0, -5.0, 1e9, std::numeric_limits<double>::quiet_NaN()}) {
        double f = BmpfontCreate(size, size, size, size, size, size, 32, 127);
        ASSERT_NE(f, 0.0) << size;
        EXPECT_EQ(BmpfontLoad(f, picture.c_str()), 1.0);
        EXPECT_EQ(HUDTextSetFont(t, f), 1.0);
        EXPECT_EQ(HUDTextSetText(t, "AB\rCD"), 1.0);
        render();
        double w = WindowsBitmapfontCreate("Liberation Sans", size, 32, 125);
        ASSERT_NE(w, 0.0) << size;
        EXPECT_EQ(HUDTextSetFont(t, w), 1.0);
        render();
    }
    EXPECT_EQ(HUDTextSetRotation(t, std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_EQ(HUDTextSetText(0, "x"), 0.0);
    EXPECT_EQ(HUDTextSetText(t, nullptr), 1.0);
}

// --- system fonts ----------------------------------------------------------

TEST_F(TextFrame, SystemFontDrawsWhiteLettersOfTheirOwnWidths) {
    double f = WindowsBitmapfontCreate("Arial", -16, 32, 125);
    ASSERT_NE(f, 0.0) << lastError();
    double t = HUDTextCreate(f, "I", 0);
    ASSERT_EQ(ObjectSetPosition(t, 10, 20, 0), 1.0);
    render();
    const int narrow = countNot(kBlue, 0, 0, W, H);
    EXPECT_GT(narrow, 10);
    ASSERT_EQ(HUDTextSetText(t, "WWWW"), 1.0);
    render();
    const int wide = countNot(kBlue, 0, 0, W, H);
    EXPECT_GT(wide, 8 * narrow);
    // The extent of the letters: four W's of about 15 pixels each, starting
    // at x 10, within the 16-pixel line from y 20.
    int minX = W, maxX = -1, minY = H, maxY = -1, white = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double c = px(x, y);
            if (near(c, kBlue, 8)) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
            if (near(c, kWhiteC, 8)) ++white;
        }
    EXPECT_GE(minX, 10);
    EXPECT_LE(minX, 12);
    EXPECT_GT(maxX, 10 + 4 * 13);
    EXPECT_LT(maxX, 10 + 4 * 17 + 4);
    EXPECT_GE(minY, 20);
    EXPECT_LE(maxY, 20 + 20);
    EXPECT_GT(white, 50);  // the glyphs are white where they are solid
    ASSERT_EQ(HUDTextSetColor(t, kGreenC, 1), 1.0);
    render();
    int green = 0;
    for (int y = 20; y < 40; ++y)
        for (int x = 10; x < 80; ++x)
            if (near(px(x, y), kGreenC, 8)) ++green;
    EXPECT_GT(green, 50);
}

TEST_F(TextFrame, SystemFontRangesAndHeights) {
    // Digits only: letters have width 0 and take no room.
    double digits = WindowsBitmapfontCreate("Arial", -16, 48, 57);
    double t = HUDTextCreate(digits, "1", 0);
    ASSERT_EQ(ObjectSetPosition(t, 10, 20, 0), 1.0);
    render();
    const int one = countNot(kBlue, 0, 0, W, H);
    EXPECT_GT(one, 5);
    std::vector<double> before;
    for (int x = 0; x < 60; ++x) before.push_back(px(x, 30));
    ASSERT_EQ(HUDTextSetText(t, "AZ1"), 1.0);
    render();
    EXPECT_EQ(countNot(kBlue, 0, 0, W, H), one);
    for (int x = 0; x < 60; ++x) EXPECT_EQ(px(x, 30), before[size_t(x)]) << x;
    // Codes 200 and 100: the single range 100..100 ('d').
    double single = WindowsBitmapfontCreate("Arial", -16, 200, 100);
    ASSERT_EQ(HUDTextSetFont(t, single), 1.0);
    ASSERT_EQ(HUDTextSetText(t, "1"), 1.0);
    render();
    EXPECT_EQ(countNot(kBlue, 0, 0, W, H), 0);
    ASSERT_EQ(HUDTextSetText(t, "d"), 1.0);
    render();
    EXPECT_GT(countNot(kBlue, 0, 0, W, H), 5);
    // Negative heights ask for the character height, positive ones for the
    // cell: -40 gives taller letters than 40.
    auto letterHeight = [&](double height) {
        double f = WindowsBitmapfontCreate("Arial", height, 32, 125);
        EXPECT_EQ(HUDTextSetFont(t, f), 1.0);
        EXPECT_EQ(HUDTextSetText(t, "H"), 1.0);
        render();
        int top = H, bottom = -1;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (!near(px(x, y), kBlue, 8)) top = std::min(top, y), bottom = std::max(bottom, y);
        return bottom - top + 1;
    };
    const int character = letterHeight(-40), cell = letterHeight(40);
    EXPECT_GT(character, cell);
    // Arial's capitals are about 0.72 of the em, and its cell 1.117 em.
    EXPECT_NEAR(character, 40 * 0.716, 2.5);
    EXPECT_NEAR(cell, 40 * 0.716 / 1.117, 2.5);
}

TEST_F(TextFrame, UnknownFamilyFallsBackAndSaysSo) {
    ASSERT_NE(WindowsBitmapfontCreate("Arial", -16, 32, 125), 0.0);
    const std::string before = lastError();
    EXPECT_EQ(before.find("No font of the family"), std::string::npos);
    double f = WindowsBitmapfontCreate("No Such Family Anywhere", -16, 32, 125);
    ASSERT_NE(f, 0.0);
    EXPECT_NE(lastError().find("No Such Family Anywhere"), std::string::npos) << lastError();
    double t = HUDTextCreate(f, "H", 0);
    ASSERT_EQ(ObjectSetPosition(t, 10, 20, 0), 1.0);
    render();
    EXPECT_GT(countNot(kBlue, 0, 0, W, H), 10);
}

// --- space text ------------------------------------------------------------

TEST_F(TextFrame, SpaceTextGrowsWithExtrusion) {
    double f = WindowsBitmapfontCreate("Arial", -20, 32, 125);
    // Seen from the side and above, deeper letters cover more of the view.
    ASSERT_EQ(ObjectSetPosition(camera, 3, 2, 3), 1.0);
    double target = DummycubeCreate(0);
    ASSERT_EQ(ObjectSetPosition(target, 0.5, 0.3, 0), 1.0);
    ASSERT_EQ(CameraSetTargetObject(camera, target), 1.0);
    double s = SpaceTextCreate(f, "Hi", 0, 0);
    ASSERT_NE(s, 0.0) << lastError();
    render();
    const int flat = countNot(kBlue, 0, 0, W, H);
    EXPECT_GT(flat, 100);
    int previous = flat;
    for (double depth : {0.3, 1.0}) {
        ASSERT_EQ(SpaceTextSetExtrusion(s, depth), 1.0);
        render();
        const int n = countNot(kBlue, 0, 0, W, H);
        EXPECT_GT(n, previous + 50) << depth;
        previous = n;
    }
    // A negative extrusion is taken as none.
    ASSERT_EQ(SpaceTextSetExtrusion(s, -2), 1.0);
    render();
    EXPECT_EQ(countNot(kBlue, 0, 0, W, H), flat);
    EXPECT_EQ(SpaceTextSetExtrusion(s, std::numeric_limits<double>::infinity()), 0.0);
    // Text and font changes rebuild the letters.
    ASSERT_EQ(SpaceTextSetText(s, "Hi Hi"), 1.0);
    render();
    EXPECT_GT(countNot(kBlue, 0, 0, W, H), flat + 100);
    ASSERT_EQ(SpaceTextSetText(s, ""), 1.0);
    render();
    EXPECT_EQ(countNot(kBlue, 0, 0, W, H), 0);
    ASSERT_EQ(SpaceTextSetText(s, "Hi"), 1.0);
    double mono = WindowsBitmapfontCreate("Courier New", -20, 32, 125);
    ASSERT_EQ(SpaceTextSetFont(s, mono), 1.0);
    render();
    EXPECT_NE(countNot(kBlue, 0, 0, W, H), flat);
    EXPECT_EQ(SpaceTextSetFont(s, font), 0.0);  // a picture font has no outlines
    EXPECT_NE(lastError().find("Windows bitmap font"), std::string::npos) << lastError();
}

TEST_F(TextFrame, SpaceTextHostileInput) {
    double f = WindowsBitmapfontCreate("Arial", -20, 32, 125);
    std::string all;
    for (int c = 1; c < 256; ++c) all.push_back(char(c));
    double s = SpaceTextCreate(f, all.c_str(), 0.5, 0);
    ASSERT_NE(s, 0.0) << lastError();
    render();
    ASSERT_EQ(SpaceTextSetText(s, std::string(10000, 'W').c_str()), 1.0);
    render();
    EXPECT_EQ(SpaceTextCreate(f, "x", std::numeric_limits<double>::quiet_NaN(), 0), 0.0);
    EXPECT_NE(SpaceTextCreate(0, "x", 0, 0), 0.0);  // the default font
}

}  // namespace

// Bitmap fonts, system-font glyphs and outline text on the platform
// classes: cell layout, range rules, limits, the writing rules, glyph
// opacity, system-font sizes and widths, extrusion, and texts outliving
// their font.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "platform/core/error.h"
#include "platform/fonts/bitmap_text.h"
#include "platform/fonts/font_face.h"
#include "platform/fonts/space_text.h"
#include "platform/fonts/windows_bitmap_font.h"
#include "platform/scene/scene.h"

namespace tv {
namespace {

TPicture blankPicture(int w, int h) {
    TPicture p;
    p.Width = w;
    p.Height = h;
    p.RGBA.resize(size_t(w) * size_t(h) * 4, 0);
    return p;
}

std::unique_ptr<TGLBitmapFont> font(int cw, int ch, int hs, int vs, int ix, int iy, int first, int last) {
    auto f = std::make_unique<TGLBitmapFont>(nullptr);
    f->SetCharWidth(cw);
    f->SetCharHeight(ch);
    f->SetHSpace(hs);
    f->SetVSpace(vs);
    f->SetGlyphsIntervalX(ix);
    f->SetGlyphsIntervalY(iy);
    TBitmapFontRange& r = f->AddRange();
    r.SetStartASCII(first);
    r.SetStopASCII(last);
    return f;
}

TEST(BitmapFont, CellsOfTheExamplePictures) {
    auto f = font(16, 16, 1, 1, 0, 0, 32, 127);
    f->SetGlyphs(blankPicture(256, 96));
    EXPECT_EQ(f->CellsPerRow(), 16);
    EXPECT_EQ(f->GlyphIndex('A'), 33);
    int64_t x = 0, y = 0;
    f->GlyphCorner(33, x, y);
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, 32);

    auto g = font(10, 20, 0, 0, 2, 2, 32, 127);
    g->SetGlyphs(blankPicture(130, 100));
    EXPECT_EQ(g->CellsPerRow(), 11);  // (130 + 2) div (10 + 2)
    g->GlyphCorner(12, x, y);          // second row, second cell
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 22);
    EXPECT_EQ(g->GlyphIndex(31), -1);
    EXPECT_EQ(g->GlyphIndex(128), -1);
}

TEST(BitmapFont, RangesKeepTheirOrderAndLimitsHold) {
    auto f = font(16, 16, 1, 1, 0, 0, 65, 32);
    EXPECT_EQ(f->Ranges[0].StartASCII(), 32);
    EXPECT_EQ(f->Ranges[0].StopASCII(), 32);
    TBitmapFontRange r;
    r.SetStopASCII(100);
    r.SetStartASCII(200);  // above the stop: the stop follows
    EXPECT_EQ(r.StopASCII(), 200);
    r.SetStartASCII(256 + 7);  // the lowest byte
    EXPECT_EQ(r.StartASCII(), 7);

    auto g = font(0, -4, -1, -1, -3, 0, 32, 127);
    EXPECT_EQ(g->CharWidth(), 1);
    EXPECT_EQ(g->CharHeight(), 1);
    EXPECT_EQ(g->HSpace(), 0);
    EXPECT_EQ(g->VSpace(), 0);
    EXPECT_EQ(g->GlyphsIntervalX(), 0);
    // A cell wider than the picture: no cells, no glyphs, no division by 0.
    auto h = font(1 << 30, 1 << 30, 0, 0, 1 << 30, 1 << 30, 32, 127);
    h->SetGlyphs(blankPicture(64, 64));
    EXPECT_EQ(h->CellsPerRow(), 0);
    std::vector<TGlyphQuad> quads;
    h->LayOut("ABC", quads);
    EXPECT_TRUE(quads.empty());
}

TEST(BitmapFont, WritingRules) {
    auto f = font(16, 16, 1, 2, 0, 0, 32, 127);
    f->SetGlyphs(blankPicture(256, 96));
    std::vector<TGlyphQuad> q;
    f->LayOut(std::string("AB\rCD"), q);
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[1].x0, 17);
    EXPECT_EQ(q[2].x0, 0);
    EXPECT_EQ(q[2].y0, 18);  // CharHeight + VSpace
    EXPECT_EQ(q[3].x1, 33);
    f->LayOut(std::string("AB\nCD"), q);
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[3].x0, 51);
    EXPECT_EQ(q[3].y0, 0);
    // A cell's texture rectangle: 'A' at (16, 32) of 256 x 96.
    f->LayOut("A", q);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_FLOAT_EQ(q[0].s0, 16.0f / 256);
    EXPECT_FLOAT_EQ(q[0].t0, 32.0f / 96);
    EXPECT_FLOAT_EQ(q[0].t1, 48.0f / 96);
    // Outside every range: no glyph, but the pen moves CharWidth + HSpace.
    f->LayOut(std::string("\xC8" "A"), q);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].x0, 17);
    // Cells past the picture's bottom draw nothing: 127 is glyph 95, on row 5 of 6.
    f->SetGlyphs(blankPicture(256, 80));
    f->LayOut(std::string("\x7F"), q);
    EXPECT_TRUE(q.empty());
    f->LayOut(std::string(10000, 'A'), q);
    EXPECT_EQ(q.size(), 10000u);
}

TEST(BitmapFont, GlyphOpacity) {
    TPicture p = blankPicture(2, 1);
    p.RGBA = {10, 20, 30, 255, 200, 100, 50, 255};
    TPicture d = p;
    applyGlyphAlpha(d, TGLTextureImageAlpha::tiaDefault);
    EXPECT_EQ(d.RGBA[3], 0);  // the colour of the top-left pixel
    EXPECT_EQ(d.RGBA[7], 255);
    TPicture i = p;
    i.RGBA = {0, 0, 0, 255, 96, 96, 96, 255};
    applyGlyphAlpha(i, TGLTextureImageAlpha::tiaAlphaFromIntensity);
    EXPECT_EQ(i.RGBA[3], 0);
    EXPECT_EQ(i.RGBA[7], 96);
    EXPECT_EQ(i.RGBA[4], 255);  // grey edges of a white glyph stay white
}

TEST(WindowsBitmapFont, HeightsWidthsAndRanges) {
    TGLWindowsBitmapFont f(nullptr);
    ASSERT_EQ(f.Ranges.size(), 1u);
    EXPECT_EQ(f.Ranges[0].StartASCII(), 32);
    EXPECT_EQ(f.Ranges[0].StopASCII(), 125);
    EXPECT_EQ(f.GlyphsAlpha, TGLTextureImageAlpha::tiaAlphaFromIntensity);
    f.SetFontHeight(-20);
    EXPECT_EQ(f.SetFontName("Arial"), "");
    // The cell (Windows ascent + descent) is 1.117 em: a character height of
    // 20 gives cells of 22.
    EXPECT_EQ(f.Glyphs().Height % f.CharHeight(), 0);
    EXPECT_EQ(f.CharHeight(), 22);
    EXPECT_GT(f.CharacterWidth('W'), f.CharacterWidth('i'));
    EXPECT_EQ(f.CharacterWidth(' '), 6);  // Arial's space: 0.278 em
    EXPECT_EQ(f.CharacterWidth(126), 0);  // outside the range
    f.SetFontHeight(20);  // a cell of 20
    EXPECT_EQ(f.CharHeight(), 20);
    // Changing the range redraws the picture for it.
    f.Ranges[0].SetStartASCII(48);
    f.Ranges[0].SetStopASCII(57);
    f.SetFontHeight(-16);
    EXPECT_EQ(f.CharacterWidth('A'), 0);
    EXPECT_GT(f.CharacterWidth('5'), 0);
    // Absurd heights are bounded.
    f.SetFontHeight(-1000000000);
    EXPECT_LE(f.CharHeight(), 2 * TGLWindowsBitmapFont::kMaxPixelHeight);
    EXPECT_LE(f.Glyphs().RGBA.size(), size_t(64) << 20);
    f.SetFontHeight(0);
    EXPECT_GT(f.CharHeight(), TGLWindowsBitmapFont::kDefaultPixelHeight - 1);
}

TEST(WindowsBitmapFont, GlyphsAreWhiteOnTransparent) {
    TGLWindowsBitmapFont f(nullptr);
    f.SetFontHeight(-24);
    f.SetFontName("Liberation Sans");
    const TPicture& p = f.Glyphs();
    ASSERT_FALSE(p.empty());
    size_t bright = 0, dark = 0;
    for (size_t i = 0; i < p.RGBA.size(); i += 4) {
        EXPECT_TRUE(p.RGBA[i] == p.RGBA[i + 1] && p.RGBA[i] == p.RGBA[i + 2]);
        (p.RGBA[i] == 255 ? bright : dark) += 1;
    }
    EXPECT_GT(bright, 500u);
    EXPECT_GT(dark, bright);
}

TEST(WindowsBitmapFont, QuadsCoverTheInkedPixels) {
    TGLWindowsBitmapFont f(nullptr);
    f.SetFontHeight(-20);
    f.SetFontName("Arial");
    std::vector<TGlyphQuad> tight, loose;
    f.LayOut("i.", tight, false);
    f.LayOut("i.", loose, true);
    ASSERT_EQ(tight.size(), 2u);
    ASSERT_EQ(loose.size(), 2u);
    const TPicture& p = f.Glyphs();
    for (size_t i = 0; i < 2; ++i) {
        // Narrower and shorter than the cell; the margin adds a texel a side.
        EXPECT_LT(tight[i].x1 - tight[i].x0, f.CharacterWidth(i ? '.' : 'i'));
        EXPECT_LT(tight[i].y1 - tight[i].y0, f.CharHeight());
        EXPECT_LE(loose[i].x0, tight[i].x0);
        EXPECT_GE(loose[i].x0, tight[i].x0 - 1);
        EXPECT_GE(loose[i].y1, tight[i].y1);
        EXPECT_LE(loose[i].y1, tight[i].y1 + 1);
    }
    // Every inked texel of the '.' cell lies inside its tight quad.
    const TGlyphQuad& q = tight[1];
    const int cellX = int(q.s0 * p.Width + 0.5f) - int(q.x0 - float(f.CharacterWidth('i') + f.HSpace()));
    const int cellY = int(q.t0 * p.Height + 0.5f) - int(q.y0);
    int outside = 0, inked = 0;
    for (int y = 0; y < f.CharHeight(); ++y)
        for (int x = 0; x < f.CharacterWidth('.'); ++x) {
            const float gx = float(x + f.CharacterWidth('i') + f.HSpace()), gy = float(y);
            const bool inside = gx >= q.x0 && gx < q.x1 && gy >= q.y0 && gy < q.y1;
            const uint8_t v = p.RGBA[(size_t(cellY + y) * size_t(p.Width) + size_t(cellX + x)) * 4];
            if (v && !inside) ++outside;
            if (v && inside) ++inked;
        }
    EXPECT_GT(inked, 3);
    EXPECT_EQ(outside, 0);
}

TEST(WindowsBitmapFont, UnknownFamiliesFallBack) {
    TGLWindowsBitmapFont f(nullptr);
    const std::string used = f.SetFontName("Nonexistent Family 42");
    EXPECT_FALSE(used.empty());
    EXPECT_GT(f.CharacterWidth('A'), 0);
    EXPECT_EQ(f.SetFontName("times new roman"), "");  // metric twin, any case
}

TEST(SpaceText, ExtentsGrowWithExtrusion) {
    auto face = fonts::findFace("Arial").face;
    ASSERT_TRUE(face);
    TOutlineMesh flat, deep;
    buildOutlineText(*face, "Hello", 0, flat);
    buildOutlineText(*face, "Hello", 0.5f, deep);
    TAffineVector lo, hi, dlo, dhi;
    flat.bounds(lo, hi);
    deep.bounds(dlo, dhi);
    EXPECT_FLOAT_EQ(lo.z, 0);
    EXPECT_FLOAT_EQ(hi.z, 0);
    EXPECT_FLOAT_EQ(dlo.z, -0.5f);
    EXPECT_FLOAT_EQ(dhi.z, 0);
    // One unit per em: "Hello" in Arial is about 2.3 em wide, its H 0.716 tall.
    EXPECT_NEAR(hi.x - lo.x, 2.3, 0.2);
    EXPECT_NEAR(hi.y, 0.73, 0.03);
    EXPECT_NEAR(lo.y, 0, 0.03);
    EXPECT_GT(deep.triangleCount(), 2 * flat.triangleCount());
    // Every front triangle faces +Z, winding counter-clockwise.
    for (size_t t = 0; t < flat.triangleCount(); ++t) {
        const float* p = &flat.positions[t * 9];
        const float area = (p[3] - p[0]) * (p[7] - p[1]) - (p[4] - p[1]) * (p[6] - p[0]);
        EXPECT_GE(area, -1e-7f);
        EXPECT_FLOAT_EQ(flat.normals[t * 9 + 2], 1);
    }
    // Lines go down; control codes other than 13 draw nothing.
    TOutlineMesh one, lines;
    buildOutlineText(*face, "H", 0, one);
    buildOutlineText(*face, "H\rH\n\x01", 0, lines);
    lines.bounds(lo, hi);
    EXPECT_NEAR(lo.y, -1.15, 0.05);  // Arial's line: 1.15 em
    EXPECT_NEAR(hi.x - lo.x, 0.6, 0.1);
    EXPECT_EQ(lines.triangleCount(), 2 * one.triangleCount());
}

TEST(SpaceText, BoundedAndRebuiltOnChange) {
    TGLSpaceText t(nullptr);
    EXPECT_EQ(t.Font().Name, "Arial");
    t.SetText("Hi");
    t.SetExtrusion(-3);
    EXPECT_EQ(t.Extrusion(), 0);
    const size_t flat = t.Mesh().triangleCount();
    EXPECT_GT(flat, 0u);
    t.SetExtrusion(1);
    EXPECT_GT(t.Mesh().triangleCount(), flat);
    EXPECT_THROW(t.SetExtrusion(std::numeric_limits<float>::quiet_NaN()), EngineError);
    t.SetText(std::string(100000, '@'));
    EXPECT_LE(t.Mesh().triangleCount(), kMaxOutlineTriangles);
    EXPECT_GT(t.Mesh().triangleCount(), kMaxOutlineTriangles / 2);
    t.SetText("");
    EXPECT_EQ(t.Mesh().triangleCount(), 0u);
}

TEST(BitmapText, TextsDropAFreedFont) {
    TGLScene scene;
    auto* f = new TGLBitmapFont(&scene);
    f->AddRange().SetStopASCII(127);
    f->SetGlyphs(blankPicture(256, 128));
    auto* hud = new TGLHUDText(&scene);
    auto* flat = new TGLFlatText(&scene);
    hud->SetBitmapFont(f);
    flat->SetBitmapFont(f);
    hud->SetText("AB");
    EXPECT_EQ(hud->Quads().size(), 2u);
    delete f;
    EXPECT_EQ(hud->BitmapFont(), nullptr);
    EXPECT_EQ(flat->BitmapFont(), nullptr);
    EXPECT_TRUE(hud->Quads().empty());
}

TEST(TextStrips, ShelvesFillUpAndARunStartsAfresh) {
    TTextStrips strips;
    int x = -1, y = -1;
    ASSERT_TRUE(strips.place(1000, 10, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    ASSERT_TRUE(strips.place(1000, 20, x, y));  // beside it, the shelf grows
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 0);
    ASSERT_TRUE(strips.place(100, 5, x, y));  // no room left: the next shelf
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 20);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 100 * 4; ++c) ASSERT_EQ(strips.texel(0, 20 + r)[c], 0) << "a placed strip starts transparent";
    EXPECT_FALSE(strips.fits(TTextStrips::kWidth + 1, 1));
    EXPECT_FALSE(strips.fits(10, TTextStrips::kMaxStripHeight + 1));
    EXPECT_FALSE(strips.fits(0, 10));
    int placed = 0;
    while (strips.place(TTextStrips::kWidth, TTextStrips::kMaxStripHeight, x, y)) ++placed;
    EXPECT_EQ(placed, TTextStrips::kHeight / TTextStrips::kMaxStripHeight - 1);
    EXPECT_FALSE(strips.fits(TTextStrips::kWidth, TTextStrips::kMaxStripHeight));
    strips.restart();
    EXPECT_TRUE(strips.place(TTextStrips::kWidth, TTextStrips::kMaxStripHeight, x, y));
    EXPECT_EQ(y, 0);
}

TEST(BitmapText, LettersApartAndTheirBox) {
    auto f = font(16, 16, 1, 1, 0, 0, 32, 127);
    f->SetGlyphs(blankPicture(256, 96));
    TGLHUDText t(nullptr);
    t.SetBitmapFont(f.get());
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    EXPECT_FALSE(t.LettersApart(x0, y0, x1, y1)) << "no letters";
    t.SetText("AB\rC");
    EXPECT_TRUE(t.LettersApart(x0, y0, x1, y1));
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(y0, 0);
    EXPECT_EQ(x1, 33);  // A at 0..16 with its margin, B from 17
    EXPECT_EQ(y1, 33);  // the second line from 17
    t.SetText(std::string("A\r\rB", 4));
    EXPECT_TRUE(t.LettersApart(x0, y0, x1, y1));
    EXPECT_EQ(x1, 16);
    EXPECT_EQ(y1, 50);  // B on the third line, 34..50
}

TEST(FontFace, NamesLeadingToOneFaceShareIt) {
    auto a = fonts::findFace("Unknown Family A");
    auto b = fonts::findFace("Unknown Family B");
    ASSERT_TRUE(a.face && b.face);
    EXPECT_EQ(a.face, b.face);
    EXPECT_FALSE(a.substitution.empty());
    EXPECT_EQ(fonts::findFace("ARIAL").face, fonts::findFace("Liberation Sans").face);
}

TEST(FontFace, WindowsCodePage) {
    EXPECT_EQ(fonts::windows1252ToUnicode(0x80), U'\u20AC');
    EXPECT_EQ(fonts::windows1252ToUnicode(0x81), 0u);
    EXPECT_EQ(fonts::windows1252ToUnicode(0xE9), U'\u00E9');
    EXPECT_EQ(fonts::windows1252ToUnicode('A'), U'A');
}

}  // namespace
}  // namespace tv

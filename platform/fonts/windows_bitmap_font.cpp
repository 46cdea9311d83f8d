/*
 * Renders the characters of a font's ranges into one grid picture of equal cells and records each
 * character's advance and inked rectangle. Setters only mark the picture stale; prepareGlyphs()
 * redraws it when a query finds the font or the revision changed. The redraw measures every
 * character first, since the widest one sets the cell size, and then rasterises each into its cell
 * on a common baseline.
 */
#include "platform/fonts/windows_bitmap_font.h"

#include <algorithm>
#include <cmath>

#include "platform/fonts/font_face_internal.h"

#include FT_TRUETYPE_TABLES_H

namespace tv {

namespace {

// The glyph picture is at most this wide; rows are added below.
constexpr int kMaxPictureWidth = 1024;

// Ascent and descent as the Windows font mapper measures a cell: from the
// OS/2 table's Windows metrics where the face has them.
void cellMetrics(FT_Face face, double& ascent, double& descent) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks an absent OS/2 table with version 0xFFFF. The fallback descender is negative
    // below the baseline, hence its sign flip.
    if (os2 && os2->version != 0xFFFF && (os2->usWinAscent + os2->usWinDescent) > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    } else {
        ascent = face->ascender;
        descent = -face->descender;
    }
    // The sum is a divisor when the em size is worked out, so it must end up positive.
    if (!(ascent + descent > 0)) {
        ascent = face->units_per_EM;
        descent = 0;
    }
}

}  // namespace

TGLWindowsBitmapFont::TGLWindowsBitmapFont(TComponent* owner) : TGLCustomBitmapFont(owner) {
    GlyphsAlpha = TGLTextureImageAlpha::tiaAlphaFromIntensity;
    TBitmapFontRange& r = AddRange();
    r.SetStartASCII(32);
    r.SetStopASCII(125);
}

TGLWindowsBitmapFont::~TGLWindowsBitmapFont() = default;

void TGLWindowsBitmapFont::fontChanged() {
    dirty_ = true;
    changed();
}

void TGLWindowsBitmapFont::SetFontHeight(int height) {
    font_.Height = height;
    fontChanged();
}

// The name is kept as given even when another face stands in. With no face at all, the next
// prepareGlyphs() leaves an empty picture and zero widths.
std::string TGLWindowsBitmapFont::SetFontName(const std::string& name) {
    font_.Name = name;
    fonts::TFaceLookup found = fonts::findFace(name);
    face_ = found.face;
    fontChanged();
    if (!face_) return "no font";
    return found.substitution;
}

// The rectangle is relative to the cell and excludes x1 and y1. Ink from 2 to 9 with a margin
// becomes 1 to 10, then 1 to 9 if width is 9. A character without ink returns false and leaves the
// outputs untouched.
bool TGLWindowsBitmapFont::GlyphInk(int code, int width, bool margin, int& x0, int& y0, int& x1, int& y1) {
    prepareGlyphs();
    if (code < 0 || code > 255) return false;
    const Ink& k = ink_[size_t(code)];
    if (k.x1 <= k.x0 || k.y1 <= k.y0) return false;
    const int m = margin ? 1 : 0;
    x0 = std::max(k.x0 - m, 0);
    y0 = std::max(k.y0 - m, 0);
    x1 = std::min({k.x1 + m, width, CharWidth()});
    y1 = std::min(k.y1 + m, CharHeight());
    return x1 > x0 && y1 > y0;
}

int TGLWindowsBitmapFont::CharacterWidth(int code) {
    prepareGlyphs();
    return code >= 0 && code < 256 ? widths_[size_t(code)] : 0;
}

void TGLWindowsBitmapFont::prepareGlyphs() {
    // Range edits reach the picture too: they change the revision.
    if (!dirty_ && builtFor_ == Revision()) return;
    dirty_ = false;
    widths_.fill(0);
    ink_.fill(Ink{});
    glyphs_ = TPicture{};
    // Every character of the ranges, in glyph order.
    int glyphCount = 0;
    for (const TBitmapFontRange& r : Ranges)
        glyphCount = std::max(glyphCount, r.StartGlyphIdx + (r.StopASCII() - r.StartASCII()) + 1);
    FT_Face face = face_ ? face_->face() : nullptr;
    // Recording the revision here too keeps a font without a face or characters from repeating
    // this work at each query.
    if (!face || glyphCount <= 0) {
        builtFor_ = Revision();
        return;
    }
    double ascent = 0, descent = 0;
    cellMetrics(face, ascent, descent);
    const double upem = face->units_per_EM > 0 ? face->units_per_EM : ascent + descent;
    // The em size in pixels that gives the height asked for.
    double ppem = kDefaultPixelHeight;
    // With 1000 units per em, ascent 900 and descent 300, height 24 gives 24 * 1000 / 1200 = 20
    // pixels per em and a 24-pixel cell; height -24 gives 24 pixels per em and a 29-pixel cell.
    if (font_.Height < 0)
        ppem = -double(font_.Height);
    else if (font_.Height > 0)
        ppem = font_.Height * upem / (ascent + descent);
    ppem = std::clamp(ppem, 1.0, double(kMaxPixelHeight));
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::lround(ppem)));
    const double scale = ppem / upem;
    const int ascentPx = static_cast<int>(std::lround(ascent * scale));
    const int cellH = std::max(1, static_cast<int>(std::lround((ascent + descent) * scale)));

    // Widths first: the widest character sizes the cells.
    int cellW = 1;
    for (const TBitmapFontRange& r : Ranges)
        for (int c = r.StartASCII(); c <= r.StopASCII(); ++c) {
            const FT_UInt gi = face_->glyphIndex(static_cast<unsigned char>(c));
            int w = 0;
            if (FT_Load_Glyph(face, gi, FT_LOAD_DEFAULT) == 0)
                w = static_cast<int>((face->glyph->advance.x + 32) >> 6);
            widths_[size_t(c)] = std::max(w, 0);
            cellW = std::max(cellW, widths_[size_t(c)]);
        }
    cellW = std::min(cellW, kMaxPictureWidth);
    SetCharWidth(cellW);
    SetCharHeight(cellH);
    SetGlyphsIntervalX(0);
    SetGlyphsIntervalY(0);
    // With 94 glyphs and 20-pixel cells, 51 fit in a row and two rows are needed. The cap on cellW
    // above keeps the division from giving 0.
    const int perRow = std::max(1, std::min(glyphCount, kMaxPictureWidth / cellW));
    const int rows = (glyphCount + perRow - 1) / perRow;
    TPicture pic;
    pic.Width = perRow * cellW;
    pic.Height = rows * cellH;
    pic.RGBA.resize(size_t(pic.Width) * size_t(pic.Height) * 4, 0);
    for (size_t i = 3; i < pic.RGBA.size(); i += 4) pic.RGBA[i] = 255;
    for (const TBitmapFontRange& r : Ranges)
        for (int c = r.StartASCII(); c <= r.StopASCII(); ++c) {
            const int g = r.StartGlyphIdx + (c - r.StartASCII());
            const FT_UInt gi = face_->glyphIndex(static_cast<unsigned char>(c));
            // A character the face lacks keeps a black cell and empty ink, though its width was
            // measured from glyph 0.
            if (!gi || FT_Load_Glyph(face, gi, FT_LOAD_RENDER) != 0) continue;
            const FT_Bitmap& bm = face->glyph->bitmap;
            if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) continue;
            // bitmap_top counts upwards from the baseline, which lies ascentPx below the cell's
            // top. Both offsets can put a glyph partly outside its cell, so the ink is clamped and
            // the copy loop skips such pixels.
            const int ox = (g % perRow) * cellW + face->glyph->bitmap_left;
            const int oy = (g / perRow) * cellH + ascentPx - face->glyph->bitmap_top;
            const int cellX0 = (g % perRow) * cellW, cellY0 = (g / perRow) * cellH;
            Ink& k = ink_[size_t(c)];
            k.x0 = int16_t(std::clamp(ox - cellX0, 0, cellW));
            k.y0 = int16_t(std::clamp(oy - cellY0, 0, cellH));
            k.x1 = int16_t(std::clamp(ox - cellX0 + int(bm.width), 0, cellW));
            k.y1 = int16_t(std::clamp(oy - cellY0 + int(bm.rows), 0, cellH));
            for (unsigned row = 0; row < bm.rows; ++row)
                for (unsigned col = 0; col < bm.width; ++col) {
                    const int x = ox + int(col), y = oy + int(row);
                    // Each glyph stays inside its own cell.
                    if (x < cellX0 || x >= cellX0 + cellW || y < cellY0 || y >= cellY0 + cellH) continue;
                    const uint8_t v = bm.buffer[ptrdiff_t(row) * bm.pitch + ptrdiff_t(col)];
                    uint8_t* px = &pic.RGBA[(size_t(y) * size_t(pic.Width) + size_t(x)) * 4];
                    px[0] = px[1] = px[2] = std::max(px[0], v);
                }
        }
    glyphs_ = std::move(pic);
    changed();
    // Read last, so that whatever revision the rebuild itself leaves behind counts as already
    // drawn.
    builtFor_ = Revision();
}

}  // namespace tv

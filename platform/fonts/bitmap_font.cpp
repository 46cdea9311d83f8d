#include "platform/fonts/bitmap_font.h"

#include <algorithm>

#include "platform/core/error.h"
#include "platform/images/picture_codecs.h"
#include "platform/os/file.h"

namespace tv {

void TBitmapFontRange::SetStartASCII(int code) {
    start_ = code & 0xFF;
    if (start_ > stop_) stop_ = start_;
}

void TBitmapFontRange::SetStopASCII(int code) {
    stop_ = code & 0xFF;
    if (stop_ < start_) start_ = stop_;
}

TGLCustomBitmapFont::TGLCustomBitmapFont(TComponent* owner) : TComponent(owner) {}

TBitmapFontRange& TGLCustomBitmapFont::AddRange() {
    Ranges.emplace_back();
    changed();
    return Ranges.back();
}

void TGLCustomBitmapFont::SetCharWidth(int v) {
    charWidth_ = std::max(v, 1);
    changed();
}
void TGLCustomBitmapFont::SetCharHeight(int v) {
    charHeight_ = std::max(v, 1);
    changed();
}
void TGLCustomBitmapFont::SetHSpace(int v) {
    hSpace_ = std::max(v, 0);
    changed();
}
void TGLCustomBitmapFont::SetVSpace(int v) {
    vSpace_ = std::max(v, 0);
    changed();
}
void TGLCustomBitmapFont::SetGlyphsIntervalX(int v) {
    intervalX_ = std::max(v, 0);
    changed();
}
void TGLCustomBitmapFont::SetGlyphsIntervalY(int v) {
    intervalY_ = std::max(v, 0);
    changed();
}

const TPicture& TGLCustomBitmapFont::Glyphs() {
    prepareGlyphs();
    return glyphs_;
}

void TGLCustomBitmapFont::SetGlyphs(TPicture picture) {
    glyphs_ = std::move(picture);
    changed();
}

int TGLCustomBitmapFont::CellsPerRow() {
    prepareGlyphs();
    const int64_t n = (int64_t(glyphs_.Width) + intervalX_) / (int64_t(charWidth_) + intervalX_);
    return static_cast<int>(std::max<int64_t>(n, 0));
}

int TGLCustomBitmapFont::GlyphIndex(int code) const {
    for (const TBitmapFontRange& r : Ranges)
        if (code >= r.StartASCII() && code <= r.StopASCII()) return r.StartGlyphIdx + (code - r.StartASCII());
    return -1;
}

void TGLCustomBitmapFont::GlyphCorner(int glyph, int64_t& x, int64_t& y) {
    const int64_t perRow = std::max(CellsPerRow(), 1);
    x = (glyph % perRow) * (int64_t(charWidth_) + intervalX_);
    y = (glyph / perRow) * (int64_t(charHeight_) + intervalY_);
}

int TGLCustomBitmapFont::CharacterWidth(int) { return charWidth_; }

bool TGLCustomBitmapFont::GlyphInk(int, int width, bool, int& x0, int& y0, int& x1, int& y1) {
    x0 = y0 = 0;
    x1 = width;
    y1 = charHeight_;
    return true;
}

void TGLCustomBitmapFont::LayOut(const std::string& text, std::vector<TGlyphQuad>& out, bool margin) {
    out.clear();
    prepareGlyphs();
    const int perRow = CellsPerRow();
    const double pw = glyphs_.Width, ph = glyphs_.Height;
    int64_t penX = 0, penY = 0;
    const int64_t lineStep = int64_t(charHeight_) + vSpace_;
    for (unsigned char c : text) {
        if (c == 13) {
            penX = 0;
            penY += lineStep;
            continue;
        }
        if (c < 32) continue;
        const int w = CharacterWidth(c);
        if (c == 32) {
            penX += int64_t(w) + hSpace_;
            continue;
        }
        if (w <= 0) continue;
        const int g = GlyphIndex(c);
        if (g >= 0 && perRow > 0) {
            int64_t gx = 0, gy = 0;
            GlyphCorner(g, gx, gy);
            int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
            // Only cells that lie within the picture have pixels to show.
            if (gx + w <= glyphs_.Width && gy + charHeight_ <= glyphs_.Height && GlyphInk(c, w, margin, ix0, iy0, ix1, iy1)) {
                TGlyphQuad q;
                q.x0 = float(penX + ix0);
                q.y0 = float(penY + iy0);
                q.x1 = float(penX + ix1);
                q.y1 = float(penY + iy1);
                q.s0 = float((gx + ix0) / pw);
                q.t0 = float((gy + iy0) / ph);
                q.s1 = float((gx + ix1) / pw);
                q.t1 = float((gy + iy1) / ph);
                q.texelX = gx + ix0;
                q.texelY = gy + iy0;
                out.push_back(q);
            }
        }
        penX += int64_t(w) + hSpace_;
    }
}

void applyGlyphAlpha(TPicture& p, TGLTextureImageAlpha mode) {
    const size_t n = p.RGBA.size() / 4;
    uint8_t* px = p.RGBA.data();
    if (mode == TGLTextureImageAlpha::tiaDefault) {
        if (n == 0) return;
        const uint8_t r = px[0], g = px[1], b = px[2];
        for (size_t i = 0; i < n; ++i, px += 4)
            px[3] = (px[0] == r && px[1] == g && px[2] == b) ? 0 : 255;
        return;
    }
    // Opacity is the mean intensity; the colour is what the pixel shows at
    // full opacity, so a grey edge of a white glyph stays white, only fainter.
    for (size_t i = 0; i < n; ++i, px += 4) {
        const int a = (px[0] + px[1] + px[2]) / 3;
        px[3] = static_cast<uint8_t>(a);
        // A fully transparent pixel takes white, so filtering at a glyph's
        // edge blends towards the glyph's colour, not towards black.
        for (int k = 0; k < 3; ++k) px[k] = a ? static_cast<uint8_t>(std::min(255, px[k] * 255 / a)) : 255;
    }
}

bool TGLCustomBitmapFont::BindTexture() {
    prepareGlyphs();
    if (uploaded_ != revision_) {
        uploaded_ = revision_;
        texture_.reset();
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        if (!glyphs_.empty() && glyphs_.Width <= maxSize && glyphs_.Height <= maxSize &&
            glyphs_.RGBA.size() == size_t(glyphs_.Width) * size_t(glyphs_.Height) * 4) {
            // The processor's copy is kept only once strips asked for it.
            TPicture made;
            const TPicture* rgba = &texels_;
            if (texelsRevision_ != revision_) {
                made = glyphs_;
                applyGlyphAlpha(made, GlyphsAlpha);
                rgba = &made;
            }
            glBindTexture(GL_TEXTURE_2D, texture_.create());
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // Rows go up top-down, so t runs down the picture as glyph
            // corners do.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, glyphs_.Width, glyphs_.Height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         rgba->RGBA.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                            MinFilter == TGLMinFilter::miNearest ? GL_NEAREST : GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                            MagFilter == TGLMagFilter::maNearest ? GL_NEAREST : GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
    }
    if (!texture_) return false;
    glBindTexture(GL_TEXTURE_2D, texture_.name());
    return true;
}

const TPicture& TGLCustomBitmapFont::GlyphTexels() {
    prepareGlyphs();
    if (texelsRevision_ != revision_) {
        texels_ = glyphs_;
        applyGlyphAlpha(texels_, GlyphsAlpha);
        texelsRevision_ = revision_;
    }
    return texels_;
}

void TGLBitmapFont::LoadGlyphsFromFile(const std::string& fileName) {
    const std::vector<uint8_t> bytes = os::readDiskFile(fileName);
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M')
        fail("The font picture \"" + fileName + "\" is not a Windows bitmap (BMP) file");
    SetGlyphs(images::decodeBmp(bytes.data(), bytes.size(), fileName));
}

}  // namespace tv

#pragma once
// Bitmap fonts: glyph cells cut from one picture, and the rules for writing
// a string with them.
//
// A font is not a scene object: texts refer to it (and drop the reference
// when it is freed) and draw their letters from its glyph texture.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/kind.h"
#include "platform/fonts/text_strips.h"
#include "platform/images/picture.h"
#include "platform/materials/texture.h"
#include "platform/render/gl_object.h"

namespace tv {

// Which character codes have glyphs: StartASCII..StopASCII use glyphs from
// StartGlyphIdx on. StartASCII <= StopASCII always holds: moving one end past
// the other drags the other along.
class TBitmapFontRange {
public:
    int StartASCII() const { return start_; }
    int StopASCII() const { return stop_; }
    void SetStartASCII(int code);  // 0..255 (the lowest byte)
    void SetStopASCII(int code);
    int StartGlyphIdx = 0;

private:
    int start_ = 0, stop_ = 0;
};

enum class TGLTextureImageAlpha { tiaDefault, tiaAlphaFromIntensity };

// One glyph quad of a laid-out string, in glyph pixels from the text's
// origin (x right, y down), with its texture rectangle (0..1, top-down).
struct TGlyphQuad {
    float x0, y0, x1, y1;
    float s0, t0, s1, t1;
    int64_t texelX = 0, texelY = 0;  // the picture texel at (x0, y0)
};

class TGLCustomBitmapFont : public TComponent {
public:
    explicit TGLCustomBitmapFont(TComponent* owner);
    TV_KIND("bitmap font")

    std::vector<TBitmapFontRange> Ranges;
    // Adds a range 0..0 and returns it.
    TBitmapFontRange& AddRange();

    // Fonts that draw their own glyphs size their cells from the font.
    int CharWidth() {
        prepareGlyphs();
        return charWidth_;
    }
    int CharHeight() {
        prepareGlyphs();
        return charHeight_;
    }
    int HSpace() const { return hSpace_; }
    int VSpace() const { return vSpace_; }
    int GlyphsIntervalX() const { return intervalX_; }
    int GlyphsIntervalY() const { return intervalY_; }
    void SetCharWidth(int v);   // at least 1
    void SetCharHeight(int v);  // at least 1
    void SetHSpace(int v);      // at least 0
    void SetVSpace(int v);
    void SetGlyphsIntervalX(int v);
    void SetGlyphsIntervalY(int v);

    TGLTextureImageAlpha GlyphsAlpha = TGLTextureImageAlpha::tiaDefault;
    TGLMinFilter MinFilter = TGLMinFilter::miLinear;
    TGLMagFilter MagFilter = TGLMagFilter::maLinear;

    // The glyph picture (rebuilt first by fonts that draw their own).
    const TPicture& Glyphs();
    // Replaces the picture; the texture follows at the next draw.
    void SetGlyphs(TPicture picture);

    // Cells per row of the picture: (width + interval) div (cell + interval).
    int CellsPerRow();
    // The glyph of a code, or -1 when no range holds it.
    int GlyphIndex(int code) const;
    // The top-left pixel of glyph g in the picture.
    void GlyphCorner(int glyph, int64_t& x, int64_t& y);
    // How far a character moves the pen before HSpace.
    virtual int CharacterWidth(int code);
    // The part of a character's cell (x0, y0 inclusive to x1, y1 exclusive,
    // from the cell's top-left) that can hold visible pixels; the whole
    // `width` x CharHeight by default. Quads cover only this part, which
    // spares the rasteriser the transparent rest. With `margin`, one more
    // texel all round, for letters drawn scaled or turned, whose filtering
    // reaches past the visible pixels. False: nothing visible.
    virtual bool GlyphInk(int code, int width, bool margin, int& x0, int& y0, int& x1, int& y1);

    // Lays out `text` by the writing rules: code 13 starts a line, codes
    // below 32 are skipped, 32 moves the pen, others draw their glyph cell.
    // Glyphs that lie outside the picture are not emitted. `margin` as for
    // GlyphInk.
    void LayOut(const std::string& text, std::vector<TGlyphQuad>& out, bool margin = true);

    // Grows with every change that alters how text looks or is laid out;
    // texts keep their layouts until it moves.
    uint64_t Revision() const { return revision_; }

    // Binds the glyph texture on the active unit, uploading it first when
    // the picture changed; false when there is none. A GL context must be
    // current.
    bool BindTexture();
    // The texels the glyph texture is made of (the picture with its
    // transparency applied), for drawing letters on the processor.
    const TPicture& GlyphTexels();
    // Strips of whole texts written with this font (see text_strips.h).
    TTextStrips& Strips() { return strips_; }

protected:
    // Fonts that draw their glyphs themselves bring the picture up to date.
    virtual void prepareGlyphs() {}
    void changed() { ++revision_; }
    TPicture glyphs_;

private:
    int charWidth_ = 16, charHeight_ = 16;
    int hSpace_ = 1, vSpace_ = 1;
    int intervalX_ = 0, intervalY_ = 0;
    uint64_t revision_ = 1;
    uint64_t uploaded_ = 0;
    gl::Texture texture_;
    int texWidth_ = 0, texHeight_ = 0;
    TPicture texels_;  // made only when asked for
    uint64_t texelsRevision_ = 0;
    TTextStrips strips_;
};

// A font whose glyph picture comes from a BMP file the host supplies.
class TGLBitmapFont : public TGLCustomBitmapFont {
public:
    using TGLCustomBitmapFont::TGLCustomBitmapFont;
    TV_KIND("bitmap font")

    // Reads a Windows bitmap from the disk into Glyphs. A missing, short or
    // malformed file, or one of another format, fails with a message and
    // leaves the picture as it was.
    void LoadGlyphsFromFile(const std::string& fileName);
};

// The opacity rule of a glyph picture applied to its RGBA pixels.
void applyGlyphAlpha(TPicture& picture, TGLTextureImageAlpha mode);

}  // namespace tv

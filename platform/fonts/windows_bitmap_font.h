#pragma once
// A bitmap font whose glyphs are drawn from a system font, found by its
// family name and rendered with FreeType, one cell per character of its
// ranges, each character with its own width.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/fonts/bitmap_font.h"

namespace tv {

namespace fonts {
class TFontFace;
}

// The system font a font or space text is drawn with.
struct TFontDesc {
    std::string Name;
    // The Windows convention: negative, the character height in pixels;
    // positive, the cell height including internal leading; 0, the default.
    int Height = 0;
};

class TGLWindowsBitmapFont : public TGLCustomBitmapFont {
public:
    explicit TGLWindowsBitmapFont(TComponent* owner);
    ~TGLWindowsBitmapFont() override;
    TV_KIND("Windows bitmap font")

    // The glyph picture is redrawn at its next use after either changes.
    const TFontDesc& Font() const { return font_; }
    void SetFontHeight(int height);
    // Looks the family up at once. Returns what the system used instead when
    // it has no font of that family (empty when it has).
    std::string SetFontName(const std::string& name);

    int CharacterWidth(int code) override;
    // The rendered glyph's pixels (and the margin around them, clipped to
    // the cell).
    bool GlyphInk(int code, int width, bool margin, int& x0, int& y0, int& x1, int& y1) override;

    // Character heights are kept within 1..kMaxPixelHeight, so that one
    // font's glyph picture stays within a few megabytes.
    static constexpr int kMaxPixelHeight = 128;
    // Height 0 asks for this character height.
    static constexpr int kDefaultPixelHeight = 16;

protected:
    void prepareGlyphs() override;

private:
    void fontChanged();

    TFontDesc font_;
    std::shared_ptr<fonts::TFontFace> face_;
    bool dirty_ = true;
    uint64_t builtFor_ = 0;  // the revision the picture was drawn for
    std::array<int, 256> widths_{};
    struct Ink {
        int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // empty when x1 <= x0
    };
    std::array<Ink, 256> ink_{};
};

}  // namespace tv

#pragma once
// The FreeType side of a font face, for the font code that renders glyphs
// and outlines.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fonts/font_face.h"

namespace tv::fonts {

// The FreeType library instance; it lives until the last face made with it
// is gone, whatever order the process frees things in at exit.
struct TFreeTypeLibrary {
    FT_Library lib = nullptr;
    TFreeTypeLibrary() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~TFreeTypeLibrary() {
        if (lib) FT_Done_FreeType(lib);
    }
    TFreeTypeLibrary(const TFreeTypeLibrary&) = delete;
    TFreeTypeLibrary& operator=(const TFreeTypeLibrary&) = delete;
};

class TFontFace {
public:
    TFontFace(std::shared_ptr<TFreeTypeLibrary> library, std::vector<uint8_t> bytes, FT_Face face, std::string family)
        : library_(std::move(library)), bytes_(std::move(bytes)), face_(face), family_(std::move(family)) {}
    ~TFontFace();
    TFontFace(const TFontFace&) = delete;
    TFontFace& operator=(const TFontFace&) = delete;

    FT_Face face() const { return face_; }
    const std::string& family() const { return family_; }
    // The glyph index of a character code (0..255, Windows Latin-1); 0 when
    // the face has none.
    FT_UInt glyphIndex(unsigned char code) const;

private:
    std::shared_ptr<TFreeTypeLibrary> library_;
    std::vector<uint8_t> bytes_;  // FreeType reads the face from here
    FT_Face face_;
    std::string family_;
};

}  // namespace tv::fonts

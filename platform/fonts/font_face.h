#pragma once
// System font faces opened with FreeType, shared by every font and text that
// names the same family.
#include <memory>
#include <string>

namespace tv::fonts {

class TFontFace;

struct TFaceLookup {
    std::shared_ptr<TFontFace> face;  // null when the system has no usable font
    // Empty when the system has the family asked for (or a face made to stand
    // in for it, with the same metrics); otherwise what was used instead.
    std::string substitution;
};

// The regular face of a family, opened once per process and kept.
TFaceLookup findFace(const std::string& family);

// The Unicode character a code of the Windows Latin-1 code page stands for
// (0 for the five codes it leaves undefined).
char32_t windows1252ToUnicode(unsigned char code);

}  // namespace tv::fonts

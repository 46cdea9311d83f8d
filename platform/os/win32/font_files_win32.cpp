// Fonts by family name through GDI: the font mapper picks the face nearest
// to the name, and GetFontData hands over the font file's bytes.
#include <windows.h>

#include "platform/os/font_files.h"

namespace tv::os {

namespace {

struct DcFont {
    HDC dc = nullptr;
    HFONT font = nullptr;
    HGDIOBJ old = nullptr;
    ~DcFont() {
        if (old) SelectObject(dc, old);
        if (font) DeleteObject(font);
        if (dc) DeleteDC(dc);
    }
};

// The tag GDI gives a whole font collection under.
constexpr DWORD kCollectionTag = 0x66637474;  // "ttcf" read as a little-endian word

}  // namespace

bool findFontFile(const std::string& family, TFontFile& out) {
    LOGFONTA lf{};
    lf.lfHeight = -64;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfQuality = ANTIALIASED_QUALITY;
    const size_t n = family.size() < LF_FACESIZE - 1 ? family.size() : LF_FACESIZE - 1;
    for (size_t i = 0; i < n; ++i) lf.lfFaceName[i] = family[i];
    DcFont f;
    f.dc = CreateCompatibleDC(nullptr);
    if (!f.dc) return false;
    f.font = CreateFontIndirectA(&lf);
    if (!f.font) return false;
    f.old = SelectObject(f.dc, f.font);
    char face[LF_FACESIZE + 1] = {};
    GetTextFaceA(f.dc, LF_FACESIZE, face);
    out.family = face;
    // A face inside a collection is not a file of its own: take the whole
    // collection and find the face by its name when it is opened.
    DWORD table = kCollectionTag;
    DWORD size = GetFontData(f.dc, table, 0, nullptr, 0);
    if (size == GDI_ERROR || size == 0) {
        table = 0;
        size = GetFontData(f.dc, table, 0, nullptr, 0);
    }
    if (size == GDI_ERROR || size == 0) return false;
    out.bytes.resize(size);
    if (GetFontData(f.dc, table, 0, out.bytes.data(), size) != size) return false;
    out.faceIndex = table == kCollectionTag ? -1 : 0;
    return true;
}

}  // namespace tv::os

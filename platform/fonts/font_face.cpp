/*
 * Turns a family name into an open FreeType face shared by everyone who asks for it. findFace
 * tries a process-wide table of lower-cased names first; on a miss it asks the system for a font
 * file, opens a face over its bytes and reuses an earlier one of the same family and style if
 * there is one. The answer also tells whether another family had to be used. Lookups change these
 * tables without a lock, so calls must come one at a time.
 */
#include <cctype>
#include <map>

#include "platform/fonts/font_face_internal.h"
#include "platform/os/font_files.h"

namespace tv::fonts {

namespace {

std::string lower(std::string s) {
    // tolower takes no negative values other than EOF, and a plain char above 127 may be negative,
    // hence the cast.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Families whose stand-ins keep every character's metrics, so a host that
// lays text out for the original gets the same result.
bool standsIn(const std::string& asked, const std::string& given) {
    static const std::pair<const char*, const char*> kMetricTwins[] = {
        {"arial", "liberation sans"},         {"helvetica", "liberation sans"},
        {"times new roman", "liberation serif"}, {"times", "liberation serif"},
        {"courier new", "liberation mono"},   {"courier", "liberation mono"},
        {"arial narrow", "liberation sans narrow"},
    };
    const std::string a = lower(asked), g = lower(given);
    if (a == g) return true;
    // Works one way only: "Arial" asked and "Liberation Sans" given match, the reverse does not.
    for (const auto& [from, to] : kMetricTwins)
        if (a == from && g == to) return true;
    return false;
}

class Library {
public:
    const std::shared_ptr<TFreeTypeLibrary>& get() {
        if (!lib_) lib_ = std::make_shared<TFreeTypeLibrary>();
        return lib_;
    }
    // By the name asked for, and by the face given: many names (and many
    // spellings of one) that lead to one face share it.
    std::map<std::string, TFaceLookup> faces_;
    std::map<std::string, std::shared_ptr<TFontFace>> byFace_;

private:
    std::shared_ptr<TFreeTypeLibrary> lib_;
};

Library& library() {
    static Library lib;
    return lib;
}

// Opens a face over `bytes` without copying them, so the buffer must outlive the face. An index of
// 0 or more is opened directly, a negative one starts a search by family name. The caller owns the
// result and closes it; null when nothing opens.
FT_Face openFace(FT_Library lib, const std::vector<uint8_t>& bytes, int index, const std::string& family) {
    FT_Face face = nullptr;
    const auto* data = reinterpret_cast<const FT_Byte*>(bytes.data());
    const auto size = static_cast<FT_Long>(bytes.size());
    if (index >= 0) {
        if (FT_New_Memory_Face(lib, data, size, index, &face) != 0) return nullptr;
        return face;
    }
    // A collection: the face whose family is the one the system named.
    if (FT_New_Memory_Face(lib, data, size, -1, &face) != 0) return nullptr;
    // Opening index -1 only tells how many faces the file holds, so that handle is closed again.
    const FT_Long count = face->num_faces;
    FT_Done_Face(face);
    FT_Face first = nullptr;
    for (FT_Long i = 0; i < count && i < 64; ++i) {
        FT_Face f = nullptr;
        if (FT_New_Memory_Face(lib, data, size, i, &f) != 0) continue;
        // An upright face of the family wins at once and the fallback is closed. Without one, the
        // first face that opened is returned, whatever its name or slant.
        if (f->family_name && lower(f->family_name) == lower(family) && !(f->style_flags & FT_STYLE_FLAG_ITALIC)) {
            if (first) FT_Done_Face(first);
            return f;
        }
        if (!first)
            first = f;
        else
            FT_Done_Face(f);
    }
    return first;
}

}  // namespace

TFontFace::~TFontFace() {
    // Runs before the members are destroyed, so the bytes and the library still exist while
    // FreeType closes the face.
    if (face_) FT_Done_Face(face_);
}

FT_UInt TFontFace::glyphIndex(unsigned char code) const {
    const char32_t u = windows1252ToUnicode(code);
    return u ? FT_Get_Char_Index(face_, static_cast<FT_ULong>(u)) : 0;
}

char32_t windows1252ToUnicode(unsigned char code) {
    static const char16_t k80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // Only 0x80..0x9F need the table: 0x80 gives U+20AC, while 0xE9 is U+00E9 already.
    if (code >= 0x80 && code < 0xA0) return k80[code - 0x80];
    return code;
}

TFaceLookup findFace(const std::string& family) {
    Library& lib = library();
    const std::string key = lower(family);
    if (auto it = lib.faces_.find(key); it != lib.faces_.end()) return it->second;
    TFaceLookup found;
    os::TFontFile file;
    const std::shared_ptr<TFreeTypeLibrary>& ft = lib.get();
    if (ft->lib && os::findFontFile(family, file)) {
        if (FT_Face face = openFace(ft->lib, file.bytes, file.faceIndex, file.family)) {
            std::string given = face->family_name ? face->family_name : file.family;
            const std::string faceKey = lower(given) + "/" + (face->style_name ? face->style_name : "");
            std::shared_ptr<TFontFace>& shared = lib.byFace_[faceKey];
            // The duplicate is closed here, while `file` still holds the bytes it reads from.
            if (shared)
                FT_Done_Face(face);
            else
                shared = std::make_shared<TFontFace>(ft, std::move(file.bytes), face, given);
            found.face = shared;
            if (!standsIn(family, given) && !standsIn(family, file.family))
                found.substitution = given;
        }
    }
    // Without any font, later lookups of the name ask the system again. The
    // names remembered stay few, whatever a host asks for.
    if (lib.faces_.size() >= 1024) lib.faces_.clear();
    // Clearing forgets names only: byFace_ keeps the faces, so a repeated lookup finds the same
    // one again. Failures are not remembered.
    if (found.face) lib.faces_[key] = found;
    return found;
}

}  // namespace tv::fonts

// Fonts by family name through fontconfig: its substitution rules pick the
// installed face nearest to the name (a metric-compatible family for the
// common Windows names, the default sans face for names it does not know).
#include <fontconfig/fontconfig.h>

#include "platform/os/file.h"
#include "platform/os/font_files.h"

namespace tv::os {

namespace {

struct PatternOwner {
    FcPattern* p = nullptr;
    ~PatternOwner() {
        if (p) FcPatternDestroy(p);
    }
};

}  // namespace

bool findFontFile(const std::string& family, TFontFile& out) {
    FcConfig* config = FcConfigGetCurrent();
    if (!config && !FcInit()) return false;
    PatternOwner pattern{FcPatternCreate()};
    if (!pattern.p) return false;
    if (!family.empty())
        FcPatternAddString(pattern.p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.p, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.p, FC_SLANT, FC_SLANT_ROMAN);
    // Only faces FreeType can outline.
    FcPatternAddBool(pattern.p, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern.p, FcMatchPattern);
    FcDefaultSubstitute(pattern.p);
    FcResult result = FcResultNoMatch;
    PatternOwner match{FcFontMatch(nullptr, pattern.p, &result)};
    if (!match.p) return false;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.p, FC_FILE, 0, &file) != FcResultMatch || !file) return false;
    int index = 0;
    FcPatternGetInteger(match.p, FC_INDEX, 0, &index);
    FcChar8* name = nullptr;
    out.family = FcPatternGetString(match.p, FC_FAMILY, 0, &name) == FcResultMatch && name
                     ? reinterpret_cast<const char*>(name)
                     : std::string();
    try {
        out.bytes = readDiskFile(reinterpret_cast<const char*>(file));
    } catch (...) {
        return false;
    }
    out.faceIndex = index;
    return !out.bytes.empty();
}

}  // namespace tv::os

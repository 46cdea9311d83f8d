#pragma once
// The bytes of a system font, found by its family name.
#include <cstdint>
#include <string>
#include <vector>

namespace tv::os {

struct TFontFile {
    std::vector<uint8_t> bytes;  // a TrueType/OpenType font (or collection)
    int faceIndex = 0;           // the face within a collection
    std::string family;          // the family the system actually gave
};

// The regular face of `family`. When the system has no font of that family
// it gives its default face instead (`family` then names that one); false
// only when it has no usable font at all.
bool findFontFile(const std::string& family, TFontFile& out);

}  // namespace tv::os

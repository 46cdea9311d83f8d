#include "platform/meshes/vector_file.h"

#include <cctype>

#include "platform/core/error.h"

namespace tv {

namespace {

// A function-local list, so that readers registering from static
// initialisers in any translation unit find it constructed.
std::vector<VectorFileFormat>& registry() {
    static std::vector<VectorFileFormat> formats;
    return formats;
}

std::string lowerCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

bool registerVectorFileFormat(const VectorFileFormat& format) {
    std::vector<VectorFileFormat>& formats = registry();
    const std::string ext = lowerCase(format.Extension ? format.Extension : "");
    // One entry per extension: a second registration replaces the reader in
    // place, so the search order never depends on which file came first.
    for (VectorFileFormat& f : formats)
        if (ext == f.Extension) {
            f = format;
            return true;
        }
    formats.push_back(format);
    return true;
}

const std::vector<VectorFileFormat>& vectorFileFormats() { return registry(); }

std::string vectorFileExtension(const std::string& fileName) {
    // Hosts write Windows paths: both separators end a folder name.
    size_t start = fileName.find_last_of("/\\");
    start = (start == std::string::npos) ? 0 : start + 1;
    size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || dot < start) return {};
    return lowerCase(fileName.substr(dot + 1));
}

const VectorFileFormat& findVectorFileFormat(const std::string& fileName) {
    const std::string ext = vectorFileExtension(fileName);
    const std::vector<VectorFileFormat>& formats = registry();
    if (!ext.empty())
        for (size_t i = formats.size(); i-- > 0;)
            if (ext == formats[i].Extension) return formats[i];
    throw EInvalidVectorFile("Unknown model file extension \"" + ext + "\" (file \"" + fileName +
                             "\"): no model reader is registered for it");
}

}  // namespace tv

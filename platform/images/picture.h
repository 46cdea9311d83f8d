#pragma once
// Pictures: decoded to 8-bit RGBA, remembering the format they came from so
// they can be written back in that format whatever a later file name says.
#include <cstdint>
#include <string>
#include <vector>

namespace tv {

enum class TPictureFormat { none, bmp, jpeg, tga, png };

struct TPicture {
    int Width = 0;
    int Height = 0;
    // Width * Height * 4 bytes, red, green, blue, alpha, rows top-down.
    std::vector<uint8_t> RGBA;
    TPictureFormat SourceFormat = TPictureFormat::none;

    bool empty() const { return Width <= 0 || Height <= 0; }
};

// The format an extension selects ("bmp", "jpg", "jpeg", "tga", "png"; any
// case, with or without the dot); none for others.
TPictureFormat pictureFormatFromExtension(const std::string& fileNameOrExtension);

// Decodes `bytes` as `format`; fails with a message naming `source` and the
// problem, and never reads or allocates beyond what the bytes can hold.
TPicture decodePicture(const uint8_t* bytes, size_t size, TPictureFormat format, const std::string& source);

// Reads the file through the file access layer (archive first, then disk)
// and decodes it by its extension.
TPicture loadPicture(const std::string& fileName);

// Encodes in `format` (none: the picture's own SourceFormat).
std::vector<uint8_t> encodePicture(const TPicture& picture, TPictureFormat format);

}  // namespace tv

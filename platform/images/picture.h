#pragma once
// Pictures: decoded to 8-bit RGBA, remembering the format they came from so
// they can be written back in that format whatever a later file name says.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/unfilled_allocator.h"

namespace tv {

enum class TPictureFormat { none, bmp, jpeg, tga, png };

// resize(n) leaves the bytes as they come; resize(n, 0) clears them.
using TPixelBuffer = std::vector<uint8_t, UnfilledAllocator<uint8_t>>;

struct TPicture {
    int Width = 0;
    int Height = 0;
    // Width * Height * 4 bytes, red, green, blue, alpha, rows top-down.
    TPixelBuffer RGBA;
    TPictureFormat SourceFormat = TPictureFormat::none;

    bool empty() const { return Width <= 0 || Height <= 0; }
};

// Whatever a header claims, no picture is larger than this: each side at most
// kMaxPictureSide and at most kMaxPicturePixels in all (1 GiB of RGBA).
inline constexpr int64_t kMaxPictureSide = 32768;
inline constexpr int64_t kMaxPicturePixels = int64_t(1) << 28;

// The format an extension selects ("bmp", "jpg", "jpeg", "tga", "png"; any
// case, with or without the dot); none for others.
TPictureFormat pictureFormatFromExtension(const std::string& fileNameOrExtension);

// The lower-case name a format is known by ("bmp", "jpeg", ...; "none").
const char* pictureFormatName(TPictureFormat format);

// The format the bytes' signature names (BMP, JPEG and PNG carry one; TGA
// does not); none when no signature matches.
TPictureFormat sniffPictureFormat(const uint8_t* bytes, size_t size);

// Decodes `bytes` as `format`; fails with a message naming `source` and the
// problem, and never reads or allocates beyond what the bytes can hold.
TPicture decodePicture(const uint8_t* bytes, size_t size, TPictureFormat format, const std::string& source);

// Reads the file through the file access layer (archive first, then disk)
// and decodes it by its extension. A file found nowhere fails with
// "Could not open file: NAME". When the bytes carry the signature of another
// picture format than the extension says (a JPEG saved as .bmp), the bytes
// win: such mislabelled files are common in model packs.
TPicture loadPicture(const std::string& fileName);

// True when any pixel is not fully opaque.
bool pictureHasAlpha(const TPicture& picture);

// Encodes in `format` (none: the picture's own SourceFormat, and BMP for a
// picture that came from no file). BMP and TGA are written with 24 bits a
// pixel, or 32 with alpha when the picture has any pixel that is not opaque;
// JPEG drops alpha and uses `jpegQuality` (1..100).
std::vector<uint8_t> encodePicture(const TPicture& picture, TPictureFormat format, int jpegQuality = 90);

// Encodes as encodePicture does and writes the file on disk, replacing it.
void savePicture(const TPicture& picture, const std::string& fileName, TPictureFormat format = TPictureFormat::none);

}  // namespace tv

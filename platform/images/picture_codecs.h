#pragma once
// The per-format decoders and encoders behind picture.h, and the size checks
// they share. Every decoder checks the dimensions a header claims against the
// absolute caps and against what the file's bytes could possibly produce
// before it allocates a single pixel.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/images/picture.h"

namespace tv::images {

TPicture decodeBmp(const uint8_t* bytes, size_t size, const std::string& source);
TPicture decodeTga(const uint8_t* bytes, size_t size, const std::string& source);
// A large single-scan JPEG decodes in horizontal bands on several threads,
// one for each processor the process may use, up to four. `bands` > 0 asks
// for that many instead (1: on this thread alone; at most four), fewer where
// the picture is too short. The result is the same however it is split,
// which tests and fuzzing check.
TPicture decodeJpeg(const uint8_t* bytes, size_t size, const std::string& source, int bands = 0);
TPicture decodePng(const uint8_t* bytes, size_t size, const std::string& source);

std::vector<uint8_t> encodeBmp(const TPicture& picture, bool withAlpha);
std::vector<uint8_t> encodeTga(const TPicture& picture, bool withAlpha);
std::vector<uint8_t> encodeJpeg(const TPicture& picture, int quality);
std::vector<uint8_t> encodePng(const TPicture& picture);

// Fails unless 1 <= width, height <= kMaxPictureSide and the area is within
// kMaxPicturePixels.
void checkPictureSize(int64_t width, int64_t height, const std::string& source, const char* format);

// Fails when the header's area exceeds what the data could hold.
void checkPixelsFit(int64_t width, int64_t height, uint64_t maxPixelsFromData, const std::string& source,
                    const char* format);

// A picture of the checked size with its RGBA buffer allocated. Decoders that
// write every pixel take the bytes as they come; `cleared` makes them 0
// (transparent black) for those that may skip some.
TPicture makePicture(int64_t width, int64_t height, TPictureFormat format, bool cleared = false);

// Some writers leave the alpha of every pixel at 0 although they mean no
// alpha at all; a wholly transparent texture is never what is intended, so
// such a picture is made opaque.
void opaqueIfAllTransparent(TPicture& picture);

// Fails unless the picture is non-empty and its buffer matches its size.
void checkEncodable(const TPicture& picture);

}  // namespace tv::images

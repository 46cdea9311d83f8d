// PNG through stb_image / stb_image_write. Their implementations are compiled
// here, static, so that nothing else in the process can clash with them. stb
// trusts a header's dimensions up to its own limit and inflates before it
// finds out the data was short, so the header is checked first against our
// caps and against what the compressed bytes could possibly inflate to.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/images/picture_codecs.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 32768
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace tv::images {

static_assert(STBI_MAX_DIMENSIONS == kMaxPictureSide);

namespace {

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Deflate cannot expand data more than about 1032 times.
constexpr uint64_t kMaxInflateRatio = 1032;

void checkHeader(const uint8_t* bytes, size_t size, const std::string& source) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(bytes, signature, 8) != 0) fail(source + ": not a PNG file (no PNG signature)");
    size_t at = 8;
    // Apple's variant puts a CgBI chunk before the header.
    if (size >= at + 8 && std::memcmp(bytes + at + 4, "CgBI", 4) == 0) {
        uint64_t len = be32(bytes + at);
        if (len > size) fail(source + ": PNG chunk runs past the end of the file");
        at += size_t(len) + 12;
    }
    if (size < at + 8 + 13 || std::memcmp(bytes + at + 4, "IHDR", 4) != 0)
        fail(source + ": PNG file has no header chunk");
    const uint8_t* ihdr = bytes + at + 8;
    const int64_t w = be32(ihdr), h = be32(ihdr + 4);
    const unsigned depth = ihdr[8], type = ihdr[9];
    checkPictureSize(w, h, source, "PNG");
    unsigned channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
    uint64_t bitsPerPixel = uint64_t(channels) * (depth ? depth : 1);
    checkPixelsFit(w, h, uint64_t(size) * kMaxInflateRatio * 8 / bitsPerPixel + 1024, source, "PNG");
}

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

}  // namespace

TPicture decodePng(const uint8_t* bytes, size_t size, const std::string& source) {
    checkHeader(bytes, size, source);
    if (size > size_t(INT32_MAX)) fail(source + ": PNG file is too large");
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load_from_memory(bytes, int(size), &w, &h, &channels, 4);
    if (!data) fail(source + ": cannot decode PNG data (" + stbi_failure_reason() + ")");
    TPicture pic = makePicture(w, h, TPictureFormat::png);
    std::memcpy(pic.RGBA.data(), data, pic.RGBA.size());
    stbi_image_free(data);
    return pic;
}

std::vector<uint8_t> encodePng(const TPicture& pic) {
    checkEncodable(pic);
    std::vector<uint8_t> out;
    if (!stbi_write_png_to_func(appendBytes, &out, pic.Width, pic.Height, 4, pic.RGBA.data(), pic.Width * 4))
        fail("Cannot write PNG data");
    return out;
}

}  // namespace tv::images

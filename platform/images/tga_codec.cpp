// TGA: colour-mapped, true-colour and grey pictures, plain or RLE, with
// either origin. RLE packets may cross scan lines (the format forbids it,
// writers do it anyway), so the pixels are decoded as one flat stream in
// file order and put the right way round afterwards.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/core/error.h"
#include "platform/files/byte_reader.h"
#include "platform/images/picture_codecs.h"

namespace tv::images {

namespace {

using Rgba = std::array<uint8_t, 4>;

[[noreturn]] void bad(const std::string& source, const std::string& what) { fail(source + ": " + what); }

uint8_t five(unsigned v) { return uint8_t((v << 3) | (v >> 2)); }

// A true-colour value of 15, 16, 24 or 32 bits, as stored (BGR order).
Rgba trueColour(const uint8_t* p, int bits, bool attributeIsAlpha) {
    switch (bits) {
        case 15:
        case 16: {
            unsigned v = unsigned(p[0]) | unsigned(p[1]) << 8;
            uint8_t a = bits == 16 && attributeIsAlpha ? ((v & 0x8000) ? 255 : 0) : 255;
            return {five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31), a};
        }
        case 24: return {p[2], p[1], p[0], 255};
        default: return {p[2], p[1], p[0], p[3]};
    }
}

struct Layout {
    int type = 0;  // 1 colour-mapped, 2 true colour, 3 grey (RLE flag removed)
    int depth = 0;
    bool attributeIsAlpha = false;
    uint16_t mapFirst = 0;
    std::vector<Rgba> map;
};

Rgba pixel(const Layout& l, const uint8_t* p) {
    switch (l.type) {
        case 1: {
            unsigned index = l.depth == 16 ? unsigned(p[0]) | unsigned(p[1]) << 8 : p[0];
            // Indices outside the map are a writer's mistake; black stands in.
            if (index < l.mapFirst || index - l.mapFirst >= l.map.size()) return {0, 0, 0, 255};
            return l.map[index - l.mapFirst];
        }
        case 2: return trueColour(p, l.depth, l.attributeIsAlpha);
        default: return {p[0], p[0], p[0], l.depth == 16 ? p[1] : uint8_t(255)};
    }
}

}  // namespace

TPicture decodeTga(const uint8_t* bytes, size_t size, const std::string& source) {
    if (size < 18) bad(source, "too short for a TGA header (" + std::to_string(size) + " bytes)");
    ByteReader r(bytes, size, source);
    const uint8_t idLength = r.u8(), mapType = r.u8(), imageType = r.u8();
    const uint16_t mapFirst = r.u16(), mapLength = r.u16();
    const uint8_t mapBits = r.u8();
    r.skip(4);  // x and y origin: placement on a screen, not in the picture
    const int64_t width = r.u16(), height = r.u16();
    const uint8_t depth = r.u8(), descriptor = r.u8();

    if (imageType == 0) bad(source, "TGA file holds no image data");
    const bool rle = imageType == 9 || imageType == 10 || imageType == 11;
    Layout l;
    l.type = rle ? imageType - 8 : imageType;
    if (l.type < 1 || l.type > 3) bad(source, "unsupported TGA image type " + std::to_string(imageType));
    if (mapType > 1) bad(source, "invalid TGA colour map type " + std::to_string(mapType));
    l.depth = depth;
    l.attributeIsAlpha = (descriptor & 15) != 0;
    const bool okDepth = l.type == 1 ? (depth == 8 || depth == 16)
                       : l.type == 2 ? (depth == 15 || depth == 16 || depth == 24 || depth == 32)
                                     : (depth == 8 || depth == 16);
    if (!okDepth)
        bad(source, "unsupported TGA pixel depth " + std::to_string(depth) + " for image type " +
                        std::to_string(imageType));
    if (l.type == 1 && mapType != 1) bad(source, "colour-mapped TGA has no colour map");
    checkPictureSize(width, height, source, "TGA");

    r.skip(idLength);
    if (mapType == 1) {
        if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
            bad(source, "unsupported TGA colour map entry size " + std::to_string(mapBits));
        const size_t entry = (mapBits + 7u) / 8u;
        if (!r.has(size_t(mapLength) * entry)) bad(source, "TGA colour map runs past the end of the file");
        if (l.type == 1) {
            l.mapFirst = mapFirst;
            l.map.resize(mapLength);
            for (auto& e : l.map) e = trueColour(r.data() + r.pos(), mapBits, l.attributeIsAlpha), r.skip(entry);
        } else {
            r.skip(size_t(mapLength) * entry);
        }
    }

    const size_t bpp = (depth + 7u) / 8u;
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    if (!rle) {
        checkPixelsFit(width, height, r.remaining() / bpp, source, "TGA");
    } else {
        // The most a packet can give is 128 pixels for a header byte and one pixel.
        checkPixelsFit(width, height, uint64_t(r.remaining() / (1 + bpp)) * 128 + 127, source, "TGA RLE");
    }
    TPicture pic = makePicture(width, height, TPictureFormat::tga);
    uint8_t* out = pic.RGBA.data();
    if (!rle) {
        const uint8_t* p = r.data() + r.pos();
        for (uint64_t i = 0; i < pixels; ++i, p += bpp, out += 4) std::memcpy(out, pixel(l, p).data(), 4);
    } else {
        uint64_t done = 0;
        while (done < pixels) {
            if (!r.has(1))
                bad(source, "TGA RLE data ends after " + std::to_string(done) + " of " + std::to_string(pixels) +
                                " pixels");
            const size_t at = r.pos();
            const uint8_t header = r.u8();
            const uint64_t count = (header & 0x7Fu) + 1u;
            if (count > pixels - done)
                bad(source, "TGA RLE packet at offset " + std::to_string(at) + " overruns the picture by " +
                                std::to_string(count - (pixels - done)) + " pixels");
            const size_t dataBytes = header & 0x80 ? bpp : size_t(count) * bpp;
            if (!r.has(dataBytes))
                bad(source, "TGA RLE packet at offset " + std::to_string(at) + " runs past the end of the file");
            const uint8_t* p = r.data() + r.pos();
            if (header & 0x80) {
                const Rgba c = pixel(l, p);
                for (uint64_t i = 0; i < count; ++i, out += 4) std::memcpy(out, c.data(), 4);
            } else {
                for (uint64_t i = 0; i < count; ++i, p += bpp, out += 4) std::memcpy(out, pixel(l, p).data(), 4);
            }
            r.skip(dataBytes);
            done += count;
        }
    }

    const size_t rowBytes = size_t(width) * 4;
    if (descriptor & 0x10) {  // right to left
        for (int64_t y = 0; y < height; ++y) {
            uint8_t* row = pic.RGBA.data() + size_t(y) * rowBytes;
            for (int64_t a = 0, b = width - 1; a < b; ++a, --b) std::swap_ranges(row + a * 4, row + a * 4 + 4, row + b * 4);
        }
    }
    if (!(descriptor & 0x20)) {  // bottom-up, the format's default
        std::vector<uint8_t> tmp(rowBytes);
        for (int64_t y = 0; y < height / 2; ++y) {
            uint8_t* a = pic.RGBA.data() + size_t(y) * rowBytes;
            uint8_t* b = pic.RGBA.data() + size_t(height - 1 - y) * rowBytes;
            std::memcpy(tmp.data(), a, rowBytes), std::memcpy(a, b, rowBytes), std::memcpy(b, tmp.data(), rowBytes);
        }
    }
    if ((l.type == 2 && (depth == 32 || (depth == 16 && l.attributeIsAlpha))) || (l.type == 3 && depth == 16) ||
        l.type == 1)
        opaqueIfAllTransparent(pic);
    return pic;
}

std::vector<uint8_t> encodeTga(const TPicture& pic, bool withAlpha) {
    checkEncodable(pic);
    const size_t w = size_t(pic.Width), h = size_t(pic.Height), bpp = withAlpha ? 4 : 3;
    std::vector<uint8_t> out(18 + w * h * bpp, 0);
    out[2] = 2;  // uncompressed true colour
    out[12] = uint8_t(w), out[13] = uint8_t(w >> 8);
    out[14] = uint8_t(h), out[15] = uint8_t(h >> 8);
    out[16] = uint8_t(bpp * 8);
    out[17] = withAlpha ? 8 : 0;  // alpha bits; origin bottom-left, which every reader knows
    uint8_t* d = out.data() + 18;
    for (size_t row = 0; row < h; ++row) {
        const uint8_t* s = pic.RGBA.data() + (h - 1 - row) * w * 4;
        for (size_t x = 0; x < w; ++x, s += 4, d += bpp) {
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
            if (withAlpha) d[3] = s[3];
        }
    }
    return out;
}

}  // namespace tv::images

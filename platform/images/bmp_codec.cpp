// BMP: every header generation from the 12-byte core header to V5, palettes,
// bit fields, RLE4 and RLE8. The file's stated size and image size fields are
// often wrong in the wild, so only the header, the palette and the pixel data
// offset are trusted, and each of those is checked against the bytes there are.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/core/error.h"
#include "platform/files/byte_reader.h"
#include "platform/images/picture_codecs.h"

namespace tv::images {

namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

// One colour channel described by a bit mask; scales any width to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    Channel() = default;
    explicit Channel(uint32_t m) : mask(m) {
        if (m) {
            shift = std::countr_zero(m);
            max = m >> shift;
        }
    }
    uint8_t get(uint32_t px, uint8_t absent) const {
        if (!mask) return absent;
        uint64_t v = (px & mask) >> shift;
        return uint8_t((v * 255 + max / 2) / max);
    }
};

struct Header {
    int64_t width = 0, height = 0;
    bool topDown = false;
    bool core = false;
    int bpp = 0;
    uint32_t compression = kRgb;
    uint32_t colorsUsed = 0;
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    bool haveMasks = false;
};

using Palette = std::array<std::array<uint8_t, 4>, 256>;

[[noreturn]] void bad(const std::string& source, const std::string& what) { fail(source + ": " + what); }

Header readHeader(ByteReader& r, const std::string& source) {
    Header h;
    size_t start = r.pos();
    uint32_t size = r.u32();
    if (size == 12) {
        h.core = true;
        h.width = r.u16();
        h.height = r.u16();
        r.u16();  // planes
        h.bpp = r.u16();
        return h;
    }
    if (size != 40 && size != 52 && size != 56 && size != 108 && size != 124)
        bad(source, "unsupported BMP info header size " + std::to_string(size));
    r.need(size - 4);
    h.width = r.i32();
    int64_t height = r.i32();
    h.topDown = height < 0;
    h.height = height < 0 ? -height : height;
    r.u16();  // planes: ignored, many writers put 0 there
    h.bpp = r.u16();
    h.compression = r.u32();
    r.skip(12);  // image size, pixels per metre
    h.colorsUsed = r.u32();
    r.u32();  // colours important
    if (size >= 52) {
        for (int i = 0; i < 3; ++i) h.masks[i] = r.u32();
        if (size >= 56) h.masks[3] = r.u32();
        h.haveMasks = true;
    }
    r.seek(start + size);
    // A plain info header keeps its bit fields right behind it.
    if (size == 40 && (h.compression == kBitFields || h.compression == kAlphaBitFields)) {
        if (!r.has(h.compression == kAlphaBitFields ? 16 : 12)) bad(source, "BMP bit field masks are missing");
        for (int i = 0; i < 3; ++i) h.masks[i] = r.u32();
        if (h.compression == kAlphaBitFields) h.masks[3] = r.u32();
        h.haveMasks = true;
    }
    return h;
}

void checkFormat(const Header& h, const std::string& source) {
    auto depth = [&] { return std::to_string(h.bpp) + "-bit"; };
    switch (h.compression) {
        case kRgb:
            if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32)
                bad(source, "unsupported BMP bit depth " + std::to_string(h.bpp));
            break;
        case kRle8:
        case kRle4:
            if (h.bpp != (h.compression == kRle8 ? 8 : 4))
                bad(source, "BMP " + std::string(h.compression == kRle8 ? "RLE8" : "RLE4") +
                                " compression cannot hold " + depth() + " pixels");
            if (h.topDown) bad(source, "a top-down BMP cannot be RLE compressed");
            break;
        case kBitFields:
        case kAlphaBitFields:
            if (h.bpp != 16 && h.bpp != 32) bad(source, "BMP bit fields cannot describe " + depth() + " pixels");
            break;
        default: bad(source, "unsupported BMP compression " + std::to_string(h.compression));
    }
    if (h.core && h.compression != kRgb) bad(source, "invalid BMP core header");
}

// Reads up to the palette's stated size, but never past the pixel data or
// the file's end. Missing entries stay opaque black.
void readPalette(ByteReader& r, const Header& h, size_t pixelOffset, Palette& pal) {
    for (auto& e : pal) e = {0, 0, 0, 255};
    if (h.bpp > 8) return;
    size_t count = h.colorsUsed ? h.colorsUsed : size_t(1) << h.bpp;
    if (count > 256) count = 256;
    size_t entry = h.core ? 3 : 4;
    size_t room = pixelOffset > r.pos() ? (pixelOffset - r.pos()) / entry : 0;
    count = std::min({count, room, r.remaining() / entry});
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = r.u8(), g = r.u8(), red = r.u8();
        if (entry == 4) r.u8();
        pal[i] = {red, g, b, 255};
    }
}

void decodeRows(const uint8_t* data, const Header& h, size_t stride, const Palette& pal, TPicture& pic) {
    const int64_t w = h.width;
    Channel cr, cg, cb, ca;
    if (h.bpp == 16 || h.bpp == 32) {
        uint32_t m[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
        if (h.compression == kRgb) {
            // The masks of plain pixels are fixed; a 32-bit plain pixel's top
            // byte is usually padding, not alpha.
            if (h.bpp == 16) m[0] = 0x7C00, m[1] = 0x03E0, m[2] = 0x001F;
            else m[0] = 0xFF0000, m[1] = 0xFF00, m[2] = 0xFF;
            m[3] = 0;
        }
        cr = Channel(m[0]), cg = Channel(m[1]), cb = Channel(m[2]), ca = Channel(m[3]);
    }
    const bool plain32 = h.bpp == 32 && cr.mask == 0xFF0000 && cg.mask == 0xFF00 && cb.mask == 0xFF &&
                         (ca.mask == 0 || ca.mask == 0xFF000000u);
    for (int64_t row = 0; row < h.height; ++row) {
        const uint8_t* s = data + size_t(row) * stride;
        uint8_t* d = pic.RGBA.data() + size_t(h.topDown ? row : h.height - 1 - row) * size_t(w) * 4;
        switch (h.bpp) {
            case 1:
            case 4:
            case 8: {
                const int bits = h.bpp, perByte = 8 / bits, mask = (1 << bits) - 1;
                for (int64_t x = 0; x < w; ++x) {
                    int shift = 8 - bits * (int(x % perByte) + 1);
                    std::memcpy(d + x * 4, pal[(s[x / perByte] >> shift) & mask].data(), 4);
                }
                break;
            }
            case 24:
                for (int64_t x = 0; x < w; ++x, s += 3, d += 4) d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255;
                break;
            case 32:
                if (plain32) {
                    const bool alpha = ca.mask != 0;
                    for (int64_t x = 0; x < w; ++x, s += 4, d += 4)
                        d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = alpha ? s[3] : 255;
                    break;
                }
                for (int64_t x = 0; x < w; ++x, s += 4, d += 4) {
                    uint32_t v = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(s[3]) << 24;
                    d[0] = cr.get(v, 0), d[1] = cg.get(v, 0), d[2] = cb.get(v, 0), d[3] = ca.get(v, 255);
                }
                break;
            case 16:
                for (int64_t x = 0; x < w; ++x, s += 2, d += 4) {
                    uint32_t v = uint32_t(s[0]) | uint32_t(s[1]) << 8;
                    d[0] = cr.get(v, 0), d[1] = cg.get(v, 0), d[2] = cb.get(v, 0), d[3] = ca.get(v, 255);
                }
                break;
        }
    }
}

// RLE streams are drawn bottom-up. Pixels the stream skips (by delta, end of
// line or an early end of bitmap) keep palette index 0.
void decodeRle(ByteReader& r, const Header& h, const Palette& pal, TPicture& pic, const std::string& source) {
    const int64_t w = h.width, height = h.height;
    const bool rle4 = h.compression == kRle4;
    for (size_t i = 0; i < pic.RGBA.size(); i += 4) std::memcpy(&pic.RGBA[i], pal[0].data(), 4);
    int64_t x = 0, y = 0;
    auto put = [&](uint8_t index) {
        if (x < w && y < height) std::memcpy(&pic.RGBA[(size_t(height - 1 - y) * size_t(w) + size_t(x)) * 4],
                                             pal[index].data(), 4);
        ++x;
    };
    auto need = [&](size_t n) {
        if (!r.has(n)) bad(source, "BMP RLE data ends inside a packet at offset " + std::to_string(r.pos()));
    };
    // A stream that simply stops without the end-of-bitmap code is accepted:
    // many writers leave it out.
    while (r.has(1) && y < height) {
        need(2);
        uint8_t count = r.u8(), value = r.u8();
        if (count > 0) {
            for (int i = 0; i < count; ++i) put(rle4 ? uint8_t(i & 1 ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0, ++y;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta: right and up
            need(2);
            x += r.u8();
            y += r.u8();
        } else {  // absolute run of `value` pixels, padded to 16 bits
            size_t bytes = rle4 ? (size_t(value) + 1) / 2 : value;
            need(bytes);
            const uint8_t* p = r.data() + r.pos();
            for (int i = 0; i < value; ++i) put(rle4 ? uint8_t(i & 1 ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i]);
            r.skip(bytes);
            if (bytes & 1) {
                if (r.has(1)) r.skip(1);
            }
        }
    }
}

}  // namespace

TPicture decodeBmp(const uint8_t* bytes, size_t size, const std::string& source) {
    if (size < 18 || bytes[0] != 'B' || bytes[1] != 'M') bad(source, "not a BMP file (no \"BM\" signature)");
    ByteReader r(bytes, size, source);
    r.skip(10);
    size_t pixelOffset = r.u32();
    Header h = readHeader(r, source);
    checkFormat(h, source);
    checkPictureSize(h.width, h.height, source, "BMP");
    Palette pal;
    // An offset pointing back into the headers is a writer's mistake; the
    // pixels then follow the palette.
    const bool offsetValid = pixelOffset >= r.pos();
    if (offsetValid && pixelOffset > size)
        bad(source, "BMP pixel data offset " + std::to_string(pixelOffset) + " lies past the end of the file (" +
                        std::to_string(size) + " bytes)");
    readPalette(r, h, offsetValid ? pixelOffset : size, pal);
    if (offsetValid) r.seek(pixelOffset);

    if (h.compression == kRle8 || h.compression == kRle4) {
        // Deltas and line ends skip pixels without data, so the data alone
        // does not bound the size; a generous ratio still keeps a tiny file
        // from claiming a huge picture.
        checkPixelsFit(h.width, h.height, uint64_t(r.remaining()) * 1024 + 65536, source, "BMP RLE");
        TPicture pic = makePicture(h.width, h.height, TPictureFormat::bmp, true);
        decodeRle(r, h, pal, pic, source);
        return pic;
    }
    const uint64_t rowBytes = (uint64_t(h.width) * h.bpp + 7) / 8;
    const uint64_t stride = (uint64_t(h.width) * h.bpp + 31) / 32 * 4;
    // The last row's padding is often cut off; its pixels must be there.
    const uint64_t needed = stride * uint64_t(h.height - 1) + rowBytes;
    if (needed > r.remaining())
        bad(source, "BMP header promises " + std::to_string(h.width) + " x " + std::to_string(h.height) + " " +
                        std::to_string(h.bpp) + "-bit pixels (" + std::to_string(needed) +
                        " bytes) but the file holds only " + std::to_string(r.remaining()) + " bytes of pixel data");
    TPicture pic = makePicture(h.width, h.height, TPictureFormat::bmp);
    decodeRows(r.data() + r.pos(), h, size_t(stride), pal, pic);
    if ((h.bpp == 16 || h.bpp == 32) && h.compression != kRgb && h.masks[3]) opaqueIfAllTransparent(pic);
    return pic;
}

std::vector<uint8_t> encodeBmp(const TPicture& pic, bool withAlpha) {
    checkEncodable(pic);
    const size_t w = size_t(pic.Width), height = size_t(pic.Height);
    const size_t bpp = withAlpha ? 4 : 3;
    const size_t stride = (w * bpp + 3) / 4 * 4;
    // With alpha a V4 header carries the alpha mask that plain 32-bit BMPs lack.
    const size_t infoSize = withAlpha ? 108 : 40;
    const size_t offset = 14 + infoSize;
    const size_t total = offset + stride * height;
    std::vector<uint8_t> out(total, 0);
    uint8_t* p = out.data();
    auto put16 = [&](uint16_t v) { std::memcpy(p, &v, 2), p += 2; };
    auto put32 = [&](uint32_t v) { std::memcpy(p, &v, 4), p += 4; };
    *p++ = 'B', *p++ = 'M';
    put32(uint32_t(total));
    put32(0);
    put32(uint32_t(offset));
    put32(uint32_t(infoSize));
    put32(uint32_t(w));
    put32(uint32_t(height));  // positive: bottom-up, which every reader knows
    put16(1);
    put16(uint16_t(bpp * 8));
    put32(withAlpha ? kBitFields : kRgb);
    put32(uint32_t(stride * height));
    put32(2835), put32(2835);  // 72 dpi
    put32(0), put32(0);
    if (withAlpha) {
        put32(0x00FF0000), put32(0x0000FF00), put32(0x000000FF), put32(0xFF000000);
        put32(0x73524742);  // colour space 'sRGB'; the endpoints and gammas after it stay 0
    }
    for (size_t row = 0; row < height; ++row) {
        const uint8_t* s = pic.RGBA.data() + (height - 1 - row) * w * 4;
        uint8_t* d = out.data() + offset + row * stride;
        for (size_t x = 0; x < w; ++x, s += 4, d += bpp) {
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
            if (withAlpha) d[3] = s[3];
        }
    }
    return out;
}

}  // namespace tv::images

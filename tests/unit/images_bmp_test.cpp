#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/images/picture.h"

using namespace tv;

namespace {

using Rgba = std::array<int, 4>;

// Writes a BMP byte by byte the way the format lays it out, so each test
// states the exact header, palette and pixel packing it feeds the reader.
struct BmpFile {
    uint32_t headerSize = 40;
    int bpp = 24;
    uint32_t compression = 0;
    bool topDown = false;
    int width = 3, height = 2;
    std::vector<uint32_t> masks;                 // after a 40-byte header, or inside a larger one
    std::vector<std::array<uint8_t, 3>> palette;  // red, green, blue
    std::vector<uint32_t> values;                // raw pixel values, rows top-down
    std::vector<uint8_t> rle;                    // pixel data as given, for RLE
};

struct Out {
    std::vector<uint8_t> b;
    void u8(uint32_t v) { b.push_back(uint8_t(v)); }
    void u16(uint32_t v) { u8(v), u8(v >> 8); }
    void u32(uint32_t v) { u16(v), u16(v >> 16); }
};

std::vector<uint8_t> build(const BmpFile& f) {
    Out o;
    o.u8('B'), o.u8('M'), o.u32(0), o.u32(0), o.u32(0);  // size and offset patched below
    if (f.headerSize == 12) {
        o.u32(12), o.u16(uint32_t(f.width)), o.u16(uint32_t(f.height)), o.u16(1), o.u16(uint32_t(f.bpp));
    } else {
        o.u32(f.headerSize), o.u32(uint32_t(f.width)), o.u32(uint32_t(f.topDown ? -f.height : f.height));
        o.u16(1), o.u16(uint32_t(f.bpp)), o.u32(f.compression), o.u32(0), o.u32(2835), o.u32(2835);
        o.u32(uint32_t(f.palette.size())), o.u32(0);
        if (f.headerSize > 40)
            for (size_t i = 0; i < 4 && 40 + 4 * i < f.headerSize; ++i) o.u32(i < f.masks.size() ? f.masks[i] : 0);
        while (o.b.size() < 14 + f.headerSize) o.u8(0);
        if (f.headerSize == 40)
            for (uint32_t m : f.masks) o.u32(m);
    }
    for (auto& c : f.palette) {
        o.u8(c[2]), o.u8(c[1]), o.u8(c[0]);
        if (f.headerSize != 12) o.u8(0);
    }
    const size_t offset = o.b.size();
    if (!f.rle.empty()) {
        o.b.insert(o.b.end(), f.rle.begin(), f.rle.end());
    } else {
        for (int i = 0; i < f.height; ++i) {
            const int row = f.topDown ? i : f.height - 1 - i;
            const size_t start = o.b.size();
            uint32_t acc = 0;
            int bits = 0;
            for (int x = 0; x < f.width; ++x) {
                uint32_t v = f.values[size_t(row * f.width + x)];
                if (f.bpp < 8) {
                    acc = acc << f.bpp | v, bits += f.bpp;
                    if (bits == 8) o.u8(acc), acc = 0, bits = 0;
                } else if (f.bpp == 8) {
                    o.u8(v);
                } else if (f.bpp == 16) {
                    o.u16(v);
                } else if (f.bpp == 24) {
                    o.u8(v), o.u8(v >> 8), o.u8(v >> 16);
                } else {
                    o.u32(v);
                }
            }
            if (bits) o.u8(acc << (8 - bits));
            while ((o.b.size() - start) % 4) o.u8(0);
        }
    }
    auto put32 = [&](size_t at, size_t v) { uint32_t x = uint32_t(v); std::memcpy(&o.b[at], &x, 4); };
    put32(2, o.b.size());
    put32(10, offset);
    return o.b;
}

TPicture decode(const std::vector<uint8_t>& bytes) {
    return decodePicture(bytes.data(), bytes.size(), TPictureFormat::bmp, "test.bmp");
}

void expectPixels(const TPicture& p, int w, int h, const std::vector<Rgba>& want, int tolerance = 0) {
    ASSERT_EQ(p.Width, w);
    ASSERT_EQ(p.Height, h);
    ASSERT_EQ(p.RGBA.size(), want.size() * 4);
    for (size_t i = 0; i < want.size(); ++i)
        for (int c = 0; c < 4; ++c)
            ASSERT_NEAR(p.RGBA[i * 4 + size_t(c)], want[i][size_t(c)], tolerance)
                << "pixel " << i << " channel " << c;
}

const std::vector<std::array<uint8_t, 3>> kPalette = {{10, 20, 30}, {200, 100, 50}, {0, 255, 0}, {0, 0, 255}};
const Rgba P0{10, 20, 30, 255}, P1{200, 100, 50, 255}, P2{0, 255, 0, 255}, P3{0, 0, 255, 255};
const Rgba kBlack{0, 0, 0, 255};

struct DepthCase {
    const char* name;
    BmpFile file;
    std::vector<Rgba> want;
    int tolerance = 0;
};

std::vector<DepthCase> depthCases() {
    std::vector<DepthCase> cases;
    auto add = [&](const char* name, BmpFile f, std::vector<Rgba> want, int tol = 0) {
        cases.push_back({name, std::move(f), std::move(want), tol});
    };
    BmpFile f;
    f.palette = {kPalette[0], kPalette[1]};
    f.bpp = 1, f.values = {1, 0, 1, 0, 1, 1};
    add("1-bit", f, {P1, P0, P1, P0, P1, P1});
    f.palette = kPalette;
    f.bpp = 4, f.values = {3, 0, 2, 1, 3, 0};
    add("4-bit", f, {P3, P0, P2, P1, P3, P0});
    // Index 200 lies beyond the four-colour palette: black, no stray read.
    f.bpp = 8, f.values = {3, 200, 2, 1, 0, 0};
    add("8-bit, index past the palette", f, {P3, kBlack, P2, P1, P0, P0});
    f.headerSize = 12, f.values = {0, 1, 2, 3, 2, 1};
    add("core header, 8-bit with 3-byte palette", f, {P0, P1, P2, P3, P2, P1});
    f.palette.clear();
    f.bpp = 24, f.values = {0xFF0000, 0x00FF00, 0x0000FF, 0x102030, 0xFFFFFF, 0x000000};
    const std::vector<Rgba> rgb = {{255, 0, 0, 255}, {0, 255, 0, 255},     {0, 0, 255, 255},
                                   {16, 32, 48, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}};
    add("core header, 24-bit", f, rgb);
    f.headerSize = 40;
    add("24-bit", f, rgb);
    f.topDown = true;
    add("24-bit top-down", f, rgb);
    f.topDown = false;
    f.bpp = 32, f.values = {0x80FF0000, 0x0000FF00, 0xFF0000FF, 0x00102030, 0x12FFFFFF, 0};
    add("32-bit plain: the fourth byte is padding", f, rgb);
    f.bpp = 16, f.values = {0x7C00, 0x03E0, 0x001F, 0x0842, 0x7FFF, 0};
    add("16-bit 5-5-5", f, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {16, 16, 16, 255},
                           {255, 255, 255, 255}, {0, 0, 0, 255}}, 1);
    f.compression = 3, f.masks = {0xF800, 0x07E0, 0x001F};
    f.values = {0xF800, 0x07E0, 0x001F, 0x8410, 0xFFFF, 0};
    add("16-bit 5-6-5 bit fields", f, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {132, 130, 132, 255},
                                      {255, 255, 255, 255}, {0, 0, 0, 255}}, 1);
    f.compression = 6, f.masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
    f.values = {0xFF00, 0x80F0, 0x000F, 0x0123, 0xFFFF, 0x7000};
    add("16-bit 4-4-4-4 alpha bit fields", f, {{255, 0, 0, 255}, {0, 255, 0, 136}, {0, 0, 255, 0}, {17, 34, 51, 0},
                                              {255, 255, 255, 255}, {0, 0, 0, 119}});
    f.headerSize = 124, f.bpp = 32, f.compression = 3, f.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    f.values = {0xFFFF0000, 0x8000FF00, 0x000000FF, 0x40102030, 0xFFFFFFFF, 0x01000000};
    add("32-bit V5 with an alpha mask", f, {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {16, 32, 48, 64},
                                           {255, 255, 255, 255}, {0, 0, 0, 1}});
    f.values = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00102030, 0x00FFFFFF, 0};
    add("32-bit alpha mask but every alpha 0: opaque", f, rgb);
    f.headerSize = 108, f.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0};
    f.values = {0x0000FF, 0x00FF00, 0xFF0000, 0x302010, 0xFFFFFF, 0};
    add("32-bit V4 bit fields in red-green-blue order", f, rgb);
    return cases;
}

}  // namespace

TEST(ImagesBmp, DecodesEveryDepthAndHeader) {
    for (const DepthCase& c : depthCases()) {
        SCOPED_TRACE(c.name);
        TPicture p = decode(build(c.file));
        EXPECT_EQ(p.SourceFormat, TPictureFormat::bmp);
        expectPixels(p, c.file.width, c.file.height, c.want, c.tolerance);
    }
}

TEST(ImagesBmp, DecodesRle8WithDeltaLineEndsAndAbsoluteRuns) {
    BmpFile f;
    f.bpp = 8, f.compression = 1, f.width = 4, f.height = 3, f.palette = kPalette;
    f.rle = {
        0, 3, 2, 3, 1, 0,  // absolute run of three, padded to 16 bits
        1, 2,              // run of one
        0, 0,              // end of line
        0, 2, 1, 1,        // delta: one right, one up (the middle row is skipped)
        2, 3,              // run of two
        0, 1,              // end of bitmap
    };
    expectPixels(decode(build(f)), 4, 3, {P0, P3, P3, P0, P0, P0, P0, P0, P2, P3, P1, P2});
}

TEST(ImagesBmp, DecodesRle4AndAcceptsAMissingEndOfBitmap) {
    BmpFile f;
    f.bpp = 4, f.compression = 2, f.width = 4, f.height = 2, f.palette = kPalette;
    f.rle = {
        3, 0x12,              // run of three alternating nibbles 1, 2, 1
        1, 0x30,              // run of one: 3
        0, 0,                 // end of line
        0, 3, 0x23, 0x10,     // absolute run of three nibbles; the stream just stops
    };
    expectPixels(decode(build(f)), 4, 2, {P2, P3, P1, P0, P1, P2, P1, P3});
}

TEST(ImagesBmp, RejectsBadInput) {
    auto with = [](auto change) {
        BmpFile f;
        f.values = {1, 2, 3, 4, 5, 6};
        change(f);
        return build(f);
    };
    auto patched = [](std::vector<uint8_t> b, size_t at, uint32_t v, size_t n = 4) {
        std::memcpy(&b[at], &v, n);
        return b;
    };
    std::vector<uint8_t> good = with([](BmpFile&) {});
    std::vector<uint8_t> rle = with([](BmpFile& f) {
        f.bpp = 8, f.compression = 1, f.palette = kPalette, f.rle = {0, 5, 1, 2};  // absolute run of 5, 2 bytes given
    });
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no signature", patched(good, 0, 'X', 1), "no \"BM\" signature"},
        {"pixel data cut short", std::vector<uint8_t>(good.begin(), good.end() - 8), "but the file holds only"},
        {"huge size in a tiny file", patched(patched(good, 18, 100000), 22, 100000), "exceeds the limit"},
        {"large size in a tiny file", patched(patched(good, 18, 16000), 22, 16000), "but the file holds only"},
        {"large RLE size in a tiny file", patched(patched(rle, 18, 16000), 22, 16000), "can hold at most"},
        {"RLE packet cut short", rle, "ends inside a packet"},
        {"unknown header size", patched(good, 14, 64), "unsupported BMP info header size 64"},
        {"embedded JPEG compression", patched(good, 30, 4), "unsupported BMP compression 4"},
        {"RLE8 with 24-bit pixels", patched(good, 30, 1), "cannot hold 24-bit"},
        {"top-down RLE", patched(rle, 22, uint32_t(-2)), "top-down"},
        {"odd bit depth", patched(good, 28, 7, 2), "unsupported BMP bit depth 7"},
        {"zero width", patched(good, 18, 0), "invalid size"},
        {"offset past the end", patched(good, 10, 5000), "lies past the end"},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 30), "needs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            decode(c.bytes);
            ADD_FAILURE() << "decoded";
        } catch (const EngineError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("test.bmp: ", 0), 0u) << e.what();
        }
    }
}

TEST(ImagesBmp, WritesWhatItReads) {
    for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {5, 7}}) {
        for (bool alpha : {false, true}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (alpha ? " with alpha" : ""));
            TPicture p;
            p.Width = w, p.Height = h, p.SourceFormat = TPictureFormat::bmp;
            for (int i = 0; i < w * h; ++i)
                p.RGBA.insert(p.RGBA.end(), {uint8_t(i * 37), uint8_t(i * 11 + 5), uint8_t(255 - i),
                                             uint8_t(alpha ? (i * 50 + 1) % 256 : 255)});
            std::vector<uint8_t> bytes = encodePicture(p, TPictureFormat::none);
            EXPECT_EQ(bytes[28], alpha ? 32 : 24);  // bits per pixel
            TPicture back = decode(bytes);
            EXPECT_EQ(back.Width, w);
            EXPECT_EQ(back.Height, h);
            EXPECT_EQ(back.RGBA, p.RGBA);
        }
    }
}

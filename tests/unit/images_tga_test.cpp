#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/images/picture.h"

using namespace tv;

namespace {

using Rgba = std::array<int, 4>;
using Bytes = std::vector<uint8_t>;

struct TgaFile {
    uint8_t type = 2;
    int width = 2, height = 2;
    uint8_t depth = 24;
    uint8_t descriptor = 0;
    Bytes data;
    Bytes map;
    uint8_t mapBits = 0;
    uint16_t mapFirst = 0;
    std::string id;
};

Bytes build(const TgaFile& f) {
    const uint16_t mapLength = f.mapBits ? uint16_t(f.map.size() / ((f.mapBits + 7u) / 8u)) : 0;
    Bytes b = {uint8_t(f.id.size()), uint8_t(f.mapBits ? 1 : 0), f.type,
               uint8_t(f.mapFirst), uint8_t(f.mapFirst >> 8), uint8_t(mapLength), uint8_t(mapLength >> 8), f.mapBits,
               0, 0, 0, 0,
               uint8_t(f.width), uint8_t(f.width >> 8), uint8_t(f.height), uint8_t(f.height >> 8), f.depth,
               f.descriptor};
    for (char c : f.id) b.push_back(uint8_t(c));
    for (uint8_t v : f.map) b.push_back(v);
    for (uint8_t v : f.data) b.push_back(v);
    return b;
}

TPicture decode(const Bytes& bytes) {
    return decodePicture(bytes.data(), bytes.size(), TPictureFormat::tga, "test.tga");
}

void expectPixels(const TPicture& p, int w, int h, const std::vector<Rgba>& want) {
    ASSERT_EQ(p.Width, w);
    ASSERT_EQ(p.Height, h);
    ASSERT_EQ(p.RGBA.size(), want.size() * 4);
    for (size_t i = 0; i < want.size(); ++i)
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(p.RGBA[i * 4 + size_t(c)], want[i][size_t(c)]) << "pixel " << i << " channel " << c;
}

// Stored colours, blue first as the format keeps them.
const Bytes R = {0, 0, 255}, G = {0, 255, 0}, B = {255, 0, 0}, W = {255, 255, 255};
const Rgba r{255, 0, 0, 255}, g{0, 255, 0, 255}, b{0, 0, 255, 255}, w{255, 255, 255, 255}, black{0, 0, 0, 255};

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        for (uint8_t v : p) out.push_back(v);
    return out;
}

struct Case {
    const char* name;
    TgaFile file;
    std::vector<Rgba> want;
};

std::vector<Case> decodeCases() {
    std::vector<Case> c;
    TgaFile f;
    f.data = cat({B, W, R, G});  // bottom row first
    c.push_back({"24-bit, bottom-left origin", f, {r, g, b, w}});
    f.descriptor = 0x30;  // top-down, right to left
    c.push_back({"24-bit, top-right origin", f, {w, b, g, r}});
    f.descriptor = 0x10;
    c.push_back({"24-bit, bottom-right origin", f, {g, r, w, b}});
    f.depth = 32, f.descriptor = 0x28;
    f.data = cat({R, {255}, G, {128}, B, {0}, W, {7}});
    c.push_back({"32-bit, top-left origin", f, {r, {0, 255, 0, 128}, {0, 0, 255, 0}, {255, 255, 255, 7}}});
    f.data = cat({R, {0}, G, {0}, B, {0}, W, {0}}), f.descriptor = 0x20;
    c.push_back({"32-bit whose alpha is all 0: opaque", f, {r, g, b, w}});
    f.depth = 16, f.descriptor = 0x21;  // one attribute bit: alpha
    f.data = {0x00, 0xFC, 0xE0, 0x03, 0x1F, 0x80, 0x08, 0xA1};
    c.push_back({"16-bit with an alpha bit", f, {r, {0, 255, 0, 0}, {0, 0, 255, 255}, {66, 66, 66, 255}}});
    f.depth = 15, f.descriptor = 0x20;
    c.push_back({"15-bit ignores the attribute bit", f, {r, g, b, {66, 66, 66, 255}}});
    f.type = 3, f.depth = 8, f.data = {0, 85, 170, 255};
    c.push_back({"grey", f, {{0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, 255}, w}});
    f.depth = 16, f.data = {10, 255, 20, 0, 30, 128, 40, 1};
    c.push_back({"grey with alpha", f, {{10, 10, 10, 255}, {20, 20, 20, 0}, {30, 30, 30, 128}, {40, 40, 40, 1}}});
    f = TgaFile{};
    f.type = 1, f.depth = 8, f.descriptor = 0x20, f.id = "made by hand";
    f.mapBits = 24, f.mapFirst = 1, f.map = cat({R, G, B});  // entries for indices 1 to 3
    f.data = {1, 2, 3, 0};
    c.push_back({"colour-mapped with an ID and a map offset", f, {r, g, b, black}});
    f.type = 9, f.data = {0x81, 3, 0x01, 1, 2};  // run of two 3s, then 1 and 2
    c.push_back({"RLE colour-mapped", f, {b, b, r, g}});
    f = TgaFile{};
    f.type = 10;
    f.data = cat({{0x82}, R, {0x00}, G});  // a run of three crossing the scan line, then one raw
    c.push_back({"RLE true colour across scan lines", f, {r, g, r, r}});
    f.type = 11, f.depth = 8, f.descriptor = 0x20, f.data = {0x01, 9, 8, 0x81, 7};
    c.push_back({"RLE grey", f, {{9, 9, 9, 255}, {8, 8, 8, 255}, {7, 7, 7, 255}, {7, 7, 7, 255}}});
    return c;
}

}  // namespace

TEST(ImagesTga, DecodesEveryKindAndOrigin) {
    for (const Case& c : decodeCases()) {
        SCOPED_TRACE(c.name);
        TPicture p = decode(build(c.file));
        EXPECT_EQ(p.SourceFormat, TPictureFormat::tga);
        expectPixels(p, c.file.width, c.file.height, c.want);
    }
}

TEST(ImagesTga, RejectsBadInput) {
    auto make = [](auto change) {
        TgaFile f;
        f.data = cat({R, G, B, W});
        change(f);
        return build(f);
    };
    auto claim200Entries = [](Bytes b) {
        b[5] = 200;
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"RLE run overruns the picture", make([](TgaFile& f) { f.type = 10, f.data = cat({{0x84}, R}); }),
         "overruns the picture by 1 pixels"},
        {"RLE raw packet overruns the picture", make([](TgaFile& f) { f.type = 10, f.data = cat({{0x00}, R, {0x03}, R, G, B, W}); }),
         "overruns the picture by 1 pixels"},
        {"RLE data ends early", make([](TgaFile& f) { f.type = 10, f.data = cat({{0x00}, R}); }),
         "ends after 1 of 4 pixels"},
        {"RLE packet cut short", make([](TgaFile& f) { f.type = 10, f.data = cat({{0x03}, R, G}); }),
         "runs past the end"},
        {"pixels cut short", make([](TgaFile& f) { f.data.resize(9); }), "can hold at most 3"},
        {"huge size in a tiny file", make([](TgaFile& f) { f.width = f.height = 65535; }), "exceeds the limit"},
        {"large RLE size in a tiny file", make([](TgaFile& f) { f.type = 10, f.width = f.height = 16000; }),
         "can hold at most"},
        {"zero height", make([](TgaFile& f) { f.height = 0; }), "invalid size"},
        {"no image", make([](TgaFile& f) { f.type = 0; }), "holds no image data"},
        {"unknown type", make([](TgaFile& f) { f.type = 5; }), "unsupported TGA image type 5"},
        {"colour-mapped without a map", make([](TgaFile& f) { f.type = 1, f.depth = 8; }), "has no colour map"},
        {"odd depth", make([](TgaFile& f) { f.depth = 12; }), "unsupported TGA pixel depth 12"},
        {"colour map past the end", claim200Entries(make([](TgaFile& f) { f.type = 1, f.depth = 8, f.mapBits = 24, f.map = R; })),
         "colour map runs past the end"},
        {"header cut short", Bytes(10, 0), "too short for a TGA header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            decode(c.bytes);
            ADD_FAILURE() << "decoded";
        } catch (const EngineError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(ImagesTga, WritesWhatItReads) {
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "with alpha" : "opaque");
        TPicture p;
        p.Width = 3, p.Height = 2, p.SourceFormat = TPictureFormat::tga;
        for (int i = 0; i < 6; ++i)
            p.RGBA.insert(p.RGBA.end(), {uint8_t(i * 40), uint8_t(200 - i), uint8_t(i * 7), uint8_t(alpha ? i * 30 + 1 : 255)});
        Bytes bytes = encodePicture(p, TPictureFormat::none);
        EXPECT_EQ(bytes[16], alpha ? 32 : 24);
        EXPECT_EQ(bytes.size(), 18u + 6u * (alpha ? 4u : 3u));
        TPicture back = decode(bytes);
        EXPECT_EQ(back.RGBA, p.RGBA);
    }
}

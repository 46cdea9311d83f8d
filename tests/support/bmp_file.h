#pragma once
// Small BMP files for tests: 8-bit grey (with its 256-grey palette) or
// 24-bit pictures from a function of the pixel, raw headers for bad-input
// cases, and 24- or 32-bit pictures read back (the engine writes its
// rendered pictures as BMP). Colours are 0x00BBGGRR, the hosts' convention.
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace tv::test {

inline void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// The file header and a 40-byte info header, as a writer that tells the
// truth would put them (`paletteEntries` entries follow the headers).
inline std::vector<uint8_t> bmpHeaders(int32_t width, int32_t height, int bpp, uint32_t paletteEntries,
                                       uint32_t pixelBytes) {
    std::vector<uint8_t> out = {'B', 'M'};
    const uint32_t offset = 54 + paletteEntries * 4;
    put32(out, offset + pixelBytes);
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, uint32_t(width));
    put32(out, uint32_t(height));
    put16(out, 1);
    put16(out, uint32_t(bpp));
    put32(out, 0);  // no compression
    put32(out, pixelBytes);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, paletteEntries);
    put32(out, 0);
    return out;
}

// An 8-bit grey BMP: grey(x, y), row 0 at the top.
inline std::vector<uint8_t> greyBmp(int width, int height, const std::function<uint8_t(int, int)>& grey) {
    const uint32_t stride = (uint32_t(width) + 3) / 4 * 4;
    std::vector<uint8_t> out = bmpHeaders(width, height, 8, 256, stride * uint32_t(height));
    for (int i = 0; i < 256; ++i) out.insert(out.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x) out.push_back(grey(x, row));
        for (uint32_t p = uint32_t(width); p < stride; ++p) out.push_back(0);
    }
    return out;
}

// A 24-bit BMP: colourAt(x, y), row 0 at the top.
inline std::vector<uint8_t> colourBmp(int width, int height, const std::function<uint32_t(int x, int y)>& colourAt) {
    const uint32_t stride = (uint32_t(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> out = bmpHeaders(width, height, 24, 0, stride * uint32_t(height));
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colourAt(x, row);
            out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }
        for (uint32_t p = uint32_t(width) * 3; p < stride; ++p) out.push_back(0);
    }
    return out;
}

inline void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void writeBmp(const std::string& name, int width, int height,
                     const std::function<uint32_t(int x, int y)>& colourAt) {
    writeFile(name, colourBmp(width, height, colourAt));
}

// A solid 2 x 2 texture fixture.
inline void writeSolidBmp(const std::string& name, uint8_t r, uint8_t g, uint8_t b) {
    writeBmp(name, 2, 2, [&](int, int) { return uint32_t(b) << 16 | uint32_t(g) << 8 | r; });
}

// A 24- or 32-bit uncompressed bitmap read back, rows top-down.
struct BmpImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

inline bool readBmp(const std::string& name, BmpImage& img) {
    std::ifstream in(name, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
    auto u32 = [&](size_t o) { return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24; };
    const uint32_t offset = u32(10);
    const int w = int(u32(18));
    const int hRaw = int(u32(22));
    const int bpp = b[28] | b[29] << 8;
    if (w <= 0 || hRaw == 0 || (bpp != 24 && bpp != 32)) return false;
    const bool topDown = hRaw < 0;
    const int h = topDown ? -hRaw : hRaw;
    const size_t px = size_t(bpp / 8), rowBytes = (size_t(w) * px + 3) / 4 * 4;
    if (offset + rowBytes * size_t(h) > b.size()) return false;
    img.width = w;
    img.height = h;
    img.pixels.assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const size_t row = offset + rowBytes * size_t(topDown ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &b[row + size_t(x) * px];
            img.pixels[size_t(y) * size_t(w) + size_t(x)] = uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
        }
    }
    return true;
}

}  // namespace tv::test

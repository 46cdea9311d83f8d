#pragma once
// Small 24-bit Windows bitmaps for tests: written from a colour function,
// and read back (the engine writes its rendered pictures as BMP).
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace tvtest {

// Colours as 0x00BBGGRR, the hosts' convention.
inline std::vector<uint8_t> bmpBytes(int width, int height, const std::function<uint32_t(int x, int y)>& colourAt) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> out = {'B', 'M'};
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    put32(uint32_t(54 + rowBytes * height));
    put32(0);
    put32(54);
    put32(40);
    put32(uint32_t(width));
    put32(uint32_t(height));
    put16(1);
    put16(24);
    for (int i = 0; i < 6; ++i) put32(0);
    for (int row = height - 1; row >= 0; --row) {  // bottom-up
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colourAt(x, row);
            out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }
        for (int p = width * 3; p < rowBytes; ++p) out.push_back(0);
    }
    return out;
}

inline void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void writeBmp(const std::string& name, int width, int height,
                     const std::function<uint32_t(int x, int y)>& colourAt) {
    writeFile(name, bmpBytes(width, height, colourAt));
}

// A 24- or 32-bit uncompressed bitmap read back as 0x00BBGGRR, rows top-down.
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

}  // namespace tvtest

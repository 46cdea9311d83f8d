#pragma once
// Writes small 24-bit bitmaps for texture fixtures: a solid colour, or any
// picture given pixel by pixel (rows top-down).
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace tv::test {

struct Rgb8 {
    uint8_t r, g, b;
};

inline void writeBmp(const std::string& name, int w, int h, const std::function<Rgb8(int x, int y)>& pixel) {
    const int rowBytes = (w * 3 + 3) & ~3;
    std::vector<uint8_t> out = {'B', 'M'};
    auto put16 = [&](uint32_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    put32(uint32_t(54 + rowBytes * h));
    put32(0);
    put32(54);
    put32(40);
    put32(uint32_t(w));
    put32(uint32_t(h));  // bottom-up
    put16(1);
    put16(24);
    for (int i = 0; i < 6; ++i) put32(0);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const Rgb8 c = pixel(x, y);
            out.insert(out.end(), {c.b, c.g, c.r});
        }
        for (int p = w * 3; p < rowBytes; ++p) out.push_back(0);
    }
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

inline void writeSolidBmp(const std::string& name, uint8_t r, uint8_t g, uint8_t b) {
    writeBmp(name, 2, 2, [&](int, int) { return Rgb8{r, g, b}; });
}

}  // namespace tv::test

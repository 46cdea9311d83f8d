#pragma once
// Small BMP files for tests: 8-bit grey (with its 256-grey palette) or
// 24-bit pictures from a function of the pixel, raw headers for bad-input
// cases, and texture fixtures written straight to a file.
#include <cstdint>
#include <fstream>
#include <functional>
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

// A 24-bit BMP: rgb(x, y) as 0x00RRGGBB, row 0 at the top.
inline std::vector<uint8_t> colourBmp(int width, int height, const std::function<uint32_t(int, int)>& rgb) {
    const uint32_t stride = (uint32_t(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> out = bmpHeaders(width, height, 24, 0, stride * uint32_t(height));
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = rgb(x, row);
            out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        }
        for (uint32_t p = uint32_t(width) * 3; p < stride; ++p) out.push_back(0);
    }
    return out;
}

inline void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct Rgb8 {
    uint8_t r, g, b;
};

// A 24-bit texture fixture: pixel(x, y), row 0 at the top.
inline void writeBmp(const std::string& name, int w, int h, const std::function<Rgb8(int x, int y)>& pixel) {
    writeFile(name, colourBmp(w, h, [&](int x, int y) {
                  const Rgb8 c = pixel(x, y);
                  return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
              }));
}

inline void writeSolidBmp(const std::string& name, uint8_t r, uint8_t g, uint8_t b) {
    writeBmp(name, 2, 2, [&](int, int) { return Rgb8{r, g, b}; });
}

}  // namespace tv::test

#include "platform/shadows/layer_blend.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace tv {

namespace {
// a x b / 255, rounded: how an 8-bit blend scales a channel.
inline int scale255(int a, int b) {
    const int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// A colour channel as the blend takes it: scaled in single precision and
// rounded to the nearest, ties to even.
int unorm(float c) { return !(c > 0.0f) ? 0 : c >= 1.0f ? 255 : static_cast<int>(std::nearbyint(c * 255.0f)); }
}  // namespace

TLayerBlend::TLayerBlend(float red, float green, float blue) {
    const int cr = unorm(red), cg = unorm(green), cb = unorm(blue);
    for (int a = 0; a < 256; ++a)
        colourShare_[a] = uint32_t(scale255(cr, a)) | uint32_t(scale255(cg, a)) << 8 |
                          uint32_t(scale255(cb, a)) << 16 | uint32_t(scale255(a, a)) << 24;
}

void TLayerBlend::row(const uint8_t* v, uint32_t* p, int first, int end) const {
    static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");
    for (int i = first; i < end; ++i) {
        // Unshadowed stretches eight values at a time.
        uint64_t eight;
        while (i + 8 <= end && (std::memcpy(&eight, v + i, 8), eight == 0)) i += 8;
        if (i >= end) break;
        const uint32_t a = v[i];
        if (a == 0) continue;
        // The frame's share of two bytes at a time, each x (255 - a) / 255
        // rounded as scale255 does: no lane overflows its 16 bits.
        const uint32_t k = 255 - a, d = p[i];
        uint32_t even = (d & 0x00FF00FFu) * k + 0x00800080u;
        even = ((even + ((even >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        uint32_t odd = ((d >> 8) & 0x00FF00FFu) * k + 0x00800080u;
        odd = (odd + ((odd >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
        p[i] = colourShare_[a] + even + odd;
    }
}

}  // namespace tv

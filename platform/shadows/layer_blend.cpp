#include "platform/shadows/layer_blend.h"

#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    int i = first;
#if defined(__SSE2__)
    // Four pixels at a time, each channel a 16-bit lane: the same arithmetic
    // as the words below (a value of 0 scales by 255 / 255 and adds nothing).
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128), full = _mm_set1_epi16(255);
    auto scale = [&](__m128i c, __m128i k) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(c, k), half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    for (; i + 4 <= end; i += 4) {
        uint32_t four;
        std::memcpy(&four, v + i, 4);
        if (four == 0) continue;
        // Each value's 255 - a over its pixel's four channels.
        const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero);
        const __m128i pairs = _mm_unpacklo_epi16(a, a);
        const __m128i k01 = _mm_sub_epi16(full, _mm_unpacklo_epi32(pairs, pairs));
        const __m128i k23 = _mm_sub_epi16(full, _mm_unpackhi_epi32(pairs, pairs));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i frame = _mm_packus_epi16(scale(_mm_unpacklo_epi8(d, zero), k01), scale(_mm_unpackhi_epi8(d, zero), k23));
        const __m128i share = _mm_set_epi32(static_cast<int>(colourShare_[v[i + 3]]), static_cast<int>(colourShare_[v[i + 2]]),
                                            static_cast<int>(colourShare_[v[i + 1]]), static_cast<int>(colourShare_[v[i]]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_add_epi32(frame, share));
    }
#endif
    for (; i < end; ++i) {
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

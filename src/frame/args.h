#pragma once
// How a host's reals and strings become the engine's values.
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/core/color.h"

namespace tv::frame {

// Truncated toward zero to 64 bits, then the low 32 bits as a signed value.
// NaN and reals whose truncation lies outside the 64-bit range give 0.
inline int32_t toInt(double x) {
    // -2^63 is in range; 2^63 is not. NaN fails both comparisons.
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(x))));
}

inline float toSingle(double x) { return static_cast<float>(x); }

// Only the lowest 8 bits of the integer count.
inline bool toFlag(double x) { return (toInt(x) & 0xFF) != 0; }

// 0x00BBGGRR; a negative value names a system colour by its low byte.
TColorVector toColour(double x);

// An Alpha stored into the colour set just before it.
inline void applyAlpha(TColorVector& c, double alpha) { c.w = toSingle(alpha); }

// Copied before use; a null pointer is an empty string.
inline std::string textIn(const char* s) { return s ? std::string(s) : std::string(); }

// A pointer into an engine-owned string, never null.
inline const char* textOut(const std::string* s) { return s ? s->c_str() : ""; }

// Mode tables. Real-matched: exact equality, so 1.5 matches nothing.
// Truncation-matched: the Integer argument, so 1.7 matches 1 and -0.5 matches 0.
template <class E>
struct ModeRow {
    int code;
    E value;
};

template <class E, size_t N>
bool matchReal(double code, const ModeRow<E> (&table)[N], E& out) {
    for (const auto& row : table)
        if (code == static_cast<double>(row.code)) {
            out = row.value;
            return true;
        }
    return false;
}

template <class E, size_t N>
bool matchTruncated(double code, const ModeRow<E> (&table)[N], E& out) {
    int32_t c = toInt(code);
    for (const auto& row : table)
        if (c == row.code) {
            out = row.value;
            return true;
        }
    return false;
}

// One component of a computed vector: 0 X, 1 Y, 2 Z, 3 W. An index outside
// the vector gives 0.
template <class V>
double component(const V& v, double index, int size) {
    int32_t i = toInt(index);
    if (i < 0 || i >= size) return 0.0;
    return static_cast<double>(v[i]);
}

}  // namespace tv::frame

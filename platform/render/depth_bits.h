#pragma once
// Depths as OpenGL gives them in 32-bit fixed point: 0 .. 2^32 - 1 for
// 0 (near) .. 1 (far).
#include <cstdint>

namespace tv {

// The float a depth read as floats gives for the same value.
inline float depthBitsToFloat(uint32_t v) { return static_cast<float>(v * (1.0 / 4294967295.0)); }

}  // namespace tv

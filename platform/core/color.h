#pragma once
// Colours as four single-precision intensities.
#include <cstdint>

#include "platform/core/vector_math.h"

namespace tv {

using TColorVector = TVector;  // red, green, blue, alpha

// 0x00BBGGRR as intensities c/255, alpha 1.
inline TColorVector colorFromRGB(uint32_t bgr) {
    return {static_cast<float>(bgr & 0xFF) / 255.0f, static_cast<float>((bgr >> 8) & 0xFF) / 255.0f,
            static_cast<float>((bgr >> 16) & 0xFF) / 255.0f, 1.0f};
}

}  // namespace tv

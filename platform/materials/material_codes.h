#pragma once
// How the host's numbers select material settings. Each returns false (and
// leaves `out` alone) for a value that selects nothing, so a caller changes
// nothing then.
#include <cstdint>

#include "platform/materials/material.h"

namespace tv {

// 0 opaque, 1 transparency, 2 additive, 3 alpha test 50%, 4 alpha test 100%,
// 5 modulate; compared exactly, so 2.5 selects nothing.
inline bool blendingModeFromCode(double code, TBlendingMode& out) {
    static constexpr TBlendingMode kModes[] = {TBlendingMode::bmOpaque,       TBlendingMode::bmTransparency,
                                               TBlendingMode::bmAdditive,     TBlendingMode::bmAlphaTest50,
                                               TBlendingMode::bmAlphaTest100, TBlendingMode::bmModulate};
    for (int i = 0; i < 6; ++i)
        if (code == static_cast<double>(i)) {
            out = kModes[i];
            return true;
        }
    return false;
}

// Both values exactly 0 or 1: the whole option set they describe.
inline bool materialOptionsFromValues(double ignoreFog, double noLighting, TMaterialOptions& out) {
    auto isBit = [](double v) { return v == 0.0 || v == 1.0; };
    if (!isBit(ignoreFog) || !isBit(noLighting)) return false;
    TMaterialOptions options;
    if (ignoreFog == 1.0) options.include(TMaterialOption::moIgnoreFog);
    if (noLighting == 1.0) options.include(TMaterialOption::moNoLighting);
    out = options;
    return true;
}

// Only the lowest 8 bits of the integer are kept.
inline uint8_t shininessFromInt(int32_t value) { return static_cast<uint8_t>(value & 0xFF); }

}  // namespace tv

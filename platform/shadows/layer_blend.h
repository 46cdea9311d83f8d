#pragma once
// The shadow layer blended into frame pixels on the processor, with the
// arithmetic of the 8-bit blend that drawing the layer would make: for the
// layer value v, each channel c := colour x v + c x (1 - v) and
// alpha := v x v + alpha x (1 - v), rounded as the blend rounds.
#include <cstdint>

namespace tv {

class TLayerBlend {
public:
    // The shadow colour's channels, 0 .. 1 (alpha is in the layer's values).
    TLayerBlend(float red, float green, float blue);

    // Blends values v[first .. end) into the little-endian RGBA words
    // p[first .. end); a value of 0 leaves its pixel as it is.
    void row(const uint8_t* v, uint32_t* p, int first, int end) const;

private:
    // Per layer value, the colour's share of each byte of a pixel.
    uint32_t colourShare_[256];
};

}  // namespace tv

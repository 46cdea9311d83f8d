#pragma once
// The shadow layer on the processor: for each pixel of a viewer's frame, how
// strongly it lies in shadow (0..255) given the viewer's depths and the
// depths a caster saw of the same scene.
//
// A pixel is taken back to the world point it shows (the viewer's pixel
// centre at its depth) and projected into the caster's view; it is in shadow
// when it lies farther from the caster than what the caster saw there.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/core/vector_math.h"

namespace tv {

// A depth picture as read from OpenGL: bottom-up rows, 0 (near) .. 1 (far),
// as floats or, when `bits` is set instead, as the 32-bit fixed-point values
// the depth readers keep (each converted with depthBitsToFloat when used).
struct TDepthPicture {
    const float* depth = nullptr;
    int width = 0, height = 0;
    const uint32_t* bits = nullptr;
};

struct TShadowLayerSettings {
    int alpha = 255;  // a: the shadow colour's alpha x 255, rounded, 0..255
    float tolerance = 0.015f;
    bool soft = false, frustShadow = false, skyShadow = false, depthFade = false;
    // Test only every fourth pixel each way and fill the blocks whose
    // corners agree.
    bool optimise16in1 = true;
};

struct TShadowLayerJob {
    TDepthPicture viewer;
    TDepthPicture caster;
    // Viewer normalised device coordinates (x, y, z in -1..1, w = 1) to the
    // caster's clip coordinates.
    TMatrix viewerToCaster = TMatrix::identity();
    TShadowLayerSettings settings;
    // The layer: width x height values, top-down rows from the viewer's
    // top-left corner; `out` holds width * height bytes.
    int width = 0, height = 0;
    uint8_t* out = nullptr;
    // When set, 2 x height ints: for each layer row, the first column that is
    // not 0 and one past the last (width and width for a row of zeros),
    // found by the thread that made the row while it is at hand.
    int* rowSpans = nullptr;
    // The layer is made in parts of whole rows, from the top. When set,
    // called by the thread that made rows [y0, y1) and their spans as soon
    // as they are made; calls for different parts may run at once.
    std::function<void(int y0, int y1)> rowsMade;
    // When set, run once on the calling thread while the other threads make
    // the layer's parts, so that work only that thread can do overlaps with
    // theirs. makeOne() makes the next part no thread has taken, on the
    // calling thread, and returns false once every part has been taken; a
    // hook that waits for a part must make parts while there are any, since
    // there may be no other thread to make them.
    std::function<void(const std::function<bool()>& makeOne)> whileMaking;
    // When set, how many of the viewer picture's top rows are in so far
    // (the rest brought in by whileMaking, before it makes any part): a
    // part waits for the rows it reads, without sleeping.
    const std::atomic<int>* viewerRowsIn = nullptr;
    // Threads the work may spread over (this one included); 0: as many as
    // the process may use, for layers large enough to be worth it.
    int threads = 0;
};

// Fills the layer and returns how many pixels were tested one by one.
size_t computeShadowLayer(const TShadowLayerJob& job);

// The value of one layer pixel, tested on its own (column x, top-down row y).
int shadowValueAt(const TShadowLayerJob& job, int x, int y);

}  // namespace tv

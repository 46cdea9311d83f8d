#pragma once
// What the driver does with the triangles it is given when it rasterises on
// the processor (Mesa's llvmpipe and its kin): it sets up and bins them on
// the calling thread and has its own workers fill them only when the
// binned work is flushed. Drawing paths that hand work over in parts ask
// here. A GL context must be current at the first call.
#include <cstddef>

namespace tv {

// Whether the driver rasterises in software. Every engine context runs on
// the same driver, so the answer is taken once.
bool softwareRasteriser();

// How many workers the software rasteriser fills with: its own setting
// where the user gave one, else one per processor, as it starts them (at
// most 16). 0: it fills on the calling thread, so parts gain nothing.
size_t rasteriserWorkers();

}  // namespace tv

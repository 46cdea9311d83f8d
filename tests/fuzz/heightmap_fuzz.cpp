// Any bytes as a height-map bitmap, then tiles, heights and the
// level-of-detail hierarchy made from it: a bad bitmap must fail with the
// bitmap message, and a good one must give heights within the 16-bit
// range, never a crash, an out-of-bounds access or unbounded memory. The
// first eight bytes choose the tile size and the point asked for.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/core/error.h"
#include "platform/terrain/height_data.h"
#include "platform/terrain/terrain_lod.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    const int tileSize = 8 << (data[0] % 6);
    int16_t qx, qy;
    std::memcpy(&qx, data + 1, 2);
    std::memcpy(&qy, data + 3, 2);
    const bool wrap = data[5] & 1;
    tv::TGLBitmapHDS hds(nullptr);
    hds.SetInfiniteWrap(wrap);
    try {
        hds.LoadFromMemory(data + 8, size - 8, "fuzz.bmp");
    } catch (const tv::EngineError& e) {
        if (std::string(e.what()) != "Bitmap image is not valid") __builtin_trap();
        if (!hds.Picture().empty() || hds.Side() != 0) __builtin_trap();
        return 0;
    }
    const int side = hds.Side();
    if (side < hds.Picture().Width || (side & (side - 1)) != 0) __builtin_trap();
    const float h = hds.InterpolatedHeight(qx + (data[6] & 7) / 8.0, qy + (data[7] & 7) / 8.0, tileSize);
    if (!(std::fabs(h) <= 128 * 128)) __builtin_trap();
    tv::THeightDataPtr tile = hds.GetData(int64_t(qx) * tileSize, int64_t(qy) * tileSize, tileSize + 1);
    if (tile->Heights.size() != size_t(tileSize + 1) * size_t(tileSize + 1)) __builtin_trap();
    hds.Release(tile);
    // The hierarchy costs the map's area: only small maps are built here.
    const int lodSide = side > tileSize ? side : tileSize;
    if (lodSide <= 64) {
        tv::TTerrainLod lod = tv::buildTerrainLod(hds, lodSide);
        for (size_t i = 0; i < lod.error.size(); ++i)
            if (!(lod.error[i] >= 0 && lod.error[i] <= 255) || lod.low[i] > lod.high[i]) __builtin_trap();
    }
    hds.Invert();
    hds.MaxPoolSize = 0;
    hds.CleanUp();
    return 0;
}

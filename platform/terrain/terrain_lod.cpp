// Building the nested errors and height ranges of the level-of-detail hierarchy,
// finest samples first, each taking the largest of its children's.
#include "platform/terrain/terrain_lod.h"

#include <algorithm>
#include <cmath>

#include "platform/terrain/height_data.h"

namespace tv {

namespace {

struct Builder {
    TTerrainLod& lod;

    float z(int64_t x, int64_t y) const { return lod.height(x, y); }

    struct Nest {
        float e;
        uint8_t lo, hi;
    };
    Nest own(int64_t x, int64_t y, float e) const {
        const uint8_t g = lod.grey[lod.index(x, y)];
        return {e, g, g};
    }
    // Folds child (cx, cy) into its parent's nest.
    void take(int64_t cx, int64_t cy, Nest& n) const {
        const size_t c = lod.index(cx, cy);
        n.e = std::max(n.e, lod.error[c]);
        n.lo = std::min(n.lo, lod.low[c]);
        n.hi = std::max(n.hi, lod.high[c]);
    }
    void store(int64_t x, int64_t y, const Nest& n) {
        const size_t i = lod.index(x, y);
        lod.error[i] = n.e, lod.low[i] = n.lo, lod.high[i] = n.hi;
    }

    // Samples at level h whose hypotenuse is an axis edge: x / h even and
    // y / h odd (vertical edge), or the other way round.
    void edges(int64_t h) {
        const int64_t count = lod.side;
        for (int64_t y = 0; y < count; y += h)
            for (int64_t x = (((y / h) & 1) ? 0 : h); x < count; x += 2 * h) {
                const bool vertical = ((y / h) & 1) != 0;  // x / h even
                Nest n = own(x, y, vertical ? std::fabs(z(x, y) - 0.5f * (z(x, y - h) + z(x, y + h)))
                                            : std::fabs(z(x, y) - 0.5f * (z(x - h, y) + z(x + h, y))));
                if (h > 1) {
                    const int64_t g = h / 2;
                    take(x - g, y - g, n);
                    take(x + g, y - g, n);
                    take(x - g, y + g, n);
                    take(x + g, y + g, n);
                }
                store(x, y, n);
            }
    }

    // Samples at the centre of a square of side 2h.
    void centres(int64_t h) {
        const int64_t count = lod.side;
        for (int64_t y = h; y < count; y += 2 * h)
            for (int64_t x = h; x < count; x += 2 * h) {
                int a, b;
                centreDiagonal(x, y, h, a, b);
                Nest n = own(x, y, std::fabs(z(x, y) - 0.5f * (z(x + a * h, y + b * h) + z(x - a * h, y - b * h))));
                take(x - h, y, n);
                take(x + h, y, n);
                take(x, y - h, n);
                take(x, y + h, n);
                store(x, y, n);
            }
    }
};

}  // namespace

TTerrainLod buildTerrainLod(const THeightDataSource& source, int side) {
    TTerrainLod lod;
    lod.side = side;
    lod.mask = side - 1;
    const size_t n = size_t(side) * size_t(side);
    lod.error.assign(n, 0);
    lod.grey.resize(n);
    for (int64_t y = 0; y < side; ++y)
        for (int64_t x = 0; x < side; ++x) lod.grey[size_t(y) * size_t(side) + size_t(x)] = source.Sample(x, y);
    lod.low = lod.grey;
    lod.high = lod.grey;
    Builder b{lod};
    for (int64_t h = 1; h < side; h *= 2) {
        b.edges(h);
        b.centres(h);
    }
    return lod;
}

}  // namespace tv

// Building the nested errors and radii of the level-of-detail hierarchy,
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

    // Folds child (cx, cy) into parent (x, y).
    void take(int64_t x, int64_t y, int64_t cx, int64_t cy, float& e, float& r) const {
        const size_t c = lod.index(cx, cy);
        const float dx = float(cx - x), dy = float(cy - y), dz = z(cx, cy) - z(x, y);
        e = std::max(e, lod.error[c]);
        r = std::max(r, std::sqrt(dx * dx + dy * dy + dz * dz) + lod.radius[c]);
    }

    // Samples at level h whose hypotenuse is an axis edge: x / h even and
    // y / h odd (vertical edge), or the other way round.
    void edges(int64_t h) {
        const int64_t n = lod.side;
        for (int64_t y = 0; y < n; y += h)
            for (int64_t x = (((y / h) & 1) ? 0 : h); x < n; x += 2 * h) {
                const bool vertical = ((y / h) & 1) != 0;  // x / h even
                float e = vertical ? std::fabs(z(x, y) - 0.5f * (z(x, y - h) + z(x, y + h)))
                                   : std::fabs(z(x, y) - 0.5f * (z(x - h, y) + z(x + h, y)));
                float r = 0;
                if (h > 1) {
                    const int64_t g = h / 2;
                    take(x, y, x - g, y - g, e, r);
                    take(x, y, x + g, y - g, e, r);
                    take(x, y, x - g, y + g, e, r);
                    take(x, y, x + g, y + g, e, r);
                }
                const size_t i = lod.index(x, y);
                lod.error[i] = e, lod.radius[i] = r;
            }
    }

    // Samples at the centre of a square of side 2h.
    void centres(int64_t h) {
        const int64_t n = lod.side;
        for (int64_t y = h; y < n; y += 2 * h)
            for (int64_t x = h; x < n; x += 2 * h) {
                int a, b;
                centreDiagonal(x, y, h, a, b);
                float e = std::fabs(z(x, y) - 0.5f * (z(x + a * h, y + b * h) + z(x - a * h, y - b * h)));
                float r = 0;
                take(x, y, x - h, y, e, r);
                take(x, y, x + h, y, e, r);
                take(x, y, x, y - h, e, r);
                take(x, y, x, y + h, e, r);
                const size_t i = lod.index(x, y);
                lod.error[i] = e, lod.radius[i] = r;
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
    lod.radius.assign(n, 0);
    lod.grey.resize(n);
    for (int64_t y = 0; y < side; ++y)
        for (int64_t x = 0; x < side; ++x) lod.grey[size_t(y) * size_t(side) + size_t(x)] = source.Sample(x, y);
    Builder b{lod};
    for (int64_t h = 1; h < side; h *= 2) {
        b.edges(h);
        b.centres(h);
    }
    return lod;
}

}  // namespace tv

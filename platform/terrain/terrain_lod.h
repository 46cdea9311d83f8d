#pragma once
// The level-of-detail hierarchy behind the terrain's tesselation.
//
// The sample grid is refined by longest-edge bisection of right triangles
// (a 4-8 mesh): every sample that is not a tile corner is the midpoint of the
// hypotenuse of two triangles, whose apexes are its two parents. For each
// sample the hierarchy keeps its nested error (the largest height error, in
// local Z units, that leaving it or any of its descendants out makes) and the
// height range of it and its descendants, which with the square its
// descendants lie in (descendantReach) gives a box holding all of them. The
// error grows from child to parent and the box of a parent holds its
// children's, so any test of the form "error large against the distance from
// the camera to the box" that keeps a sample also keeps its parents: the kept
// samples always form a conforming mesh, and since the hierarchy is one for
// the whole map, neighbouring tiles agree on every sample of their shared
// edge whatever their detail. No crack can open.
//
// The grid is periodic with the hierarchy's side (the height map repeats
// there), so tiles of a wrapping map agree across the map's edges too.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tv {

class THeightDataSource;

struct TTerrainLod {
    int side = 0;  // a power of two
    int64_t mask = 0;
    std::vector<float> error;   // nested error, local Z units
    std::vector<uint8_t> low, high;  // nested height range, as greys
    std::vector<uint8_t> grey;       // the samples all this was built from

    size_t index(int64_t x, int64_t y) const { return size_t(y & mask) * size_t(side) + size_t(x & mask); }
    float height(int64_t x, int64_t y) const { return float(grey[index(x, y)]) - 128.0f; }
};

// The largest hierarchy built: 4096 x 4096 samples (112 MB). Terrains
// on larger height maps draw nothing.
inline constexpr int kMaxLodSide = 4096;

// Builds the hierarchy of `source`'s height map over `side` samples (a power
// of two that the map's side divides).
TTerrainLod buildTerrainLod(const THeightDataSource& source, int side);

// For a sample at the centre of a square of side 2h (both coordinates odd
// multiples of h): the direction (a, b), each +1 or -1, of its square's
// diagonal that it bisects, pointing away from the centre of the square
// twice as large that holds it.
inline void centreDiagonal(int64_t x, int64_t y, int64_t h, int& a, int& b) {
    const int64_t big = 4 * h;
    const int64_t cx = (x & ~(big - 1)) + 2 * h, cy = (y & ~(big - 1)) + 2 * h;
    a = x > cx ? 1 : -1;
    b = y > cy ? 1 : -1;
}

// Half the side of the square, centred on sample (x, y), that holds every
// sample descending from it: a sample at the centre of a square of side 2h
// has descendants up to 3h away along each axis, one halving an edge of
// length 2h up to 2h away.
inline int64_t descendantReach(int64_t x, int64_t y, int64_t mask) {
    const uint64_t bits = uint64_t((x | y) & mask) | uint64_t(mask + 1);
    const int k = __builtin_ctzll(bits);
    const int64_t h = int64_t(1) << k;
    return ((x >> k) & (y >> k) & 1) ? 3 * h : 2 * h;
}

}  // namespace tv

#pragma once
// Measuring a terrain frame's screen-space error, shared by both sides of
// bench/terrain_bench.cpp (kept free of the engine's headers, which need a
// newer C++ than the peer's).
#include <functional>
#include <vector>

namespace bench {

// A camera in the terrain's frame (X, Y along the map, Z up): its place and
// the point it looks at.
struct TerrainCamera {
    double x, y, z, tx, ty, tz;
};

// The largest distance, in pixels, between where a grid sample truly is and
// where the drawn surface puts it: for every grid point (u, v) covered by a
// drawn triangle (u, v, h triples, three to a triangle), the drawn height
// there against trueHeight(u, v), both projected by `project` (false when a
// point has no place on the screen).
double maxScreenError(const std::vector<float>& triangles, const std::function<double(int, int)>& trueHeight,
                      const std::function<bool(double, double, double, double&, double&)>& project);

struct LodFrame {
    int triangles = 0;
    double maxErrorPixels = 0;
};

// Our terrain's frame at `precision` on the BMP, seen by `cam` in a
// width x height viewer with the given depth of view: its triangles and
// error (the platform replaying what the exports draw).
LodFrame torvaneFrame(const char* bmp, int side, int precision, const TerrainCamera& cam, int width, int height,
                      double viewDepth);

}  // namespace bench

// A 32-bit Windows host, run under Wine: a terrain from a BMP the host
// writes, drawn into a viewer in its own window, with its height query, its
// triangle count, level of detail, no crack seen from above, and the
// failures a host can provoke.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../support/bmp_file.h"
#include "host_support.h"

namespace {

using host::call;
using host::check;
using host::R1;
using host::R2;
using host::R3;
using host::R4;
using host::R5;
using host::RText;

// An 8-bit grey bitmap of side x side pixels: hills plus a plateau of grey
// 200 in the middle quarter.
std::vector<uint8_t> heightBmp(int side) {
    return tv::test::greyBmp(side, side, [side](int x, int row) {
        const bool plateau = x >= side * 3 / 8 && x < side * 5 / 8 && row >= side * 3 / 8 && row < side * 5 / 8;
        const double hill = 128 + 50 * std::sin(x * 0.1) * std::cos(row * 0.08) + (x * 7 + row * 13) % 9;
        return plateau ? uint8_t(200) : uint8_t(hill);
    });
}

bool writeFile(const char* name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(name, "wb");
    const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f) std::fclose(f);
    return ok;
}

}  // namespace

int main() {
    if (!host::loadEngine()) return 1;
    call<host::R0>("EngineCreate")();

    const int w = 160, h = 120;
    const double blue = 16711680;
    HWND window = host::hostWindow(320, 240);
    const double viewer = call<R5>("ViewerCreate")(0, 0, w, h, host::windowHandle(window));
    check(viewer != 0, "ViewerCreate inside the host window");
    const double camera = call<R1>("CameraCreate")(0);
    call<R2>("CameraSetViewDepth")(camera, 5000);
    call<R2>("ViewerSetCamera")(viewer, camera);
    call<R2>("ViewerSetBackgroundColor")(viewer, blue);
    call<R2>("ViewerSetLighting")(viewer, 0);
    auto render = call<R1>("ViewerRender");
    auto pixel = call<R3>("ViewerGetPixelColor");
    auto setPosition = call<R4>("ObjectSetPosition");
    auto triangles = call<R1>("TerrainGetLastTriCount");
    auto heightAt = call<R2>("TerrainGetHeightAtObjectPosition");

    check(writeFile("terrain_host.bmp", heightBmp(128)), "writing terrain_host.bmp");
    const double hds = call<RText>("BmpHDSCreate")("terrain_host.bmp");
    check(hds != 0, "BmpHDSCreate");
    const double terrain = call<R1>("TerrainCreate")(0);
    check(call<R2>("TerrainSetHeightData")(terrain, hds) == 1, "TerrainSetHeightData");
    check(triangles(terrain) == 0, "no triangles before the first frame");

    // The height query: on the plateau, grey 200 stands at 72, halved by a
    // Z scale of 0.5; inverted before drawing, -73.
    const double probe = call<R1>("DummycubeCreate")(0);
    setPosition(probe, 64, 64, 0);
    check(heightAt(terrain, probe) == 72, "height 72 on the plateau");
    setPosition(probe, 64 + 128, 64 - 128 * 3, 0);
    check(heightAt(terrain, probe) == 72, "the same height one map further on, the map wrapping");
    call<R4>("ObjectSetScale")(terrain, 1, 1, 0.5);
    check(heightAt(terrain, probe) == 36, "36 at Z scale 0.5");
    call<R4>("ObjectSetScale")(terrain, 1, 1, 1);
    call<R1>("BmpHDSInvert")(hds);
    check(heightAt(terrain, probe) == -73, "-73 after inversion");
    call<R1>("BmpHDSInvert")(hds);

    // Drawn from above: the terrain fills the frame at every precision, and
    // the plateau is where the map puts it.
    setPosition(camera, 64, 64, 300);
    bool filled = true;
    double fine = 0, coarse = 0;
    for (double precision : {1.0, 100.0, 100000.0}) {
        call<R2>("TerrainSetCLodPrecision")(terrain, precision);
        check(render(viewer) == 1, "ViewerRender at precision " + std::to_string(int(precision)));
        int background = 0;
        for (int y = 1; y <= h; ++y)
            for (int x = 0; x < w; ++x) background += pixel(viewer, x, y) == blue;
        filled = filled && background == 0;
        if (precision == 1) fine = triangles(terrain);
        if (precision == 100000) coarse = triangles(terrain);
    }
    check(filled, "no background seen through the terrain from above at any precision");
    check(fine > coarse && coarse > 0, "fewer triangles at a coarser precision (" + std::to_string(int(fine)) + " > " +
                                            std::to_string(int(coarse)) + ")");
    auto toScreen = call<R5>("ViewerWorldToScreen");
    auto depth = call<R3>("ViewerGetPixelDepth");
    const double px = toScreen(viewer, 64, 64, 72, 0), py = toScreen(viewer, 64, 64, 72, 1);
    const double pz = toScreen(viewer, 64, 64, 72, 2);
    check(std::fabs(depth(viewer, int(px), h - int(py)) - pz) < 2e-4, "the plateau's top is at height 72 in the frame");

    // Full resolution everywhere: every sample of the map's 128 x 128 squares.
    call<R2>("BmpHDSSetInfiniteWarp")(hds, 0);
    call<R2>("TerrainSetQualityDistance")(terrain, 1e6);
    setPosition(camera, 64, 64, 400);
    render(viewer);
    check(triangles(terrain) == 2 * 128 * 128, "full resolution: " + std::to_string(int(triangles(terrain))) + " triangles");
    call<R2>("TerrainSetQualityDistance")(terrain, 0);
    call<R2>("TerrainSetMaxCLodTriangles")(terrain, 0);
    render(viewer);
    check(triangles(terrain) == 0, "no level-of-detail triangles with a budget of 0");
    call<R2>("TerrainSetMaxCLodTriangles")(terrain, 65536);

    // Failures a host can provoke.
    // (Each call is made before its message reads the error it left.)
    double result = call<RText>("BmpHDSCreate")("no_such_map.bmp");
    std::string error = host::lastError();
    check(result == 0 && error.find("Cannot open file") != std::string::npos, "a missing file: " + error);
    check(writeFile("terrain_host_bad.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p'}), "writing a bad bitmap");
    result = call<RText>("BmpHDSCreate")("terrain_host_bad.bmp");
    error = host::lastError();
    check(result == 0 && error == "Bitmap image is not valid", "not a bitmap: " + error);
    result = call<R2>("TerrainSetTileSize")(camera, 16);
    error = host::lastError();
    check(result == 0 && error.find("terrain") != std::string::npos, "a camera is not a terrain: " + error);
    check(call<R2>("TerrainSetTileSize")(terrain, 1073741824.0) == 1 && render(viewer) == 1 && triangles(terrain) > 0,
          "a tile size of 2^30 still draws");
    call<R2>("TerrainSetHeightData")(terrain, 0);
    render(viewer);
    check(triangles(terrain) == 0 && heightAt(terrain, probe) == 0, "no source: nothing drawn, height 0");

    call<host::R0>("EngineDestroy")();
    DeleteFileA("terrain_host.bmp");
    DeleteFileA("terrain_host_bad.bmp");
    return host::finish();
}

// Terrain frames: torvane's terrain and Irrlicht's terrain scene node (the
// peer) on the same generated height maps, seen by the same camera above
// one edge looking across, at 640 x 480, side by side in one run, the two
// taking turns each round (each in a process and window of its own). For
// each: the median frame time, the triangles drawn, the largest
// screen-space error measured in that frame (every grid sample against
// where the drawn surface puts it, in pixels), and the median frame of a
// camera flying across the map (the level of detail redone every frame).
//   bench_terrain [frames] [rounds]
// Irrlicht before Xlib: Xlib's macros (None, Bool) break its headers.
#include <irrlicht/irrlicht.h>
#include <GL/gl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/terrain_error.h"
#include "tests/support/bmp_file.h"
#include "tests/support/host_window.h"
#include "torvane.h"

namespace {

using bench::Clock;
constexpr int kWidth = 640, kHeight = 480, kWarmup = 5;
constexpr double kPi = 3.14159265358979323846;

// A landscape that repeats with the map's side n, so that our n x n map
// (whose samples wrap) and the peer's (n + 1) x (n + 1) map (whose last
// row and column repeat the first) are one surface: octaves of waves with
// whole periods across the map.
uint8_t height(int x, int y, int n) {
    double v = 128;
    double amp = 48;
    for (int k = 1; k <= 7; ++k) {
        const double f = 2 * kPi * double(1 << (k - 1)) / n;
        v += amp * std::sin(f * x * (k % 2 ? 1 : 2) + 1.3 * k) * std::cos(f * y + 0.7 * k);
        amp *= 0.5;
    }
    return uint8_t(std::clamp(v, 0.0, 255.0));
}

// An 8-bit grey BMP of w x w pixels; `mirror` writes column c with the
// sample of column w - 1 - c (the peer reads its map mirrored along X).
void writeMap(const std::string& path, int w, int n, bool mirror) {
    tv::test::writeFile(path, tv::test::greyBmp(w, w, [&](int c, int row) { return height(mirror ? w - 1 - c : c, row, n); }));
}

// Above the middle of the near edge, looking across.
bench::TerrainCamera edgeCamera(int n) { return {n / 2.0, -0.03 * n, 90, n / 2.0, 0.5 * n, -40}; }
// The flight: from the near edge to the far one, looking ahead and down.
bench::TerrainCamera flyCamera(int n, int frame, int frames) {
    const double y = -0.03 * n + 0.9 * n * frame / std::max(frames - 1, 1);
    return {n / 2.0 + 0.1 * n * std::sin(frame * 0.05), y, 90, n / 2.0, y + 0.35 * n, -40};
}
double viewDepth(int n) { return 2.0 * n; }

using bench::median;
using bench::msSince;

struct Result {
    double staticMs = -1, flyMs = -1, triangles = 0, flyTriangles = 0, errorPixels = -1;
};

struct Job {
    std::string ourMap, peerMap;
    int n;
    int precision;  // ours only
    int frames;
};

Result torvaneSide(const Job& job) {
    Result r;
    tv::test::HostWindow host(kWidth, kHeight);
    if (!host.ok()) return r;
    EngineCreate();
    const double viewer = ViewerCreate(0, 0, kWidth, kHeight, host.handle());
    const double camera = CameraCreate(0);
    CameraSetViewDepth(camera, viewDepth(job.n));
    ViewerSetCamera(viewer, camera);
    ViewerSetLighting(viewer, 0);
    ViewerSetBackgroundColor(viewer, 16711680);
    const double target = DummycubeCreate(0);
    CameraSetTargetObject(camera, target);
    const double hds = BmpHDSCreate(job.ourMap.c_str());
    BmpHDSSetInfiniteWarp(hds, 0);
    const double terrain = TerrainCreate(0);
    TerrainSetHeightData(terrain, hds);
    TerrainSetCLodPrecision(terrain, job.precision);
    auto place = [&](const bench::TerrainCamera& c) {
        ObjectSetPosition(camera, c.x, c.y, c.z);
        ObjectSetPosition(target, c.tx, c.ty, c.tz);
    };
    auto frame = [&] {
        ViewerRender(viewer);
        volatile double px = ViewerGetPixelColor(viewer, kWidth / 2, kHeight / 2);
        (void)px;
    };
    place(edgeCamera(job.n));
    frame();
    if (ViewerGetPixelDepth(viewer, kWidth / 2, kHeight / 2) == 0) return r;
    std::vector<double> ms;
    for (int f = 0; f < kWarmup + job.frames; ++f) {
        auto t0 = Clock::now();
        frame();
        if (f >= kWarmup) ms.push_back(msSince(t0));
    }
    r.staticMs = median(ms);
    r.triangles = TerrainGetLastTriCount(terrain);
    ms.clear();
    double sum = 0;
    for (int f = 0; f < job.frames; ++f) {
        place(flyCamera(job.n, f, job.frames));
        auto t0 = Clock::now();
        frame();
        ms.push_back(msSince(t0));
        sum += TerrainGetLastTriCount(terrain);
    }
    r.flyMs = median(ms);
    r.flyTriangles = sum / job.frames;
    EngineDestroy();
    return r;
}

// The error of our edge frame, measured on the platform's replay of it.
Result torvaneErrorSide(const Job& job) {
    Result r;
    const bench::LodFrame f =
        bench::torvaneFrame(job.ourMap.c_str(), job.n, job.precision, edgeCamera(job.n), kWidth, kHeight, viewDepth(job.n));
    r.triangles = f.triangles;
    r.errorPixels = f.maxErrorPixels;
    return r;
}

Result peerSide(const Job& job) {
    using namespace irr;
    Result r;
    IrrlichtDevice* device = createDevice(video::EDT_OPENGL, core::dimension2d<u32>(kWidth, kHeight), 32, false,
                                          false, /*vsync*/ false, nullptr);
    if (!device) return r;
    video::IVideoDriver* driver = device->getVideoDriver();
    scene::ISceneManager* smgr = device->getSceneManager();
    scene::ITerrainSceneNode* terrain = smgr->addTerrainSceneNode(job.peerMap.c_str());
    if (!terrain) {
        device->drop();
        return r;
    }
    terrain->setMaterialFlag(video::EMF_LIGHTING, false);
    // Ours (x, y, z) is the peer's (x, z + 128, y): its Y is up and its
    // heights run 0..255.
    auto irrPoint = [](double x, double y, double z) { return core::vector3df(f32(x), f32(z + 128), f32(y)); };
    const bench::TerrainCamera c0 = edgeCamera(job.n);
    scene::ICameraSceneNode* cam = smgr->addCameraSceneNode(nullptr, irrPoint(c0.x, c0.y, c0.z), irrPoint(c0.tx, c0.ty, c0.tz));
    // The field of view and depth range of torvane's camera at this size.
    const double nearPlane = 50.0 * 2 * 96 / (25.4 * kWidth);
    cam->setFOV(f32(2 * std::atan((kHeight / (2.0 * kWidth)) / nearPlane)));
    cam->setNearValue(f32(nearPlane));
    cam->setFarValue(f32(nearPlane + viewDepth(job.n)));
    auto place = [&](const bench::TerrainCamera& c) {
        cam->setPosition(irrPoint(c.x, c.y, c.z));
        cam->setTarget(irrPoint(c.tx, c.ty, c.tz));
    };
    auto frame = [&] {
        driver->beginScene(true, true, video::SColor(255, 0, 0, 255));
        smgr->drawAll();
        driver->endScene();
        unsigned char px[4];
        glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    };
    for (int f = 0; f < 3; ++f) frame();  // the level of detail follows the camera a frame late
    std::vector<double> ms;
    for (int f = 0; f < kWarmup + job.frames && device->run(); ++f) {
        auto t0 = Clock::now();
        frame();
        if (f >= kWarmup) ms.push_back(msSince(t0));
    }
    r.staticMs = median(ms);
    r.triangles = terrain->getIndexCount() / 3.0;

    // The error of that frame: its render buffer against its own full mesh.
    {
        scene::IMeshBuffer* full = terrain->getMesh()->getMeshBuffer(0);
        const int side = job.n + 1;
        std::vector<double> truth(size_t(side) * size_t(side), 0);
        for (u32 i = 0; i < full->getVertexCount(); ++i) {
            const core::vector3df& p = full->getPosition(i);
            const int u = int(std::lround(p.X)), v = int(std::lround(p.Z));
            if (u >= 0 && u < side && v >= 0 && v < side) truth[size_t(v) * size_t(side) + size_t(u)] = p.Y;
        }
        scene::IMeshBuffer* drawn = terrain->getRenderBuffer();
        std::vector<float> tris;
        tris.reserve(drawn->getIndexCount() * 3);
        const bool wide = drawn->getIndexType() == video::EIT_32BIT;
        for (u32 i = 0; i < drawn->getIndexCount(); ++i) {
            const u32 k = wide ? reinterpret_cast<const u32*>(drawn->getIndices())[i] : drawn->getIndices()[i];
            const core::vector3df& p = drawn->getPosition(k);
            tris.insert(tris.end(), {p.X, p.Z, p.Y});
        }
        core::matrix4 vp = cam->getProjectionMatrix() * cam->getViewMatrix();
        auto project = [&](double u, double v, double h, double& sx, double& sy) {
            f32 t[4] = {f32(u), f32(h), f32(v), 1};
            vp.multiplyWith1x4Matrix(t);
            if (!(t[3] > 0)) return false;
            const double nx = t[0] / t[3], ny = t[1] / t[3];
            if (std::fabs(nx) > 1 || std::fabs(ny) > 1) return false;
            sx = (nx + 1) * 0.5 * kWidth, sy = (1 - ny) * 0.5 * kHeight;
            return true;
        };
        auto trueHeight = [&](int u, int v) {
            if (u < 0 || v < 0 || u >= side || v >= side) return 0.0;
            return truth[size_t(v) * size_t(side) + size_t(u)];
        };
        r.errorPixels = bench::maxScreenError(tris, trueHeight, project);
    }

    ms.clear();
    double sum = 0;
    for (int f = 0; f < job.frames && device->run(); ++f) {
        place(flyCamera(job.n, f, job.frames));
        auto t0 = Clock::now();
        frame();
        ms.push_back(msSince(t0));
        sum += terrain->getIndexCount() / 3.0;
    }
    r.flyMs = median(ms);
    r.flyTriangles = sum / job.frames;
    device->drop();
    return r;
}

// Runs one side in a child process: each has its own GL stack and window.
Result inChild(Result (*side)(const Job&), const Job& job) {
    return bench::inChild([&] { return side(job); }, Result{});
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string dir = "/tmp/torvane_terrain_bench_" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    std::printf("%d x %d, camera above one edge looking across; median frames over %d frames in each of %d rounds\n",
                kWidth, kHeight, frames, rounds);
    std::printf("%-6s %-16s %10s %10s %10s %10s %10s\n", "map", "contender", "frame ms", "triangles", "max err px",
                "fly ms", "fly tris");
    for (int n : {512, 1024}) {
        Job ours{dir + "/ours" + std::to_string(n) + ".bmp", dir + "/peer" + std::to_string(n + 1) + ".bmp", n, 100, frames};
        writeMap(ours.ourMap, n, n, false);
        writeMap(ours.peerMap, n + 1, n, true);
        const int precisions[] = {100, 300, 1000, 3000};
        constexpr int kPrecisions = 4;
        std::vector<std::vector<Result>> mine(kPrecisions);
        std::vector<Result> peer;
        for (int round = 0; round < rounds; ++round) {
            // The two take turns, each going first in every other round.
            if (round % 2 != 0) peer.push_back(inChild(peerSide, ours));
            for (int p = 0; p < kPrecisions; ++p) {
                Job j = ours;
                j.precision = precisions[p];
                mine[size_t(p)].push_back(inChild(torvaneSide, j));
            }
            if (round % 2 == 0) peer.push_back(inChild(peerSide, ours));
        }
        auto report = [&](const char* name, const std::vector<Result>& rs, double error) {
            std::vector<double> st, fl;
            Result last;
            for (const Result& r : rs)
                if (r.staticMs >= 0) st.push_back(r.staticMs), fl.push_back(r.flyMs), last = r;
            if (st.empty()) {
                std::printf("%-6d %-16s   (no display or no OpenGL)\n", n + (name[0] == 'I' ? 1 : 0), name);
                return 0.0;
            }
            std::printf("%-6d %-16s %10.2f %10.0f %10.2f %10.2f %10.0f\n", n + (name[0] == 'I' ? 1 : 0), name,
                        median(st), last.triangles, error, median(fl), last.flyTriangles);
            std::fflush(stdout);
            return median(st);
        };
        double peerError = -1;
        for (const Result& r : peer)
            if (r.errorPixels >= 0) peerError = r.errorPixels;
        const double peerMs = report("Irrlicht", peer, peerError);
        for (int p = 0; p < kPrecisions; ++p) {
            Job j = ours;
            j.precision = precisions[p];
            const Result e = inChild(torvaneErrorSide, j);
            const std::string name = "torvane p=" + std::to_string(precisions[p]);
            const double ms = report(name.c_str(), mine[size_t(p)], e.errorPixels);
            if (peerMs > 0 && ms > 0) std::printf("%-6s %-16s %10.2f  (frame time against Irrlicht's)\n", "", "ratio", ms / peerMs);
        }
    }
    return 0;
}

// The same scene drawn by torvane and by Irrlicht (the peer), each in a
// process and window of its own, under one display: median frame (or pick)
// times and their ratio, side by side in one run. Every frame reads one
// pixel back on both sides, so both finish their drawing inside the timed
// frame; the pick figures time the pick alone.
//   bench_render_peer [frames] [peer-first]
// With a non-zero second argument the peer runs first for every figure
// (scripts/bench.sh alternates the order from round to round).
// Irrlicht before Xlib: Xlib's macros (None, Bool) break its headers.
#include <irrlicht/irrlicht.h>
#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_support.h"
#include "bench/render_scene.h"
#include "tests/support/host_window.h"
#include "torvane.h"

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;
constexpr int kWarmup = 10;

enum class Work { Static, Turned, Pick };

struct Figure {
    int cubes;
    Work work;
    const char* name;
};

// The first row is the cost of a frame with next to nothing in it (clear,
// present, read back); the others are the figures the engine is held to.
const Figure kFigures[] = {
    {1, Work::Static, "1 cube (overhead)"},   {1000, Work::Static, "1000 cubes static"},
    {1000, Work::Turned, "1000 cubes turned"}, {10000, Work::Static, "10000 cubes static"},
    {10000, Work::Turned, "10000 cubes turned"}, {10000, Work::Pick, "10000 cubes pick"},
};

double torvaneMedianMs(const Figure& fig, int frames) {
    tv::test::HostWindow host(bench::kWidth, bench::kHeight);
    if (!host.ok()) return -1;
    EngineCreate();
    bench::TorvaneScene s(fig.cubes, host.handle());
    ViewerRender(s.viewer);
    if (ViewerGetPixelDepth(s.viewer, bench::kWidth / 2, bench::kHeight / 2) == 0) return -1;
    std::vector<double> ms;
    double picked = 0;
    for (int f = 0; f < kWarmup + frames; ++f) {
        auto t0 = Clock::now();
        if (fig.work == Work::Pick) {
            picked = ViewerGetPickedObject(s.viewer, bench::kWidth / 2, bench::kHeight / 2);
        } else {
            if (fig.work == Work::Turned) s.turnAll();
            ViewerRender(s.viewer);
            volatile double px = ViewerGetPixelColor(s.viewer, bench::kWidth / 2, bench::kHeight / 2);
            (void)px;
        }
        if (f >= kWarmup) ms.push_back(msSince(t0));
    }
    if (fig.work == Work::Pick && picked == 0) return -1;  // a pick that finds nothing measures nothing
    EngineDestroy();
    return median(ms);
}

double peerMedianMs(const Figure& fig, int frames) {
    using namespace irr;
    IrrlichtDevice* device = createDevice(video::EDT_OPENGL, core::dimension2d<u32>(bench::kWidth, bench::kHeight),
                                          32, false, false, /*vsync*/ false, nullptr);
    if (!device) return -1;
    video::IVideoDriver* driver = device->getVideoDriver();
    scene::ISceneManager* smgr = device->getSceneManager();
    smgr->setAmbientLight(video::SColorf(0.2f, 0.2f, 0.2f, 1));
    std::vector<scene::ISceneNode*> nodes;
    nodes.reserve(static_cast<size_t>(fig.cubes));
    for (int i = 0; i < fig.cubes; ++i) {
        bench::CubePlace p = bench::cubePlace(i);
        // Its z axis points away from the camera: the layers go to +z.
        scene::IMeshSceneNode* n = smgr->addCubeSceneNode(1.0f, nullptr, -1, core::vector3df(p.x, p.y, p.layer));
        video::SMaterial& m = n->getMaterial(0);
        m.Lighting = true;
        m.ColorMaterial = video::ECM_NONE;
        m.DiffuseColor = video::SColor(255, 204, 204, 204);
        m.AmbientColor = video::SColor(255, 51, 51, 51);
        m.SpecularColor = video::SColor(255, 0, 0, 0);
        m.EmissiveColor = video::SColor(255, 0, 0, 0);
        m.Shininess = 0;
        m.BackfaceCulling = false;  // as torvane draws
        nodes.push_back(n);
    }
    scene::ILightSceneNode* light = smgr->addLightSceneNode(nullptr, core::vector3df(0, 0, -bench::kDistance),
                                                            video::SColorf(1, 1, 1, 1), 1000);
    video::SLight& ld = light->getLightData();
    ld.AmbientColor = video::SColorf(0, 0, 0, 1);
    ld.SpecularColor = video::SColorf(0, 0, 0, 1);
    ld.Attenuation = core::vector3df(1, 0, 0);
    scene::ICameraSceneNode* cam = smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, -bench::kDistance),
                                                            core::vector3df(0, 0, 0));
    // The vertical field of view of torvane's default camera at this size.
    const double nearPlane = 50.0 * 2 * 96 / (25.4 * bench::kWidth);
    cam->setFOV(static_cast<f32>(2 * std::atan((bench::kHeight / (2.0 * bench::kWidth)) / nearPlane)));
    cam->setNearValue(static_cast<f32>(nearPlane));
    cam->setFarValue(static_cast<f32>(nearPlane + bench::kViewDepth));
    scene::ISceneCollisionManager* coll = smgr->getSceneCollisionManager();
    const core::vector3df turn(bench::kPitch, bench::kTurn, bench::kRoll);
    auto frame = [&] {
        driver->beginScene(true, true, video::SColor(255, 0, 0, 255));
        smgr->drawAll();
        driver->endScene();
        unsigned char px[4];
        glReadPixels(bench::kWidth / 2, bench::kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    };
    frame();  // the pick reads the camera the last frame set up
    std::vector<double> ms;
    scene::ISceneNode* picked = nullptr;
    for (int f = 0; f < kWarmup + frames && device->run(); ++f) {
        auto t0 = Clock::now();
        if (fig.work == Work::Pick) {
            picked = coll->getSceneNodeFromScreenCoordinatesBB(core::position2di(bench::kWidth / 2, bench::kHeight / 2));
        } else {
            if (fig.work == Work::Turned)
                for (scene::ISceneNode* n : nodes) n->setRotation(n->getRotation() + turn);
            frame();
        }
        if (f >= kWarmup) ms.push_back(msSince(t0));
    }
    device->drop();
    if (fig.work == Work::Pick && !picked) return -1;
    return median(ms);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const bool peerFirst = argc > 2 && std::atoi(argv[2]) != 0;
    std::printf("%d x %d, median of %d frames (picks) per figure\n", bench::kWidth, bench::kHeight, frames);
    std::printf("%-20s %12s %12s %8s\n", "figure", "torvane ms", "peer ms", "ratio");
    for (const Figure& fig : kFigures) {
        double ours = 0, peer = 0;
        // Each side in a process of its own: its own GL stack and window.
        auto peerSide = [&] { return bench::inChild([&] { return peerMedianMs(fig, frames); }, -1.0); };
        if (peerFirst) peer = peerSide();
        ours = bench::inChild([&] { return torvaneMedianMs(fig, frames); }, -1.0);
        if (!peerFirst) peer = peerSide();
        if (ours < 0 || peer < 0) {
            std::printf("%-20s   (no display, no OpenGL, or nothing picked: torvane %s, peer %s)\n", fig.name,
                        ours < 0 ? "failed" : "ok", peer < 0 ? "failed" : "ok");
            continue;
        }
        std::printf("%-20s %12.3f %12.3f %8.2f\n", fig.name, ours, peer, ours / peer);
        std::fflush(stdout);
    }
    return 0;
}

// Text and sprite frames, timed through the exports as a host calls them:
//   * 1,000 HUD texts of 32 characters, every one rewritten each frame;
//   * 10,000 camera-facing sprites of one textured material, against the
//     same scene drawn with Irrlicht's billboard scene nodes (the peer),
//     each side in a process and window of its own, the two taking turns
//     round by round;
//   * building a 20-character extruded text.
// Every frame reads one pixel back, so the drawing finishes inside the
// timed frame. Figures are medians.
//   bench_text [frames] [rounds] [hud|sprites|space]   (the last: that figure alone)
#ifdef TORVANE_BENCH_IRRLICHT
// Irrlicht before Xlib: Xlib's macros (None, Bool) break its headers.
#include <irrlicht/irrlicht.h>
#endif
#include <GL/gl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/render_scene.h"
#include "tests/support/bmp_file.h"
#include "tests/support/host_window.h"
#include "torvane.h"

namespace {

using bench::Clock;
constexpr int kWarmup = 5;
constexpr int kSprites = 10000;
constexpr int kTexts = 1000;

// -1 for no samples: a side that drew nothing.
double median(std::vector<double> v) { return v.empty() ? -1 : bench::median(std::move(v)); }
using bench::msSince;

std::string spritePicture() {
    const std::string name = "/tmp/torvane_bench_sprite_" + std::to_string(getpid()) + ".bmp";
    tv::test::writeBmp(name, 16, 16, [](int x, int y) -> uint32_t { return ((x / 4 + y / 4) % 2) ? 0x00C0FF : 0x2040A0; });
    return name;
}

// Sprites stand where the render benchmarks' cubes stand: layers of
// 10 x 10, one unit each, all inside the view.
double torvaneSprites(int frames) {
    tv::test::HostWindow host(bench::kWidth, bench::kHeight);
    if (!host.ok()) return -1;
    EngineCreate();
    double viewer = ViewerCreate(0, 0, bench::kWidth, bench::kHeight, host.handle());
    ViewerEnableVSync(viewer, 1);
    double camera = CameraCreate(0);
    ObjectSetPosition(camera, 0, 0, bench::kDistance);
    CameraSetViewDepth(camera, bench::kViewDepth);
    ViewerSetCamera(viewer, camera);
    ViewerSetLighting(viewer, 0);
    const std::string picture = spritePicture();
    MaterialLibraryActivate(MaterialLibraryCreate());
    MaterialCreate("sprite", picture.c_str());
    for (int i = 0; i < kSprites; ++i) {
        bench::CubePlace p = bench::cubePlace(i);
        double s = SpriteCreate("sprite", 1, 1, 0);
        ObjectSetPosition(s, p.x, p.y, -p.layer);
    }
    std::vector<double> ms;
    for (int f = 0; f < kWarmup + frames; ++f) {
        auto t0 = Clock::now();
        ViewerRender(viewer);
        volatile double px = ViewerGetPixelColor(viewer, bench::kWidth / 2, bench::kHeight / 2);
        (void)px;
        if (f >= kWarmup) ms.push_back(msSince(t0));
    }
    const bool drew = ViewerGetPixelDepth(viewer, bench::kWidth / 2, bench::kHeight / 2) < 1;
    EngineDestroy();
    std::remove(picture.c_str());
    return drew ? median(ms) : -1;
}

#ifdef TORVANE_BENCH_IRRLICHT
double peerSprites(int frames) {
    using namespace irr;
    IrrlichtDevice* device = createDevice(video::EDT_OPENGL, core::dimension2d<u32>(bench::kWidth, bench::kHeight),
                                          32, false, false, /*vsync*/ false, nullptr);
    if (!device) return -1;
    video::IVideoDriver* driver = device->getVideoDriver();
    scene::ISceneManager* smgr = device->getSceneManager();
    const std::string picture = spritePicture();
    video::ITexture* texture = driver->getTexture(picture.c_str());
    for (int i = 0; i < kSprites; ++i) {
        bench::CubePlace p = bench::cubePlace(i);
        // Its z axis points away from the camera: the layers go to +z.
        scene::IBillboardSceneNode* b =
            smgr->addBillboardSceneNode(nullptr, core::dimension2d<f32>(1, 1), core::vector3df(p.x, p.y, p.layer));
        b->setMaterialFlag(video::EMF_LIGHTING, false);
        b->setMaterialTexture(0, texture);
    }
    scene::ICameraSceneNode* cam = smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, -bench::kDistance),
                                                            core::vector3df(0, 0, 0));
    const double nearPlane = 50.0 * 2 * 96 / (25.4 * bench::kWidth);
    cam->setFOV(static_cast<f32>(2 * std::atan((bench::kHeight / (2.0 * bench::kWidth)) / nearPlane)));
    cam->setNearValue(static_cast<f32>(nearPlane));
    cam->setFarValue(static_cast<f32>(nearPlane + bench::kViewDepth));
    std::vector<double> ms;
    for (int f = 0; f < kWarmup + frames && device->run(); ++f) {
        auto t0 = Clock::now();
        driver->beginScene(true, true, video::SColor(255, 0, 0, 255));
        smgr->drawAll();
        driver->endScene();
        unsigned char px[4];
        glReadPixels(bench::kWidth / 2, bench::kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        if (f >= kWarmup) ms.push_back(msSince(t0));
    }
    device->drop();
    std::remove(picture.c_str());
    return median(ms);
}
#endif

double torvaneHudTexts(int frames) {
    tv::test::HostWindow host(bench::kWidth, bench::kHeight);
    if (!host.ok()) return -1;
    EngineCreate();
    double viewer = ViewerCreate(0, 0, bench::kWidth, bench::kHeight, host.handle());
    ViewerEnableVSync(viewer, 1);
    double camera = CameraCreate(0);
    ViewerSetCamera(viewer, camera);
    double font = WindowsBitmapfontCreate("Arial", -10, 32, 125);
    std::vector<double> texts;
    for (int i = 0; i < kTexts; ++i) {
        double t = HUDTextCreate(font, "", 0);
        ObjectSetPosition(t, (i % 4) * 160, (i / 4) % 40 * 12, 0);
        texts.push_back(t);
    }
    std::vector<double> ms;
    char line[40];
    for (int f = 0; f < kWarmup + frames; ++f) {
        auto t0 = Clock::now();
        for (int i = 0; i < kTexts; ++i) {
            std::snprintf(line, sizeof line, "Frame %06d text %04d: %06d", f, i, (f * 7919 + i) % 1000000);
            HUDTextSetText(texts[size_t(i)], line);
        }
        ViewerRender(viewer);
        volatile double px = ViewerGetPixelColor(viewer, bench::kWidth / 2, bench::kHeight / 2);
        (void)px;
        if (f >= kWarmup) ms.push_back(msSince(t0));
    }
    EngineDestroy();
    return median(ms);
}

// The build of the letters happens at the first frame after a change: the
// figure is a frame after a new 20-character text less a frame without one.
void torvaneSpaceText(int frames, double& withBuild, double& without) {
    withBuild = without = -1;
    tv::test::HostWindow host(320, 240);
    if (!host.ok()) return;
    EngineCreate();
    double viewer = ViewerCreate(0, 0, 320, 240, host.handle());
    double camera = CameraCreate(0);
    ObjectSetPosition(camera, 5, 0, 10);
    ViewerSetCamera(viewer, camera);
    double font = WindowsBitmapfontCreate("Arial", -20, 32, 125);
    double text = SpaceTextCreate(font, "", 0.5, 0);
    std::vector<double> a, b;
    char line[32];
    for (int f = 0; f < kWarmup + frames; ++f) {
        std::snprintf(line, sizeof line, "Extruded text %06d", f);  // 20 characters
        auto t0 = Clock::now();
        SpaceTextSetText(text, line);
        ViewerRender(viewer);
        volatile double px = ViewerGetPixelColor(viewer, 160, 120);
        const double built = msSince(t0);
        t0 = Clock::now();
        ViewerRender(viewer);
        px = ViewerGetPixelColor(viewer, 160, 120);
        (void)px;
        if (f >= kWarmup) a.push_back(built), b.push_back(msSince(t0));
    }
    EngineDestroy();
    withBuild = median(a);
    without = median(b);
}

// Runs one side in a child process: each has its own GL stack and window.
double inChild(double (*side)(int), int frames) {
    return bench::inChild([&] { return side(frames); }, -1.0);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string only = argc > 3 ? argv[3] : "";
    std::printf("%d x %d, medians of %d frames, %d rounds\n", bench::kWidth, bench::kHeight, frames, rounds);
    if (only == "hud") {
        std::printf("%-40s %10.3f ms\n", "1000 HUD texts x 32 chars, all rewritten", torvaneHudTexts(frames));
        return 0;
    }
    if (only == "sprites") {
        std::printf("%-40s %10.3f ms\n", "10000 sprites, one material (torvane)", torvaneSprites(frames));
        return 0;
    }

    std::vector<double> hud;
    for (int r = 0; r < rounds; ++r) hud.push_back(inChild(torvaneHudTexts, frames));
    std::printf("%-40s %10.3f ms\n", "1000 HUD texts x 32 chars, all rewritten", median(hud));

    std::vector<double> ours, peer;
    for (int r = 0; r < rounds; ++r) {
        // The two take turns, each going first in every other round.
        const bool oursFirst = r % 2 == 0;
        double a = -1, b = -1;
        if (oursFirst) a = inChild(torvaneSprites, frames);
#ifdef TORVANE_BENCH_IRRLICHT
        b = inChild(peerSprites, frames);
#endif
        if (!oursFirst) a = inChild(torvaneSprites, frames);
        ours.push_back(a);
        peer.push_back(b);
    }
    const double o = median(ours), p = median(peer);
    std::printf("%-40s %10.3f ms\n", "10000 sprites, one material (torvane)", o);
    if (p > 0)
        std::printf("%-40s %10.3f ms   ratio %.2f\n", "10000 billboards (Irrlicht)", p, o / p);
    else
        std::printf("%-40s %10s\n", "10000 billboards (Irrlicht)", "not built or failed");

    double withBuild = -1, without = -1;
    torvaneSpaceText(frames, withBuild, without);
    std::printf("%-40s %10.3f ms (frame %.3f with the build, %.3f without)\n", "build a 20-character extruded text",
                withBuild - without, withBuild, without);
    return 0;
}

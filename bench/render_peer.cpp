// The same scene drawn by torvane and by Irrlicht (the peer), each in a
// window of its own process, under one display: median frame times and their
// ratio. Every frame reads one pixel back on both sides, so both finish
// their drawing inside the timed frame.
//   bench_render_peer [cubes] [frames]
// Irrlicht before Xlib: Xlib's macros (None, Bool) break its headers.
#include <irrlicht/irrlicht.h>
#include <GL/gl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/render_scene.h"
#include "tests/support/host_window.h"
#include "torvane.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWarmup = 20;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double torvaneMedianMs(int cubes, int frames) {
    tv::test::HostWindow host(bench::kWidth, bench::kHeight);
    if (!host.ok()) return -1;
    EngineCreate();
    double viewer = ViewerCreate(0, 0, bench::kWidth, bench::kHeight, host.handle());
    double camera = CameraCreate(0);
    ObjectSetPosition(camera, 0, 0, bench::kDistance);
    ViewerSetCamera(viewer, camera);
    ViewerSetLighting(viewer, 0);
    for (int i = 0; i < cubes; ++i) {
        bench::CubePlace p = bench::cubePlace(i);
        ObjectSetPosition(CubeCreate(1, 1, 1, 0), p.x, p.y, -p.layer);
    }
    std::vector<double> ms;
    for (int f = 0; f < kWarmup + frames; ++f) {
        auto t0 = Clock::now();
        ViewerRender(viewer);
        volatile double px = ViewerGetPixelColor(viewer, bench::kWidth / 2, bench::kHeight / 2);
        (void)px;
        if (f >= kWarmup) ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    EngineDestroy();
    return median(ms);
}

double peerMedianMs(int cubes, int frames) {
    using namespace irr;
    IrrlichtDevice* device = createDevice(video::EDT_OPENGL, core::dimension2d<u32>(bench::kWidth, bench::kHeight),
                                          32, false, false, false, nullptr);
    if (!device) return -1;
    video::IVideoDriver* driver = device->getVideoDriver();
    scene::ISceneManager* smgr = device->getSceneManager();
    for (int i = 0; i < cubes; ++i) {
        bench::CubePlace p = bench::cubePlace(i);
        // Its z axis points away from the camera: the layers go to +z.
        scene::IMeshSceneNode* n = smgr->addCubeSceneNode(1.0f, nullptr, -1, core::vector3df(p.x, p.y, p.layer));
        n->setMaterialFlag(video::EMF_LIGHTING, false);
    }
    scene::ICameraSceneNode* cam = smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, -bench::kDistance),
                                                            core::vector3df(0, 0, 0));
    // The vertical field of view of torvane's default camera at this size.
    const double nearPlane = 50.0 * 2 * 96 / (25.4 * bench::kWidth);
    cam->setFOV(static_cast<f32>(2 * std::atan((bench::kHeight / (2.0 * bench::kWidth)) / nearPlane)));
    cam->setNearValue(static_cast<f32>(nearPlane));
    cam->setFarValue(static_cast<f32>(nearPlane + 100));
    std::vector<double> ms;
    for (int f = 0; f < kWarmup + frames && device->run(); ++f) {
        auto t0 = Clock::now();
        driver->beginScene(true, true, video::SColor(255, 0, 0, 255));
        smgr->drawAll();
        driver->endScene();
        unsigned char px[4];
        glReadPixels(bench::kWidth / 2, bench::kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        if (f >= kWarmup) ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    device->drop();
    return median(ms);
}

// Runs one side in a child process: each has its own GL stack and window.
double inChild(double (*side)(int, int), int cubes, int frames) {
    int fd[2];
    if (pipe(fd) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        double r = side(cubes, frames);
        if (write(fd[1], &r, sizeof r) != sizeof r) _exit(1);
        _exit(0);
    }
    close(fd[1]);
    double r = -1;
    if (read(fd[0], &r, sizeof r) != sizeof r) r = -1;
    close(fd[0]);
    waitpid(pid, nullptr, 0);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    std::vector<int> sizes;
    if (argc > 1)
        sizes.push_back(std::max(1, std::atoi(argv[1])));
    else
        sizes = {1, 100, 1000};
    std::printf("%8s %14s %14s %8s\n", "cubes", "torvane ms", "peer ms", "ratio");
    for (int n : sizes) {
        double ours = inChild(torvaneMedianMs, n, frames);
        double peer = inChild(peerMedianMs, n, frames);
        if (ours < 0 || peer < 0) {
            std::printf("%8d   (no display or no OpenGL)\n", n);
            continue;
        }
        std::printf("%8d %14.3f %14.3f %8.2f\n", n, ours, peer, ours / peer);
    }
    return 0;
}

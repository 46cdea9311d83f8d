// Crowds of animated actors drawn by torvane and by Irrlicht's animated mesh
// scene nodes (the peer), each side in a process and window of its own, at
// 640 x 480: median frame times and their ratio. Every frame advances every
// actor by one time step (a tenth of a frame of sydney.md2's 198, with
// blending between key frames) and reads one pixel back, so both sides
// finish drawing inside the timed frame.
//   bench_actors [frames]
// The skinned crowd (an SMD model of a bending tube) has no peer here: the
// peer reads no SMD files.
#ifdef TV_BENCH_IRRLICHT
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
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/actor_fixtures.h"
#include "tests/support/host_window.h"
#include "bench/bench_support.h"
#include "torvane.h"

namespace {

using bench::Clock;
constexpr int kWidth = 640, kHeight = 480, kWarmup = 10;
constexpr float kDistance = 40;
constexpr double kStep = 0.01;  // seconds per rendered frame: a tenth of a 100 ms frame
const char* kSydney = "/usr/share/assimp/models/MD2/sydney.md2";

enum class Crowd { Sydney, Skinned };
struct Figure {
    int actors;
    Crowd crowd;
    const char* name;
};
const Figure kFigures[] = {
    {100, Crowd::Sydney, "100 sydney.md2"},
    {1000, Crowd::Sydney, "1000 sydney.md2"},
    {1000, Crowd::Skinned, "1000 skinned SMD"},
};

using bench::median;
using bench::msSince;

// Actors on a square grid that fills the view, front to back in layers.
struct Place {
    float x, y, z;
};
Place placeOf(int i, int count) {
    const int side = count <= 100 ? 10 : 20;
    const float spacing = 48.0f / float(side);
    const int layer = i / (side * side), k = i % (side * side);
    return {(float(k % side) - side / 2.0f + 0.5f) * spacing, (float(k / side) - side / 2.0f + 0.5f) * spacing,
            -float(layer) * spacing};
}

void writeSkinnedTube(const std::string& model, const std::string& animation) {
    std::ofstream(model) << tvtest::smdTube();
    std::ofstream(animation) << tvtest::smdTubeBend(20);
}

double torvaneMedianMs(const Figure& fig, int frames) {
    tv::test::HostWindow host(kWidth, kHeight);
    if (!host.ok()) return -1;
    EngineCreate();
    const double viewer = ViewerCreate(0, 0, kWidth, kHeight, host.handle());
    ViewerEnableVSync(viewer, 1);
    const double camera = CameraCreate(0);
    ObjectSetPosition(camera, 0, 0, kDistance);
    CameraSetViewDepth(camera, 1000);
    ViewerSetCamera(viewer, camera);
    ViewerSetLighting(viewer, 1);
    ViewerSetAmbientColor(viewer, 0x333333);
    const double light = LightCreate(1, 0);
    ObjectSetPosition(light, 0, 0, kDistance);
    const std::string model = "/tmp/torvane_bench_tube_" + std::to_string(getpid()) + ".smd";
    const std::string anim = "/tmp/torvane_bench_bend_" + std::to_string(getpid()) + ".smd";
    if (fig.crowd == Crowd::Skinned) writeSkinnedTube(model, anim);
    double first = 0;
    for (int i = 0; i < fig.actors; ++i) {
        double a = 0;
        if (fig.crowd == Crowd::Sydney) {
            a = first ? ActorCopy(first, 0) : ActorCreate(kSydney, 0, 0);
            ObjectSetScale(a, 0.03f, 0.03f, 0.03f);
        } else {
            if (first) {
                a = ActorCopy(first, 0);
            } else {
                a = ActorCreate(model.c_str(), 0, 0);
                ActorAddObject(a, anim.c_str());
                ActorSwitchToAnimation(a, 1, 0);
            }
            ObjectSetScale(a, 0.5f, 0.5f, 0.5f);
        }
        if (a == 0) return -1;
        if (!first) first = a;
        const Place p = placeOf(i, fig.actors);
        ObjectSetPosition(a, p.x, p.y, p.z);
    }
    std::remove(model.c_str());
    std::remove(anim.c_str());
    ViewerRender(viewer);
    std::vector<double> ms;
    for (int f = 0; f < kWarmup + frames; ++f) {
        auto t0 = Clock::now();
        Update(kStep);
        ViewerRender(viewer);
        volatile double px = ViewerGetPixelColor(viewer, kWidth / 2, kHeight / 2);
        (void)px;
        if (f >= kWarmup) ms.push_back(msSince(t0));
    }
    EngineDestroy();
    return median(ms);
}

#ifdef TV_BENCH_IRRLICHT
double peerMedianMs(const Figure& fig, int frames) {
    using namespace irr;
    if (fig.crowd != Crowd::Sydney) return -2;
    IrrlichtDevice* device = createDevice(video::EDT_OPENGL, core::dimension2d<u32>(kWidth, kHeight), 32, false, false,
                                          false, nullptr);
    if (!device) return -1;
    video::IVideoDriver* driver = device->getVideoDriver();
    scene::ISceneManager* smgr = device->getSceneManager();
    smgr->setAmbientLight(video::SColorf(0.2f, 0.2f, 0.2f, 1));
    scene::IAnimatedMesh* mesh = smgr->getMesh(kSydney);
    if (!mesh) return -1;
    const s32 last = static_cast<s32>(mesh->getFrameCount()) - 1;
    std::vector<scene::IAnimatedMeshSceneNode*> nodes;
    for (int i = 0; i < fig.actors; ++i) {
        const Place p = placeOf(i, fig.actors);
        scene::IAnimatedMeshSceneNode* n = smgr->addAnimatedMeshSceneNode(mesh, nullptr, -1, core::vector3df(p.x, p.y, -p.z));
        n->setScale(core::vector3df(0.03f, 0.03f, 0.03f));
        n->setFrameLoop(0, last);
        n->setAnimationSpeed(0);  // stepped by hand below, as Update steps the actors
        n->setCurrentFrame(0);
        video::SMaterial& m = n->getMaterial(0);
        m.Lighting = true;
        m.BackfaceCulling = false;
        nodes.push_back(n);
    }
    scene::ILightSceneNode* light = smgr->addLightSceneNode(nullptr, core::vector3df(0, 0, -kDistance),
                                                            video::SColorf(1, 1, 1, 1), 1000);
    light->getLightData().Attenuation = core::vector3df(1, 0, 0);
    smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, -kDistance), core::vector3df(0, 0, 0));
    // The peer counts its MD2 frames finer than the file's (several to a
    // key frame): a tenth of a key frame per rendered frame on both sides.
    const f32 perStep = static_cast<f32>(mesh->getFrameCount()) / 198.0f / 10.0f;
    std::vector<double> ms;
    for (int f = 0; f < kWarmup + frames && device->run(); ++f) {
        auto t0 = Clock::now();
        for (scene::IAnimatedMeshSceneNode* n : nodes) {
            f32 next = n->getFrameNr() + perStep;
            if (next > static_cast<f32>(last)) next -= static_cast<f32>(last);
            n->setCurrentFrame(next);
        }
        driver->beginScene(true, true, video::SColor(255, 0, 0, 255));
        smgr->drawAll();
        driver->endScene();
        unsigned char px[4];
        glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        if (f >= kWarmup) ms.push_back(msSince(t0));
    }
    device->drop();
    return median(ms);
}
#else
double peerMedianMs(const Figure&, int) { return -2; }
#endif

double inChild(double (*side)(const Figure&, int), const Figure& fig, int frames) {
    return bench::inChild([&] { return side(fig, frames); }, -1.0);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::printf("%d x %d, median of %d frames per figure, %d rounds, sides alternating\n", kWidth, kHeight, frames, rounds);
    std::printf("%-20s %12s %12s %8s\n", "figure", "torvane ms", "peer ms", "ratio");
    for (const Figure& fig : kFigures) {
        std::vector<double> ours, peers;
        for (int r = 0; r < rounds; ++r) {
            // The two take turns, each going first in every other round.
            if (r % 2 != 0) peers.push_back(inChild(peerMedianMs, fig, frames));
            ours.push_back(inChild(torvaneMedianMs, fig, frames));
            if (r % 2 == 0) peers.push_back(inChild(peerMedianMs, fig, frames));
        }
        const double o = median(ours), p = median(peers);
        if (o < 0) {
            std::printf("%-20s   (no display or no OpenGL)\n", fig.name);
        } else if (p < 0) {
            std::printf("%-20s %12.3f %12s %8s\n", fig.name, o, "-", "-");
        } else {
            std::printf("%-20s %12.3f %12.3f %8.2f\n", fig.name, o, p, o / p);
        }
        std::fflush(stdout);
    }
    return 0;
}

// One crowd of sydney.md2 actors drawn through the platform by a memory
// viewer and by a viewer in a window at 640 x 480, each in a process of its
// own, alternating: where the frame goes on and off screen. Per frame: the
// actors' time step, the render (walk, drawing and presenting as the
// viewer's frame statistics split it) and reading one pixel back, which for
// the memory viewer is where the rasteriser's last fill is waited for.
//   bench_actors_screen [actors] [frames] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/actor_crowd.h"
#include "bench/bench_support.h"
#include "platform/meshes/actor.h"
#include "platform/render/gl_loader.h"
#include "platform/render/memory_viewer.h"
#include "platform/render/scene_viewer.h"
#include "platform/scene/camera.h"
#include "platform/scene/scene.h"
#include "tests/support/host_window.h"

using namespace tv;

namespace {

constexpr int kWidth = 640, kHeight = 480, kWarmup = 10;

struct Split {
    double total = -1, step = 0, render = 0, pixel = 0, walk = 0, draw = 0, present = 0;
};

// In a child process: a driver's threads do not survive a fork, so the
// parent never touches GL.
Split crowdFrame(bool window, int count, int frames) {
    if (!gl::ensureContext()) return {};
    TGLScene scene;
    TGLCamera* camera = bench::buildCrowd(scene, count, false);
    tv::test::HostWindow host(kWidth, kHeight);
    TGLMemoryViewer memory(nullptr);
    TGLSceneViewer* onScreen = nullptr;
    TGLSceneBuffer* buffer = &memory.Buffer();
    if (window) {
        if (!host.ok()) return {};
        onScreen = new TGLSceneViewer(&scene);
        onScreen->SetWidth(kWidth);
        onScreen->SetHeight(kHeight);
        onScreen->Enabled = true;
        onScreen->SetVisible(true);
        onScreen->SetParentWindow(static_cast<unsigned long long>(host.handle()));
        onScreen->SetCamera(camera);
        buffer = &onScreen->Buffer();
    } else {
        memory.Width = kWidth, memory.Height = kHeight;
        memory.SetCamera(camera);
    }
    std::vector<double> total, step, render, pixel, walk, draw, present;
    for (int f = 0; f < kWarmup + frames; ++f) {
        const auto t0 = bench::Clock::now();
        scene.Progress({0.01, 0.01});
        const auto t1 = bench::Clock::now();
        if (window)
            onScreen->Render();
        else
            memory.Render();
        const auto t2 = bench::Clock::now();
        volatile uint32_t px = buffer->pixelColor(kWidth / 2, kHeight / 2);
        (void)px;
        const auto t3 = bench::Clock::now();
        if (f < kWarmup) continue;
        auto ms = [](bench::Clock::time_point a, bench::Clock::time_point b) {
            return std::chrono::duration<double, std::milli>(b - a).count();
        };
        total.push_back(ms(t0, t3));
        step.push_back(ms(t0, t1));
        render.push_back(ms(t1, t2));
        pixel.push_back(ms(t2, t3));
        const TRenderStats& s = buffer->lastFrameStats();
        walk.push_back(s.walkMs), draw.push_back(s.drawMs), present.push_back(s.presentMs);
    }
    delete onScreen;
    using bench::median;
    return {median(total), median(step), median(render), median(pixel), median(walk), median(draw), median(present)};
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    std::printf("%d sydney.md2 actors, %d x %d, median of %d frames, median of %d rounds (ms)\n", count, kWidth, kHeight,
                frames, rounds);
    std::printf("%-8s %8s %8s %8s %8s | %8s %8s %8s\n", "viewer", "frame", "step", "render", "pixel", "walk", "draw",
                "present");
    std::vector<Split> runs[2];
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < 2; ++k) {
            const bool window = (k + r) % 2 != 0;
            runs[window].push_back(bench::inChild([&] { return crowdFrame(window, count, frames); }, Split{}));
        }
    for (int window = 0; window < 2; ++window) {
        auto pick = [&](double Split::*field) {
            std::vector<double> v;
            for (const Split& s : runs[window]) v.push_back(s.*field);
            return bench::median(v);
        };
        if (pick(&Split::total) < 0) {
            std::printf("%-8s   (no display or no OpenGL)\n", window ? "window" : "memory");
            continue;
        }
        std::printf("%-8s %8.2f %8.2f %8.2f %8.2f | %8.2f %8.2f %8.2f\n", window ? "window" : "memory", pick(&Split::total),
                    pick(&Split::step), pick(&Split::render), pick(&Split::pixel), pick(&Split::walk), pick(&Split::draw),
                    pick(&Split::present));
    }
    return 0;
}

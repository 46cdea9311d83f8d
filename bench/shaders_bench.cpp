// Noise regeneration per animation step (256 x 256 and 1024 x 1024, on one
// core and on the processors the process may use), and the frame time of the
// 10,000-cube scene of render_scene.h lit by fixed function and by the Phong
// shader. Contenders take turns every round; medians are printed, with
// ratios.
//
//     bench_shaders [rounds]      (under a display for the frame figures)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/render_scene.h"
#include "platform/materials/proc_texture_noise.h"
#include "platform/os/processors.h"
#include "tests/support/host_window.h"
#include "torvane.h"

namespace {

using bench::Clock;

// -1 for no samples.
double median(std::vector<double> v) { return v.empty() ? -1 : bench::median(std::move(v)); }

struct Contender {
    std::string name;
    std::function<void()> prepare;  // once per round, untimed
    std::function<void()> step;     // timed
    int stepsPerRound;
    std::vector<double> ms;
};

void run(std::vector<Contender>& cs, int rounds) {
    for (int r = 0; r < rounds; ++r)
        for (Contender& c : cs) {
            if (c.prepare) c.prepare();
            for (int i = 0; i < c.stepsPerRound; ++i) {
                const auto t0 = Clock::now();
                c.step();
                c.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
        }
}

void noiseFigures(int rounds) {
    std::printf("noise regeneration per animation step (usable processors: %d)\n", tv::os::usableProcessors());
    std::vector<tv::TGLProcTextureNoise> images(4);
    const int sides[4] = {256, 256, 1024, 1024};
    const int threads[4] = {1, 0, 1, 0};
    std::vector<Contender> cs;
    for (int i = 0; i < 4; ++i) {
        tv::TGLProcTextureNoise& n = images[size_t(i)];
        n.SetNoiseRandSeed(1234);
        n.SetWidth(sides[i]);
        n.SetHeight(sides[i]);
        n.Threads = threads[i];
        n.picture();
        cs.push_back({std::to_string(sides[i]) + " x " + std::to_string(sides[i]) +
                          (threads[i] == 1 ? ", one core" : ", all usable cores"),
                      nullptr,
                      [&n] {
                          n.NoiseAnimate(0.01f);
                          n.picture();
                      },
                      sides[i] == 256 ? 20 : 3, {}});
    }
    run(cs, rounds);
    for (const Contender& c : cs) std::printf("  %-32s %9.3f ms\n", c.name.c_str(), median(c.ms));
}

void phongFigures(int rounds) {
    tv::test::HostWindow host{bench::kWidth, bench::kHeight};
    if (!host.ok()) {
        std::printf("Phong against fixed function: no display\n");
        return;
    }
    EngineCreate();
    bench::TorvaneScene scene(10000, host.handle());
    const double library = MaterialLibraryCreate();
    MaterialLibraryActivate(library);
    MaterialCreate("grey", "");  // a library material: diffuse 0.8, no picture
    const double phong = PhongShaderCreate();
    ViewerRender(scene.viewer);
    if (ViewerGetPixelDepth(scene.viewer, bench::kWidth / 2, bench::kHeight / 2) == 0) {
        std::printf("Phong against fixed function: no OpenGL\n");
        EngineDestroy();
        return;
    }
    auto bindAll = [&](const char* name) {
        for (double c : scene.cubes) ObjectSetMaterial(c, name);
    };
    auto frame = [&] {
        ViewerRender(scene.viewer);
        volatile double p = ViewerGetPixelColor(scene.viewer, bench::kWidth / 2, bench::kHeight / 2);
        (void)p;
    };
    std::vector<Contender> cs = {
        {"fixed function, own materials", [&] { bindAll("none of them"); }, frame, 10, {}},
        {"fixed function, library material", [&] {
             bindAll("grey");
             MaterialSetShader("grey", 0);
         },
         frame, 10, {}},
        {"Phong shader, library material", [&] {
             bindAll("grey");
             MaterialSetShader("grey", phong);
         },
         frame, 10, {}},
    };
    // A first frame of each, untimed: programs are built on first use.
    for (Contender& c : cs) {
        c.prepare();
        frame();
    }
    run(cs, rounds);
    std::printf("10,000 cubes, %d x %d, frame time (median)\n", bench::kWidth, bench::kHeight);
    const double base = median(cs[0].ms);
    for (const Contender& c : cs)
        std::printf("  %-34s %9.3f ms   x %.2f\n", c.name.c_str(), median(c.ms), median(c.ms) / base);
    std::printf("  Phong / fixed function on the same library material: x %.2f\n", median(cs[2].ms) / median(cs[1].ms));
    EngineDestroy();
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    noiseFigures(rounds);
    phongFigures(rounds);
    return 0;
}

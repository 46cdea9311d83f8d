// Actor crowds drawn off screen by the platform, posed on the processor and
// in the vertex program, alternating each round: median frame times of 100
// and 1,000 sydney.md2 actors and 1,000 skinned tubes at 640 x 480, one lit
// scene, each frame one time step of a tenth of a key frame. The last two
// columns draw every triangle, also those that cover no pixel centre.
//   bench_actors_paths [frames] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/actor_crowd.h"
#include "bench/bench_support.h"
#include "platform/meshes/actor.h"
#include "platform/os/gl_context.h"
#include "platform/render/gl_loader.h"
#include "platform/render/memory_viewer.h"
#include "platform/scene/camera.h"
#include "platform/scene/scene.h"

using namespace tv;

namespace {

using bench::Clock;
using bench::median;

double crowdMs(int count, bool skinned, TGLActor::DrawPath path, bool everyTriangle, int frames) {
    TGLScene scene;
    TGLCamera* camera = bench::buildCrowd(scene, count, skinned, [&](TGLActor& a) {
        a.MorphDrawPath = path;
        a.SkipUncoveredTriangles = !everyTriangle;
    });
    TGLMemoryViewer mv(nullptr);
    mv.Width = 640, mv.Height = 480;
    mv.SetCamera(camera);
    std::vector<double> ms;
    for (int f = 0; f < 5 + frames; ++f) {
        const auto t0 = Clock::now();
        scene.Progress({0.01, 0.01});
        mv.Render();
        volatile uint32_t px = mv.Buffer().pixelColor(320, 240);
        (void)px;
        if (f >= 5) ms.push_back(bench::msSince(t0));
    }
    return median(ms);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    if (!gl::ensureContext()) {
        std::printf("no OpenGL: %s\n", os::glUnavailableReason().c_str());
        return 0;
    }
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::printf("%s, 640 x 480 off screen, median of %d frames, %d rounds\n", renderer ? renderer : "?", frames, rounds);
    std::printf("%-18s %14s %14s %8s %14s %14s\n", "figure", "processor ms", "shader ms", "ratio", "every tri cpu",
                "every tri gpu");
    struct Figure {
        int count;
        bool skinned;
        const char* name;
    } figures[] = {{100, false, "100 sydney.md2"}, {1000, false, "1000 sydney.md2"}, {1000, true, "1000 skinned SMD"}};
    for (const Figure& f : figures) {
        std::vector<double> cpu, gpu, cpuAll, gpuAll;
        for (int r = 0; r < rounds; ++r) {
            cpu.push_back(crowdMs(f.count, f.skinned, TGLActor::DrawPath::processor, false, frames));
            gpu.push_back(crowdMs(f.count, f.skinned, TGLActor::DrawPath::shader, false, frames));
            cpuAll.push_back(crowdMs(f.count, f.skinned, TGLActor::DrawPath::processor, true, frames));
            gpuAll.push_back(crowdMs(f.count, f.skinned, TGLActor::DrawPath::shader, true, frames));
        }
        std::printf("%-18s %14.3f %14.3f %8.2f %14.3f %14.3f\n", f.name, median(cpu), median(gpu),
                    median(gpu) / median(cpu), median(cpuAll), median(gpuAll));
        std::fflush(stdout);
    }
    return 0;
}

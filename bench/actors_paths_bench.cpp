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
#include <fstream>
#include <string>
#include <vector>

#include "platform/meshes/actor.h"
#include "platform/os/gl_context.h"
#include "platform/render/gl_loader.h"
#include "platform/render/memory_viewer.h"
#include "platform/scene/camera.h"
#include "platform/scene/light_source.h"
#include "platform/scene/scene.h"
#include "tests/support/actor_fixtures.h"

using namespace tv;

namespace {

using Clock = std::chrono::steady_clock;
const char* kSydney = "/usr/share/assimp/models/MD2/sydney.md2";

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double crowdMs(int count, bool skinned, TGLActor::DrawPath path, bool everyTriangle, int frames) {
    TGLScene scene;
    auto* camera = new TGLCamera(&scene);
    scene.Objects().AddChild(camera);
    camera->SetPosition({0, 0, 40});
    auto* light = new TGLLightSource(&scene);
    scene.Objects().AddChild(light);
    light->LightStyle = TLightStyle::lsOmni;
    light->SetPosition({0, 0, 40});
    TGLActor* first = nullptr;
    const int side = count <= 100 ? 10 : 20;
    const float spacing = 48.0f / float(side);
    for (int i = 0; i < count; ++i) {
        auto* a = new TGLActor(&scene);
        scene.Objects().AddChild(a);
        if (first) {
            a->CopyFrom(*first);
        } else if (skinned) {
            const std::string model = "/tmp/torvane_paths_tube.smd", bend = "/tmp/torvane_paths_bend.smd";
            std::ofstream(model) << tvtest::smdTube();
            std::ofstream(bend) << tvtest::smdTubeBend(20);
            a->LoadActorFile(model);
            a->AddActorFile(bend);
            std::remove(model.c_str());
            std::remove(bend.c_str());
            a->AnimationMode = TActorAnimationMode::aamLoop;
            a->SwitchToAnimation(1, false);
            first = a;
        } else {
            a->LoadActorFile(kSydney);
            a->AnimationMode = TActorAnimationMode::aamLoop;
            first = a;
        }
        a->MorphDrawPath = path;
        a->SkipUncoveredTriangles = !everyTriangle;
        const float scale = skinned ? 0.5f : 0.03f;
        a->SetScale({scale, scale, scale});
        const int layer = i / (side * side), k = i % (side * side);
        a->SetPosition({(float(k % side) - side / 2.0f + 0.5f) * spacing, (float(k / side) - side / 2.0f + 0.5f) * spacing,
                        -float(layer) * spacing});
    }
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
        if (f >= 5) ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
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

// Frames and picks through the exports, into a child of a host window (run
// under a display, e.g. xvfb-run). Each frame reads one pixel back so the
// time includes finishing the drawing, not only queueing it.
#include <benchmark/benchmark.h>

#include "bench/render_scene.h"
#include "tests/support/host_window.h"
#include "torvane.h"

namespace {

struct Scene {
    tv::test::HostWindow host{bench::kWidth, bench::kHeight};
    double viewer = 0;
    explicit Scene(int cubes) {
        EngineCreate();
        if (!host.ok()) return;
        viewer = ViewerCreate(0, 0, bench::kWidth, bench::kHeight, host.handle());
        double camera = CameraCreate(0);
        ObjectSetPosition(camera, 0, 0, bench::kDistance);
        ViewerSetCamera(viewer, camera);
        ViewerSetLighting(viewer, 0);
        for (int i = 0; i < cubes; ++i) {
            bench::CubePlace p = bench::cubePlace(i);
            ObjectSetPosition(CubeCreate(1, 1, 1, 0), p.x, p.y, -p.layer);
        }
        ViewerRender(viewer);
    }
    ~Scene() { EngineDestroy(); }
    bool ok() const { return viewer != 0 && ViewerGetPixelDepth(viewer, 0, 1) != 0; }
};

void BM_ViewerFrame(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    if (!s.ok()) {
        state.SkipWithError("no display or no OpenGL");
        return;
    }
    for (auto _ : state) {
        ViewerRender(s.viewer);
        benchmark::DoNotOptimize(ViewerGetPixelColor(s.viewer, bench::kWidth / 2, bench::kHeight / 2));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ViewerFrame)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ViewerPick(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    if (!s.ok()) {
        state.SkipWithError("no display or no OpenGL");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(ViewerGetPickedObject(s.viewer, bench::kWidth / 2, bench::kHeight / 2));
}
BENCHMARK(BM_ViewerPick)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();

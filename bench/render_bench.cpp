// Frames and picks through the exports, into a child of a host window (run
// under a display, e.g. xvfb-run), on the scene of render_scene.h. Each frame
// reads one pixel back so the time includes finishing the drawing, not only
// queueing it. bench_render_peer times the same figures against the peer.
#include <benchmark/benchmark.h>

#include "bench/render_scene.h"
#include "tests/support/host_window.h"
#include "torvane.h"

namespace {

struct Scene {
    tv::test::HostWindow host{bench::kWidth, bench::kHeight};
    bench::TorvaneScene* scene = nullptr;
    explicit Scene(int cubes) {
        EngineCreate();
        if (!host.ok()) return;
        scene = new bench::TorvaneScene(cubes, host.handle());
        ViewerRender(scene->viewer);
    }
    ~Scene() {
        delete scene;
        EngineDestroy();
    }
    bool ok() const {
        return scene && ViewerGetPixelDepth(scene->viewer, bench::kWidth / 2, bench::kHeight / 2) != 0;
    }
};

void frames(benchmark::State& state, bool turned) {
    Scene s(static_cast<int>(state.range(0)));
    if (!s.ok()) {
        state.SkipWithError("no display or no OpenGL");
        return;
    }
    for (auto _ : state) {
        if (turned) s.scene->turnAll();
        ViewerRender(s.scene->viewer);
        benchmark::DoNotOptimize(ViewerGetPixelColor(s.scene->viewer, bench::kWidth / 2, bench::kHeight / 2));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ViewerFrameStatic(benchmark::State& state) { frames(state, false); }
void BM_ViewerFrameTurned(benchmark::State& state) { frames(state, true); }
BENCHMARK(BM_ViewerFrameStatic)->Arg(1)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerFrameTurned)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ViewerPickCentre(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    if (!s.ok()) {
        state.SkipWithError("no display or no OpenGL");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ViewerGetPickedObject(s.scene->viewer, bench::kWidth / 2, bench::kHeight / 2));
}
BENCHMARK(BM_ViewerPickCentre)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();

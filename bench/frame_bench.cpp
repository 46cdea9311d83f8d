// The cost of one export call through the call frame, measured through the
// shared library exactly as a host calls it.
#include <benchmark/benchmark.h>

#include "torvane.h"

namespace {

struct Engine {
    Engine() { EngineCreate(); }
    ~Engine() { EngineDestroy(); }
};

void BM_TrivialSetter(benchmark::State& state) {
    Engine e;
    double code = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(EngineSetCulling(code));
        code = code == 0 ? 1 : 0;
    }
}
BENCHMARK(BM_TrivialSetter);

void BM_BadHandleLookup(benchmark::State& state) {
    // The failure path: a stale handle is reported, not followed.
    Engine e;
    for (auto _ : state) benchmark::DoNotOptimize(EngineGetMaxTextureSize());
}
BENCHMARK(BM_BadHandleLookup);

}  // namespace

BENCHMARK_MAIN();

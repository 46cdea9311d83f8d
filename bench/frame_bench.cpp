// The cost of the call frame: a trivial export called through the shared
// library exactly as a host calls it, and a checked handle lookup inside the
// error boundary (what every export on an object pays before its work).
#include <benchmark/benchmark.h>

#include "platform/core/kind.h"
#include "src/frame/guard.h"
#include "src/frame/handles.h"
#include "torvane.h"

namespace {

struct Engine {
    Engine() { EngineCreate(); }
    ~Engine() { EngineDestroy(); }
};

void BM_ExportTrivialSetter(benchmark::State& state) {
    Engine e;
    double code = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(EngineSetCulling(code));
        code = 3 - code;  // alternate two valid codes
    }
}
BENCHMARK(BM_ExportTrivialSetter);

struct Leaf : tv::TComponent {
    using TComponent::TComponent;
    TV_KIND("leaf")
    float value = 0;
};
struct Other : tv::TComponent {
    using TComponent::TComponent;
    TV_KIND("other")
};

void BM_GuardedHandleLookup(benchmark::State& state) {
    // Many live handles, so the lookup is not served by a tiny table.
    tv::TEmpty owner;
    double handle = 0;
    for (int i = 0; i < 10000; ++i) handle = tv::frame::handleOf(new Leaf(&owner));
    for (auto _ : state) {
        double r = tv::frame::guard([&] {
            tv::frame::get<Leaf>(handle).value += 1;
            return 1.0;
        });
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_GuardedHandleLookup);

void BM_WrongKindHandleFailure(benchmark::State& state) {
    // The failure path: a message is built and stored, nothing is followed.
    tv::TEmpty owner;
    double handle = tv::frame::handleOf(new Other(&owner));
    for (auto _ : state) {
        double r = tv::frame::guard([&] {
            tv::frame::get<Leaf>(handle).value += 1;
            return 1.0;
        });
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_WrongKindHandleFailure);

}  // namespace

BENCHMARK_MAIN();

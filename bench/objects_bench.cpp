// Common object operations through the exports on many objects, and the cost
// of building each primitive's geometry at its default tessellation.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/scene/primitives/cube.h"
#include "platform/scene/primitives/cylinder.h"
#include "platform/scene/primitives/disk.h"
#include "platform/scene/primitives/frustrum.h"
#include "platform/scene/primitives/plane.h"
#include "platform/scene/primitives/polyhedra.h"
#include "platform/scene/primitives/sphere.h"
#include "platform/scene/primitives/teapot.h"
#include "platform/scene/primitives/torus.h"
#include "torvane.h"

namespace {

constexpr int kObjects = 10000;

struct Scene {
    std::vector<double> handles;
    Scene() {
        EngineCreate();
        handles.reserve(kObjects);
        for (int i = 0; i < kObjects; ++i) handles.push_back(DummycubeCreate(0));
    }
    ~Scene() { EngineDestroy(); }
};

// Each iteration calls the export once on every one of the 10,000 objects;
// the reported time per item is the cost of one call.
void BM_ObjectSetPosition(benchmark::State& state) {
    Scene s;
    double x = 0;
    for (auto _ : state) {
        for (double h : s.handles) benchmark::DoNotOptimize(ObjectSetPosition(h, x, 1, 2));
        x += 1;
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ObjectSetPosition);

void BM_ObjectRotate(benchmark::State& state) {
    Scene s;
    for (auto _ : state)
        for (double h : s.handles) benchmark::DoNotOptimize(ObjectRotate(h, 1, 2, 3));
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ObjectRotate);

void BM_ObjectMove(benchmark::State& state) {
    Scene s;
    for (auto _ : state)
        for (double h : s.handles) benchmark::DoNotOptimize(ObjectMove(h, 0.5));
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ObjectMove);

// Geometry of one primitive at its defaults: a fresh object per iteration,
// so each pass builds the vertex, normal, texture and index arrays anew.
template <class T>
void BM_BuildGeometry(benchmark::State& state) {
    size_t vertices = 0;
    for (auto _ : state) {
        T obj(nullptr);
        vertices = obj.Geometry().vertexCount();
        benchmark::DoNotOptimize(obj.Geometry().indices.data());
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_BuildGeometry<tv::TGLCube>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildGeometry<tv::TGLPlane>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildGeometry<tv::TGLSphere>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildGeometry<tv::TGLCylinder>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildGeometry<tv::TGLCone>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildGeometry<tv::TGLAnnulus>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildGeometry<tv::TGLTorus>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildGeometry<tv::TGLDisk>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildGeometry<tv::TGLFrustrum>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildGeometry<tv::TGLDodecahedron>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildGeometry<tv::TGLIcosahedron>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildGeometry<tv::TGLTeapot>)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Material lookup by name, what every material export and every bound draw
// pays: the library's hashed lookup against a plain first-match walk over the
// same names (the peer), for libraries of growing size; and the whole
// MaterialSetShininess export through the shared library.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/materials/material.h"
#include "torvane.h"

namespace {

std::string nameOf(int i) { return "Material_" + std::to_string(i); }

void fill(tv::TGLMaterialLibrary& lib, int n) {
    for (int i = 0; i < n; ++i) lib.Materials().Add().SetName(nameOf(i));
}

// Looks up the names of the second half, so a walk does real work.
std::vector<std::string> probes(int n) {
    std::vector<std::string> out;
    for (int i = n / 2; i < n; ++i) out.push_back(nameOf(i));
    return out;
}

void BM_LookupHashed(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    tv::TGLMaterialLibrary lib(nullptr);
    fill(lib, n);
    std::vector<std::string> names = probes(n);
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lib.Materials().GetLibMaterialByName(names[k]));
        k = (k + 1) % names.size();
    }
}
BENCHMARK(BM_LookupHashed)->Arg(16)->Arg(256)->Arg(4096);

void BM_LookupLinearWalk(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    tv::TGLMaterialLibrary lib(nullptr);
    fill(lib, n);
    std::vector<std::string> names = probes(n);
    size_t k = 0;
    for (auto _ : state) {
        const tv::TGLLibMaterials& ms = lib.Materials();
        tv::TGLLibMaterial* found = nullptr;
        for (int i = 0; i < ms.Count() && !found; ++i)
            if (ms[i].Name() == names[k]) found = &ms[i];
        benchmark::DoNotOptimize(found);
        k = (k + 1) % names.size();
    }
}
BENCHMARK(BM_LookupLinearWalk)->Arg(16)->Arg(256)->Arg(4096);

void BM_ExportSetShininess(benchmark::State& state) {
    EngineCreate();
    MaterialLibraryActivate(MaterialLibraryCreate());
    for (int i = 0; i < 256; ++i) MaterialCreate(nameOf(i).c_str(), "");
    const std::string name = nameOf(200);
    double s = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MaterialSetShininess(name.c_str(), s));
        s = 64 - s;
    }
    EngineDestroy();
}
BENCHMARK(BM_ExportSetShininess);

}  // namespace

BENCHMARK_MAIN();

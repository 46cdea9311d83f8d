// Load times of real OBJ, PLY and STL files and of a generated 1-million-
// triangle OBJ, through this engine and through assimp's importer with no
// post-processing, on the same file bytes in the same run. (pond.0.ply is
// left out: it is 69 bytes shorter than its header promises, which this
// engine refuses.)
//
// The three take turns within each round. Columns, each the median of
// several runs:
//   parse   the reader alone on bytes already in memory
//   load    what a host pays: a freeform's LoadFromFile (existence check,
//           reading the file, parsing, normals when the file has none,
//           tearing the previous model down), which the ratio is taken on
//   assimp  Importer::ReadFile then FreeScene: reading, parsing and freeing
//           the scene. The importer is made once per file outside the
//           timing, as our reader registry is made once at start-up.
//
// `bench_meshes --profile FILE RUNS` loads FILE RUNS times through the
// freeform path only, for a profiler to watch; `--profile-parse` runs the
// reader alone on the bytes in memory.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/file_access.h"
#include "platform/meshes/freeform.h"
#include "platform/meshes/vector_file.h"

namespace fs = std::filesystem;

namespace {

long minorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// One way of loading a file, timed run after run. The minor page faults it
// causes (fresh memory the kernel has to map, a large part of the cost of
// loading small files) are counted outside the timed part.
struct Contender {
    explicit Contender(std::function<void()> f) : run(std::move(f)) {}
    std::function<void()> run;
    std::vector<double> ms;
    long faults = 0;

    void once() {
        const long before = minorFaults();
        const auto a = std::chrono::steady_clock::now();
        run();
        const auto b = std::chrono::steady_clock::now();
        faults += minorFaults() - before;
        ms.push_back(std::chrono::duration<double, std::milli>(b - a).count());
    }
    double median() const {
        std::vector<double> t = ms;
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    }
};

// The contenders take turns, rotating who goes first every round, so a busy
// machine slows all alike instead of whichever ran during the spike.
void race(std::vector<Contender*> all, int runs) {
    for (Contender* c : all) c->run();  // warm the caches and the allocator
    for (int i = 0; i < runs; ++i)
        for (size_t k = 0; k < all.size(); ++k) all[(k + size_t(i)) % all.size()]->once();
}

std::string generateObj(const fs::path& dir) {
    // A 708 x 707 grid: 1,000,912 triangles, with texture coordinates and normals.
    const int nx = 708, ny = 707;
    std::string path = (dir / "bench_grid_1m.obj").string();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return {};
    for (int y = 0; y <= ny; ++y)
        for (int x = 0; x <= nx; ++x) std::fprintf(f, "v %d %d %.4f\n", x, y, 0.01 * ((x * 7 + y * 3) % 11));
    for (int y = 0; y <= ny; ++y)
        for (int x = 0; x <= nx; ++x) std::fprintf(f, "vt %.5f %.5f\n", double(x) / nx, double(y) / ny);
    std::fprintf(f, "vn 0 0 1\n");
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            int a = y * (nx + 1) + x + 1, b = a + 1, c = a + nx + 1, d = c + 1;
            std::fprintf(f, "f %d/%d/1 %d/%d/1 %d/%d/1\nf %d/%d/1 %d/%d/1 %d/%d/1\n", a, a, b, b, d, d, a, a, d, d, c, c);
        }
    std::fclose(f);
    return path;
}

size_t trianglesOf(const tv::TMeshModel& m) {
    size_t n = 0;
    for (const auto& o : m.MeshObjects) n += static_cast<size_t>(o.TriangleCount());
    return n;
}

size_t trianglesOf(const aiScene* s) {
    size_t n = 0;
    if (s)
        for (unsigned i = 0; i < s->mNumMeshes; ++i)
            for (unsigned f = 0; f < s->mMeshes[i]->mNumFaces; ++f)
                if (s->mMeshes[i]->mFaces[f].mNumIndices >= 3) n += s->mMeshes[i]->mFaces[f].mNumIndices - 2;
    return n;
}

int profile(const char* path, int runs, bool parseOnly) {
    size_t tris = 0;
    const std::vector<uint8_t> bytes = tv::files::loadFile(path);
    for (int i = 0; i < runs; ++i) {
        if (parseOnly) {
            tv::TMeshModel m;
            tv::findVectorFileFormat(path).Read(bytes, path, m);
            tris = trianglesOf(m);
        } else {
            tv::TGLFreeForm ff(nullptr);
            ff.LoadFromFile(path);
            tris = trianglesOf(ff.Model());
        }
    }
    std::printf("%d runs, %zu triangles\n", runs, tris);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && (std::strcmp(argv[1], "--profile") == 0 || std::strcmp(argv[1], "--profile-parse") == 0))
        return profile(argv[2], std::atoi(argv[3]), argv[1][9] == '-');

    std::vector<std::string> files;
    const fs::path root = "/usr/share/assimp/models";
    for (const char* f : {"OBJ/spider.obj", "OBJ/WusonOBJ.obj", "PLY/Wuson.ply",
                          "STL/Spider_ascii.stl", "STL/Spider_binary.stl", "STL/Wuson.stl"})
        if (fs::exists(root / f)) files.push_back((root / f).string());
    fs::path tmp = fs::temp_directory_path();
    std::string big = generateObj(tmp);
    if (!big.empty()) files.push_back(big);

    std::printf("%-22s %9s %9s %9s %7s %10s %10s %8s %8s\n", "file", "parse ms", "load ms", "assimp ms", "ratio",
                "triangles", "assimp tri", "faults", "assimp");
    for (const std::string& path : files) {
        const bool isBig = path == big;
        const int runs = isBig ? 5 : 101;
        size_t tris = 0, theirTris = 0;

        const std::vector<uint8_t> bytes = tv::files::loadFile(path);
        const tv::VectorFileFormat& format = tv::findVectorFileFormat(path);
        Contender parse{[&] {
            tv::TMeshModel m;
            format.Read(bytes, path, m);
            tris = trianglesOf(m);
        }};
        // A new freeform each run so that every run pays the whole load,
        // the old model's teardown included.
        Contender load{[&] {
            tv::TGLFreeForm ff(nullptr);
            ff.LoadFromFile(path);
            tris = trianglesOf(ff.Model());
        }};
        Assimp::Importer importer;
        Contender theirs{[&] {
            const aiScene* s = importer.ReadFile(path, 0);
            if (!s) std::printf("assimp failed on %s: %s\n", path.c_str(), importer.GetErrorString());
            theirTris = trianglesOf(s);
            importer.FreeScene();
        }};
        race({&parse, &load, &theirs}, runs);
        std::printf("%-22s %9.3f %9.3f %9.3f %7.3f %10zu %10zu %8.0f %8.0f\n",
                    fs::path(path).filename().string().c_str(), parse.median(), load.median(), theirs.median(),
                    load.median() / theirs.median(), tris, theirTris, double(load.faults) / load.ms.size(),
                    double(theirs.faults) / theirs.ms.size());
    }
    if (!big.empty()) fs::remove(big);
    return 0;
}

// Load times of every real model file of Debian's assimp-testmodels in the
// formats both engines read, and of a generated 1-million-triangle OBJ:
// through the export a host calls, FreeformCreate, against assimp's
// aiImportFile(file, 0), on the same files in the same run.
//
// The contenders take turns within each round, rotating who goes first, and
// each figure is the median of its runs. Columns:
//   parse   the reader alone on the bytes already in memory (for profiling)
//   load    what a host pays: FreeformCreate (finding and reading the file,
//           parsing, normals when the file has none, the scene object) and
//           the teardown of the model with the engine (EngineDestroy; a
//           fresh engine is made outside the timing); the ratio is taken on it
//   assimp  aiImportFile(file, 0) then aiReleaseImport: the importer, reading,
//           parsing and freeing the scene
// The first row is the teardown of an engine with nothing in it, the floor
// every load row includes.
//
//   bench_meshes [substring]          only the files whose path contains it
//   bench_meshes --profile FILE RUNS  FreeformCreate on FILE RUNS times, for a profiler
//   bench_meshes --profile-parse FILE RUNS   the reader alone on the bytes
//   bench_meshes --digest [substring]  a digest of every field each model read
//                                      gives, to check that a change keeps them
#include <assimp/cimport.h>
#include <assimp/scene.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/files/file_access.h"
#include "platform/meshes/vector_file.h"
#include "torvane.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// One way of loading a file, timed run after run. `run` may do untimed
// preparation through `pause`/`resume`.
struct Contender {
    explicit Contender(std::function<void()> f) : run(std::move(f)) {}
    std::function<void()> run;
    std::function<void()> after;  // untimed, after each run
    std::vector<double> ms;

    void once() {
        const auto a = Clock::now();
        run();
        const auto b = Clock::now();
        if (after) after();
        ms.push_back(std::chrono::duration<double, std::milli>(b - a).count());
    }
    double median() const {
        std::vector<double> t = ms;
        std::sort(t.begin(), t.end());
        return t.empty() ? 0 : t[t.size() / 2];
    }
};

// The contenders take turns, rotating who goes first every round, so a busy
// machine slows all alike instead of whichever ran during the spike. The
// number of rounds fits the slowest contender into about half a second.
void race(std::vector<Contender*> all, int maxRuns) {
    double slowest = 0;
    for (Contender* c : all) {  // warms the caches and the allocator, and sizes the race
        c->once();
        slowest = std::max(slowest, c->ms.back());
        c->ms.clear();
    }
    int runs = std::clamp(static_cast<int>(500 / std::max(slowest, 1e-3)), 5, maxRuns) | 1;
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

// Triangles of a freeform through the exports.
size_t trianglesOf(double freeform) {
    size_t n = 0;
    const int meshes = static_cast<int>(FreeformMeshObjectsCount(freeform));
    for (int i = 0; i < meshes; ++i) n += static_cast<size_t>(FreeformMeshTriangleCount(freeform, i));
    return n;
}

// Every file of the test models with an extension a reader is registered
// for, apart from the deliberately broken ones.
std::vector<std::string> realFiles(const fs::path& root) {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const std::string path = it->path().string();
        if (path.find("/invalid/") != std::string::npos) continue;
        const std::string ext = tv::vectorFileExtension(path);
        for (const tv::VectorFileFormat& f : tv::vectorFileFormats())
            if (ext == f.Extension) {
                files.push_back(path);
                break;
            }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// FNV-1a over every field a reader fills, so that a faster reader can be
// checked to give exactly what the slower one gave (bench_meshes --digest).
struct Digest {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void pod(const T& v) { bytes(&v, sizeof v); }
    void str(const std::string& s) { pod(s.size()); bytes(s.data(), s.size()); }
    template <class T>
    void vec(const std::vector<T>& v) { pod(v.size()); if (!v.empty()) bytes(v.data(), v.size() * sizeof(T)); }
    void frame(const tv::TSkeletonFrame& f) { str(f.Name); vec(f.Position); vec(f.Rotation); }
};

uint64_t digestOf(const tv::TMeshModel& m) {
    Digest d;
    d.pod(m.MeshObjects.size());
    for (const tv::TMeshObject& o : m.MeshObjects) {
        d.str(o.Name);
        d.pod(o.Visible);
        d.pod(o.Mode);
        d.vec(o.Vertices);
        d.vec(o.Normals);
        d.vec(o.TexCoords);
        d.vec(o.LightMapTexCoords);
        d.vec(o.Colors);
        d.pod(o.FaceGroups.size());
        for (const tv::TFaceGroup& g : o.FaceGroups) {
            d.pod(g.Mode);
            d.vec(g.VertexIndices);
            d.str(g.MaterialName);
            d.pod(g.LightMapIndex);
        }
        d.pod(o.MorphTargets.size());
        for (const tv::TMeshMorphTarget& t : o.MorphTargets) {
            d.str(t.Name);
            d.vec(t.Vertices);
            d.vec(t.Normals);
        }
        d.pod(o.BoneWeights.size());
        for (const auto& w : o.BoneWeights) d.vec(w);
    }
    d.pod(m.Skeleton.Bones.size());
    for (const tv::TSkeletonBone& b : m.Skeleton.Bones) {
        d.str(b.Name);
        d.pod(b.BoneID);
        d.pod(b.ParentIndex);
    }
    d.pod(m.Skeleton.Frames.size());
    for (const tv::TSkeletonFrame& f : m.Skeleton.Frames) d.frame(f);
    d.frame(m.Skeleton.BindPose);
    d.pod(m.Materials.size());
    for (const tv::TMeshMaterial& mat : m.Materials) {
        d.str(mat.Name);
        d.pod(mat.Ambient);
        d.pod(mat.Diffuse);
        d.pod(mat.Specular);
        d.pod(mat.Emission);
        d.pod(mat.Shininess);
        d.str(mat.TextureFile);
    }
    d.pod(m.Lightmaps.size());
    for (const tv::TMeshLightmap& l : m.Lightmaps) {
        d.str(l.Name);
        d.pod(l.Width);
        d.pod(l.Height);
        d.vec(l.RGB);
        d.str(l.TextureFile);
    }
    d.pod(m.Tags.size());
    for (const tv::TMeshTag& t : m.Tags) {
        d.str(t.Name);
        d.vec(t.Frames);
    }
    return d.h;
}

// Every real file's model digest (or its failure message), one a line.
int digests(const std::vector<std::string>& files) {
    for (const std::string& path : files) {
        const std::vector<uint8_t> bytes = tv::files::loadFile(path);
        tv::TMeshModel m;
        try {
            tv::findVectorFileFormat(path).Read(bytes, path, m);
            std::printf("%016llx %s\n", static_cast<unsigned long long>(digestOf(m)), path.c_str());
        } catch (const tv::EngineError& e) {
            std::printf("failed %s: %s\n", path.c_str(), e.what());
        }
    }
    return 0;
}

int profile(const char* path, int runs, bool parseOnly) {
    size_t tris = 0;
    const std::vector<uint8_t> bytes = tv::files::loadFile(path);
    EngineCreate();
    for (int i = 0; i < runs; ++i) {
        if (parseOnly) {
            tv::TMeshModel m;
            tv::findVectorFileFormat(path).Read(bytes, path, m);
            tris = trianglesOf(m);
        } else {
            const double ff = FreeformCreate(path, 0, 0, 0);
            if (ff == 0) std::printf("refused: %s\n", EngineGetLastError());
            tris = trianglesOf(ff);
            EngineDestroy();
            EngineCreate();
        }
    }
    EngineDestroy();
    std::printf("%d runs, %zu triangles\n", runs, tris);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && (std::strcmp(argv[1], "--profile") == 0 || std::strcmp(argv[1], "--profile-parse") == 0))
        return profile(argv[2], std::atoi(argv[3]), argv[1][9] == '-');
    const bool digest = argc >= 2 && std::strcmp(argv[1], "--digest") == 0;
    const std::string only = argc == 2 && !digest ? argv[1] : argc == 3 && digest ? argv[2] : "";

    const fs::path root = "/usr/share/assimp/models";
    std::vector<std::string> files = realFiles(root);
    if (files.empty()) std::printf("no test models under %s (Debian assimp-testmodels)\n", root.string().c_str());
    fs::path tmp = fs::temp_directory_path();
    std::string big = only.empty() || std::string("bench_grid_1m.obj").find(only) != std::string::npos
                          ? generateObj(tmp)
                          : std::string();
    if (!big.empty()) files.push_back(big);
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const std::string& f) { return f.find(only) == std::string::npos; }),
                files.end());
    if (digest) {
        digests(files);
        if (!big.empty()) fs::remove(big);
        return 0;
    }

    std::printf("%-52s %9s %9s %9s %7s %9s %9s\n", "file", "parse ms", "load ms", "assimp ms", "ratio", "triangles",
                "assimp tri");
    EngineCreate();
    {
        Contender teardown{[] { EngineDestroy(); }};
        teardown.after = [] { EngineCreate(); };
        race({&teardown}, 201);
        std::printf("%-52s %9s %9.3f\n", "(empty engine teardown)", "", teardown.median());
    }
    int counted = 0, within = 0;
    std::vector<std::string> misses;
    for (const std::string& path : files) {
        const std::string shown = path.rfind(root.string(), 0) == 0 ? path.substr(root.string().size() + 1)
                                                                     : fs::path(path).filename().string();
        size_t tris = 0, theirTris = 0;
        std::string refusal;
        const std::vector<uint8_t> bytes = tv::files::loadFile(path);
        const tv::VectorFileFormat& format = tv::findVectorFileFormat(path);
        Contender parse{[&] {
            tv::TMeshModel m;
            try {
                format.Read(bytes, path, m);
            } catch (const tv::EngineError&) {
            }
        }};
        Contender load{[&] {
            const double ff = FreeformCreate(path.c_str(), 0, 0, 0);
            if (ff == 0) refusal = EngineGetLastError();
            tris = ff ? trianglesOf(ff) : 0;
            EngineDestroy();
        }};
        load.after = [] { EngineCreate(); };
        bool theirsFailed = false;
        Contender theirs{[&] {
            const aiScene* s = aiImportFile(path.c_str(), 0);
            theirsFailed = s == nullptr;
            theirTris = trianglesOf(s);
            aiReleaseImport(s);
        }};
        race({&parse, &load, &theirs}, path == big ? 7 : 201);
        const double ratio = load.median() / theirs.median();
        std::printf("%-52s %9.3f %9.3f %9.3f %7.2f %9zu %9zu", shown.c_str(), parse.median(), load.median(),
                    theirs.median(), ratio, tris, theirTris);
        if (!refusal.empty()) std::printf("  refused: %s", refusal.c_str());
        if (theirsFailed) std::printf("  assimp failed: %s", aiGetErrorString());
        std::printf("\n");
        std::fflush(stdout);
        if (refusal.empty() && !theirsFailed && path != big) {
            ++counted;
            if (ratio <= 0.5) ++within;
            else misses.push_back(shown + " " + std::to_string(ratio).substr(0, 4) + "x");
        }
    }
    EngineDestroy();
    std::printf("\n%d of %d files both engines load are at most 0.5x assimp's time\n", within, counted);
    for (const std::string& m : misses) std::printf("  over: %s\n", m.c_str());
    if (!big.empty()) fs::remove(big);
    return 0;
}

// A host that rebuilds its scene level after level: a scene of every kind
// (primitives, a compiled group, textured materials, freeforms from real
// model files, viewers with anti-aliasing, picks, copies to textures) built,
// rendered and destroyed again and again must hand every GL object back and
// keep the process's memory flat. Run under a display (xvfb-run).
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/gl_counts.h"
#include "tests/support/host_window.h"
#include "torvane.h"

namespace fs = std::filesystem;

namespace {

constexpr int W = 96, H = 72;
const fs::path kModels = "/usr/share/assimp/models";

std::string lastError() { return EngineGetLastError(); }

// Resident size once the allocator has handed its free pages back, so that
// the figure is what the process holds, not what the allocator caches.
long residentBytes() {
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// What one level of a host makes; every call must succeed.
struct Level {
    double viewer = 0, second = 0, camera = 0, cube = 0;
    tv::test::GLCounts during{};
};

#define REQUIRE_OK(call) ASSERT_NE((call), 0.0) << #call << ": " << lastError()

void buildAndRender(const tv::test::HostWindow& host, Level& l) {
    REQUIRE_OK(EngineCreate());
    const double lib = MaterialLibraryCreate();
    REQUIRE_OK(lib);
    REQUIRE_OK(MaterialLibraryActivate(lib));
    // A picture from a real file, and two materials that frames get copied into.
    REQUIRE_OK(MaterialCreate("skin", (kModels / "MD2/faerie2.bmp").c_str()));
    REQUIRE_OK(MaterialCreate("viewerCopy", ""));
    REQUIRE_OK(MaterialCreate("cameraCopy", ""));

    l.camera = CameraCreate(0);
    REQUIRE_OK(l.camera);
    REQUIRE_OK(ObjectSetPosition(l.camera, 0, 2, 9));
    REQUIRE_OK(LightCreate(1, 0));

    l.cube = CubeCreate(1, 1, 1, 0);
    REQUIRE_OK(l.cube);
    REQUIRE_OK(ObjectSetMaterial(l.cube, "skin"));
    const double sphere = SphereCreate(0.5, 16, 8, 0);
    REQUIRE_OK(sphere);
    REQUIRE_OK(ObjectSetMaterial(sphere, "viewerCopy"));
    REQUIRE_OK(ObjectSetPosition(sphere, 2, 0, 0));
    const double group = DummycubeCreate(0);
    REQUIRE_OK(group);
    REQUIRE_OK(TorusCreate(0.2, 0.6, 16, 8, group));
    REQUIRE_OK(TeapotCreate(group));
    REQUIRE_OK(DodecahedronCreate(group));
    REQUIRE_OK(DummycubeAmalgamate(group, 1));  // drawn from a display list
    REQUIRE_OK(ObjectSetPosition(group, -2, 0, 0));
    const double plane = PlaneCreate(0, 4, 4, 2, 2, 0);
    REQUIRE_OK(plane);
    REQUIRE_OK(ObjectSetMaterial(plane, "cameraCopy"));

    for (const char* model : {"MD2/sydney.md2", "OBJ/WusonOBJ.obj", "3DS/RotatingCube.3DS"}) {
        const double ff = FreeformCreate((kModels / model).c_str(), MaterialLibraryCreate(), 0, 0);
        ASSERT_NE(ff, 0.0) << model << ": " << lastError();
        REQUIRE_OK(ObjectSetScale(ff, 0.05, 0.05, 0.05));
    }

    l.viewer = ViewerCreate(0, 0, W, H, host.handle());
    REQUIRE_OK(l.viewer);
    REQUIRE_OK(ViewerSetCamera(l.viewer, l.camera));
    REQUIRE_OK(ViewerSetAntiAliasing(l.viewer, 4));
    l.second = ViewerCreate(0, W / 2, W / 2, H / 2, host.handle());
    REQUIRE_OK(l.second);
    REQUIRE_OK(ViewerSetCamera(l.second, l.camera));
    REQUIRE_OK(ViewerSetAntiAliasing(l.second, 2));

    for (int frame = 0; frame < 2; ++frame) {
        REQUIRE_OK(ViewerRender(l.viewer));
        REQUIRE_OK(ViewerRender(l.second));
        REQUIRE_OK(ViewerCopyToTexture(l.viewer, "viewerCopy"));
        REQUIRE_OK(CameraCopyToTexture(l.camera, "cameraCopy", 32, 32));
    }
    // Picking draws the scene in selection mode: nothing new may stay.
    ViewerGetPickedObject(l.viewer, W / 2, H / 2);
    ViewerGetPickedObjectsList(l.viewer, 0, 0, W, H, 16, 0);
    l.during = tv::test::liveGLObjects();
    REQUIRE_OK(EngineDestroy());
}

class Soak : public ::testing::Test {
protected:
    void SetUp() override {
        if (!host.ok()) GTEST_SKIP() << "no X display";
        if (!fs::is_directory(kModels)) GTEST_SKIP() << "assimp-testmodels is not installed";
    }
    tv::test::HostWindow host{W, H};
};

}  // namespace

// Heap bytes in use: what a leak of the engine's own grows, free of the
// page-level noise in the resident size.
size_t heapInUse() {
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

TEST_F(Soak, EveryKindOfSceneGivesEveryGLObjectBackAndMemoryStaysFlat) {
    // The driver's rasterizer threads come and go with each viewer; with an
    // arena each, the resident size would step by whole arenas as new ones
    // get touched. One arena keeps the figure about the engine.
    mallopt(M_ARENA_MAX, 1);
    // The sanitizer run repeats fewer levels (TORVANE_SOAK_CYCLES).
    const char* cyclesVar = std::getenv("TORVANE_SOAK_CYCLES");
    const int cycles = cyclesVar ? std::max(std::atoi(cyclesVar), 2) : 100;
    const int warmUp = std::min(10, cycles - 1);
    const tv::test::GLCounts start = tv::test::liveGLObjects();
    long warmResident = 0;
    size_t warmHeap = 0;
    std::string trail;  // resident kB every ten levels, for the message
    for (int cycle = 0; cycle < cycles; ++cycle) {
        Level l;
        buildAndRender(host, l);
        if (HasFatalFailure()) return;
        if (cycle == 0) {
            if (l.during[1] == 0) GTEST_SKIP() << "no OpenGL for the viewers";
            // The scene really made one of every kind it is meant to release.
            for (int kind : {0, 1, 2, 3, 4})
                EXPECT_GT(l.during[size_t(kind)], start[size_t(kind)]) << tv::test::kGLObjectKinds[kind];
        }
        const tv::test::GLCounts after = tv::test::liveGLObjects();
        ASSERT_EQ(after, start) << "cycle " << cycle << ": " << tv::test::describe(after) << " (at start "
                                << tv::test::describe(start) << ")";
        if ((cycle + 1) % 10 == 0) trail += " " + std::to_string(residentBytes() / 1024);
        if (cycle + 1 == warmUp) {
            warmResident = residentBytes();
            warmHeap = heapInUse();
        }
    }
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer holds freed memory back in quarantine, so sizes say
    // nothing here; its leak check and the counts above do the work.
    (void)warmHeap;
    (void)warmResident;
    return;
#endif
    const long growth = residentBytes() - warmResident;
    const long heapGrowth = long(heapInUse()) - long(warmHeap);
    // The heap in use is the engine's measure: flat within 1 MB (it grows
    // only by the handle registry's slot per handle, as handles are never
    // reused). The resident size also counts the heap's fragmentation, about
    // 11 kB a level with everything freed (the heap mapping alone grows), so
    // it gets 2 MB: still far below one leaked model a level.
    EXPECT_LT(growth, 2 << 20) << "resident memory grew by " << growth << " bytes over " << cycles - warmUp
                               << " cycles";
    EXPECT_LT(heapGrowth, 1 << 20) << "the heap grew by " << heapGrowth << " bytes";
    std::printf("soak: %d cycles; after warm-up resident %+ld bytes (at %ld), heap %+ld bytes; kB by tens:%s\n",
                cycles, growth, warmResident, heapGrowth, trail.c_str());
}

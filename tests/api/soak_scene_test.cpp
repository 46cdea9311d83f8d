// A host that rebuilds its scene level after level: a scene of every kind
// (primitives, a compiled group, textured, noise and shaded materials,
// freeforms from real model files, actors with skeletons, tags and a blender,
// a terrain with occlusion queries, sprites, text in every font, memory
// viewers with depth shadows, effects and blur, viewers with anti-aliasing,
// picks, copies to textures) built, rendered and destroyed again and again
// must hand every GL object back and keep the process's memory flat. Run
// under a display (xvfb-run).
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

#include "tests/support/actor_fixtures.h"
#include "tests/support/bmp_file.h"
#include "tests/support/gl_counts.h"
#include "tests/support/host_window.h"
#include "torvane.h"

namespace fs = std::filesystem;

namespace {

constexpr int W = 96, H = 72;
const fs::path kModels = "/usr/share/assimp/models";

std::string lastError() { return EngineGetLastError(); }

// Files the scene reads every level, written once: a height map, a font
// picture, a skinned SMD with its animation, and an MD3 tag list.
struct Fixtures {
    fs::path dir = fs::temp_directory_path() / ("torvane_soak_" + std::to_string(::getpid()));
    std::string heights, font, body, walk, tags;
    Fixtures() {
        fs::create_directories(dir);
        heights = (dir / "heights.bmp").string();
        tv::test::writeFile(heights, tv::test::greyBmp(65, 65, [](int x, int y) { return uint8_t((x * 3 + y * 2) & 255); }));
        font = (dir / "font.bmp").string();
        tv::test::writeFile(font, tv::test::colourBmp(256, 96, [](int x, int y) {
            return (x % 16 < 2 || y % 16 < 2) ? 0u : 0xffffffu;
        }));
        const auto text = [&](const char* name, const std::string& t) {
            const std::string p = (dir / name).string();
            tv::test::writeFile(p, std::vector<uint8_t>(t.begin(), t.end()));
            return p;
        };
        body = text("body.smd", tvtest::smdReference());
        walk = text("walk.smd", tvtest::smdAnimation({0, 1, 2}));
        const std::vector<uint8_t> md3 = tvtest::md3Tags({"tag_weapon"}, {{{1, 2, 3}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}});
        tags = (dir / "tags.md3").string();
        tv::test::writeFile(tags, md3);
    }
    ~Fixtures() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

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

void buildAndRender(const tv::test::HostWindow& host, const Fixtures& files, Level& l) {
    REQUIRE_OK(EngineCreate());
    REQUIRE_OK(ShaderSetMessageBoxes(0));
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

    // Actors: a real MD2 with its skin, a skinned SMD with an animation, a
    // tag list placing a child, and a blender adding a pose.
    const double md2 = ActorCreate((kModels / "MD2/faerie.md2").c_str(), lib, 0);
    ASSERT_NE(md2, 0.0) << lastError();
    REQUIRE_OK(ObjectSetScale(md2, 0.05, 0.05, 0.05));
    REQUIRE_OK(ActorSetFrameInterpolation(md2, 1));
    REQUIRE_OK(ActorCopy(md2, 0));
    const double skinned = ActorCreate(files.body.c_str(), 0, 0);
    REQUIRE_OK(skinned);
    REQUIRE_OK(ActorAddObject(skinned, files.walk.c_str()));
    REQUIRE_OK(ActorShowSkeleton(skinned, 1));
    const double blender = AnimationBlenderCreate();
    REQUIRE_OK(blender);
    REQUIRE_OK(AnimationBlenderSetActor(blender, skinned));
    REQUIRE_OK(AnimationBlenderSetAnimation(blender, "walk"));
    REQUIRE_OK(AnimationBlenderSetRatio(blender, 0.5));
    const double tagList = TagListCreate(files.tags.c_str());
    REQUIRE_OK(tagList);
    const double onTag = CubeCreate(0.2, 0.2, 0.2, md2);
    REQUIRE_OK(onTag);
    REQUIRE_OK(TagExportMatrix(md2, tagList, "tag_weapon", onTag));

    // A terrain on a generated height map, its tiles tested for occlusion.
    const double hds = BmpHDSCreate(files.heights.c_str());
    REQUIRE_OK(hds);
    const double terrain = TerrainCreate(0);
    REQUIRE_OK(terrain);
    REQUIRE_OK(TerrainSetHeightData(terrain, hds));
    REQUIRE_OK(TerrainSetTileSize(terrain, 16));
    REQUIRE_OK(TerrainSetOcclusionFrameSkip(terrain, 1));
    REQUIRE_OK(TerrainSetOcclusionTesselate(terrain, 1));
    REQUIRE_OK(ObjectSetScale(terrain, 0.1, 0.1, 0.01));
    REQUIRE_OK(ObjectSetPosition(terrain, -3, -3, -4));

    // Sprites, and text in a bitmap font and a system font.
    REQUIRE_OK(SpriteCreate("skin", 1, 1, 0));
    REQUIRE_OK(HUDSpriteCreate("viewerCopy", 16, 16, 0));
    const double bmpFont = BmpfontCreate(16, 16, 0, 0, 0, 0, 32, 127);
    REQUIRE_OK(bmpFont);
    REQUIRE_OK(BmpfontLoad(bmpFont, files.font.c_str()));
    const double systemFont = WindowsBitmapfontCreate("Arial", -12, 32, 125);
    REQUIRE_OK(systemFont);
    REQUIRE_OK(HUDTextCreate(bmpFont, "level", 0));
    REQUIRE_OK(HUDTextCreate(systemFont, "HUD", 0));
    REQUIRE_OK(FlatTextCreate(bmpFont, "flat", 0));
    REQUIRE_OK(FlatTextCreate(systemFont, "flat", 0));
    REQUIRE_OK(SpaceTextCreate(systemFont, "3D", 0.2, 0));

    // Each shader on a material of its own, and a noise material.
    REQUIRE_OK(MaterialCreate("phong", ""));
    REQUIRE_OK(MaterialCreate("bump", (kModels / "MD2/faerie2.bmp").c_str()));
    REQUIRE_OK(MaterialCreate("cel", ""));
    REQUIRE_OK(MaterialCreate("combined", (kModels / "MD2/faerie2.bmp").c_str()));
    REQUIRE_OK(MaterialNoiseCreate("noise"));
    REQUIRE_OK(MaterialNoiseSetDimensions("noise", 32, 32));
    REQUIRE_OK(MaterialNoiseAnimate("noise", 0.1));
    const double phong = PhongShaderCreate();
    REQUIRE_OK(phong);
    REQUIRE_OK(MaterialSetShader("phong", phong));
    const double bump = BumpShaderCreate();
    REQUIRE_OK(bump);
    REQUIRE_OK(BumpShaderSetMethod(bump, 1));
    REQUIRE_OK(BumpShaderSetSpecularMode(bump, 1));
    REQUIRE_OK(MaterialSetShader("bump", bump));
    const double cel = CelShaderCreate();
    REQUIRE_OK(cel);
    REQUIRE_OK(CelShaderSetOptions(cel, 1, 1));
    REQUIRE_OK(MaterialSetShader("cel", cel));
    const double combiner = TexCombineShaderCreate(lib);
    REQUIRE_OK(combiner);
    REQUIRE_OK(TexCombineShaderAddCombiner(combiner, "Tex0 := Tex0"));
    REQUIRE_OK(TexCombineShaderAddCombiner(combiner, "Tex1 := Tex0 * Tex1"));
    REQUIRE_OK(MaterialSetShader("combined", combiner));
    const char* shaded[] = {"phong", "bump", "cel", "combined", "noise"};
    for (int i = 0; i < 5; ++i) {
        const double ball = SphereCreate(0.4, 12, 6, 0);
        REQUIRE_OK(ball);
        REQUIRE_OK(ObjectSetMaterial(ball, shaded[i]));
        REQUIRE_OK(ObjectSetPosition(ball, -2 + i, 1.5, 0));
    }

    // Effects: a lightning bolt on the cube, and a blur over the view.
    const double thor = ThorFXManagerCreate();
    REQUIRE_OK(thor);
    REQUIRE_OK(ThorFXSetTarget(thor, 0, 2, 0));
    const double bolt = ThorFXCreate(thor);
    REQUIRE_OK(bolt);
    REQUIRE_OK(ObjectSetEffect(l.cube, bolt));
    REQUIRE_OK(BlurCreate(0));

    l.viewer = ViewerCreate(0, 0, W, H, host.handle());
    REQUIRE_OK(l.viewer);
    REQUIRE_OK(ViewerSetCamera(l.viewer, l.camera));
    REQUIRE_OK(ViewerSetAntiAliasing(l.viewer, 4));
    l.second = ViewerCreate(0, W / 2, W / 2, H / 2, host.handle());
    REQUIRE_OK(l.second);
    REQUIRE_OK(ViewerSetCamera(l.second, l.camera));
    REQUIRE_OK(ViewerSetAntiAliasing(l.second, 2));

    // A memory viewer of our own casting depth shadows on the first viewer.
    const double caster = MemoryViewerCreate(48, 48);
    REQUIRE_OK(caster);
    REQUIRE_OK(MemoryViewerSetCamera(caster, l.camera));
    const double shadows = ZShadowsCreate(l.viewer, caster, W, H);
    REQUIRE_OK(shadows);
    REQUIRE_OK(ZShadowsSetSoft(shadows, 1));

    for (int frame = 0; frame < 2; ++frame) {
        REQUIRE_OK(Update(0.05));
        REQUIRE_OK(MemoryViewerRender(caster));
        REQUIRE_OK(ZShadowsCast(shadows));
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
    Fixtures files;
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
        buildAndRender(host, files, l);
        if (HasFatalFailure()) return;
        if (cycle == 0) {
            if (l.during[1] == 0) GTEST_SKIP() << "no OpenGL for the viewers";
            // The scene really made one of every kind it is meant to release.
            // Shader objects live only while a program links, so none is
            // left to see here; the count after the level still covers them.
            for (int kind = 0; kind < tv::test::kGLObjectKindCount; ++kind) {
                if (std::string(tv::test::kGLObjectKinds[kind]) == "shader") continue;
                EXPECT_GT(l.during[size_t(kind)], start[size_t(kind)]) << tv::test::kGLObjectKinds[kind];
            }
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
    // The heap in use is what a leak grows: flat within 256 kB, five times
    // what it grows by here (the tag lists, one a level, which live as long
    // as the process, and a few small blocks a level that the driver's
    // shader compiler keeps for good); a pick of a terrain drawn from buffers
    // kept 7 kB a level in the driver, which this catches. The resident size
    // also counts the pages that long-lived blocks keep when they land among
    // a level's freed ones: a software rasteriser's code generator keeps a
    // few bytes of every kind of code it builds in a new context, a page a
    // build, which grew it by 16 kB a level until the work behind those
    // builds moved to the share root (share_root_work.h;
    // scripts/soak_allocations.sh names such blocks). It stays within 1 MB,
    // which 12 kB more a level already breaks.
    EXPECT_LT(heapGrowth, 256 << 10) << "the heap grew by " << heapGrowth << " bytes";
    EXPECT_LT(growth, 1 << 20) << "resident memory grew by " << growth << " bytes over " << cycles - warmUp
                               << " cycles";
    std::printf("soak: %d cycles; after warm-up resident %+ld bytes (at %ld), heap %+ld bytes; kB by tens:%s\n",
                cycles, growth, warmResident, heapGrowth, trail.c_str());
}

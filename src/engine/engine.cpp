// Engine lifetime, scene-wide settings, PAK archives and time stepping.
#include "platform/files/pak_archive.h"
#include "src/engine/state.h"
#include "src/frame/args.h"
#include "src/frame/call_gate.h"
#include "src/frame/guard.h"
#include "torvane.h"

using namespace tv;
using tv::frame::guard;

namespace {

const frame::ModeRow<TGLObjectsSorting> kSorting[] = {
    {0, TGLObjectsSorting::osInherited},
    {1, TGLObjectsSorting::osNone},
    {2, TGLObjectsSorting::osRenderFarthestFirst},
    {3, TGLObjectsSorting::osRenderBlendedLast},
    {4, TGLObjectsSorting::osRenderNearestFirst},
};

const frame::ModeRow<TGLVisibilityCulling> kCulling[] = {
    {0, TGLVisibilityCulling::vcInherited},
    {1, TGLVisibilityCulling::vcNone},
    {2, TGLVisibilityCulling::vcObjectBased},
    {3, TGLVisibilityCulling::vcHierarchical},
};

}  // namespace

double TV_CALL EngineCreate(void) {
    return guard([] {
        engine::Slots& s = engine::slots();
        // The holder belongs to the scene of the moment, if one is live. A
        // previous holder that belongs to nothing and holds nothing can no
        // longer matter to anyone.
        if (s.holder && !s.holder->Owner() && s.holder->ComponentCount() == 0) delete s.holder;
        auto* holder = new TEmpty(s.scene);
        s.set(s.holder, holder);
        auto* scene = new TGLScene(nullptr);
        s.set(s.scene, scene);
        s.set(s.memoryViewer, new TGLMemoryViewer(scene));
        // A cadencer whose scene was destroyed can no longer be reached by
        // anything; one whose scene lives on is left alone with it.
        if (s.cadencer && !s.cadencer->Scene()) delete s.cadencer;
        auto* cadencer = new TGLCadencer(nullptr);
        s.set(s.cadencer, cadencer);
        cadencer->SetScene(scene);
        cadencer->Mode = TGLCadencerMode::cmManual;
        frame::claimEngineThread();
        return 1.0;
    });
}

double TV_CALL EngineDestroy(void) {
    return guard([] {
        delete &engine::scene();  // the slots drop what it owned
        frame::releaseEngineThread();
        return 1.0;
    });
}

double TV_CALL EngineSetObjectsSorting(double sorting) {
    return guard([&] {
        TGLScene& scene = engine::scene();
        frame::matchReal(sorting, kSorting, scene.ObjectsSorting);
        return 1.0;
    });
}

double TV_CALL EngineSetCulling(double culling) {
    return guard([&] {
        TGLScene& scene = engine::scene();
        frame::matchReal(culling, kCulling, scene.VisibilityCulling);
        return 1.0;
    });
}

double TV_CALL EngineGetMaxTextureUnits(void) { return 0.0; }

double TV_CALL EngineGetMaxTextureSize(void) { return 0.0; }

double TV_CALL SetPakArchive(const char* fileName, double /*unused*/) {
    return guard([&] {
        std::string name = frame::textIn(fileName);
        auto* pak = new TGLVfsPAK(&engine::scene());
        pak->LoadFromFile(name);
        return 1.0;
    });
}

double TV_CALL Update(double step) {
    return guard([&] {
        TGLScene& scene = engine::scene();
        scene.Progress({step, step});
        if (TGLCadencer* c = engine::slots().cadencer) {
            c->Reset();
            c->Progress();
        }
        return 1.0;
    });
}

double TV_CALL TrisRendered(void) { return 1.0; }

const char* TV_CALL EngineGetLastError(void) { return frame::lastError().c_str(); }

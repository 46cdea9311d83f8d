// Thor effects (lightning drawn from objects) and the scene blur.
#include "platform/effects/blur.h"
#include "platform/effects/thor_fx.h"
#include "src/engine/state.h"
#include "src/frame/args.h"
#include "src/frame/guard.h"
#include "src/frame/handles.h"
#include "torvane.h"

using namespace tv;
using tv::frame::guard;
using tv::frame::toSingle;

namespace {

// The setters below resolve their handle here through `get`, while ThorFXCreate uses `getOrNull`
// because an effect may start without a manager.
TGLThorFXManager& manager(double handle) { return frame::get<TGLThorFXManager>(handle); }

// Red, green and blue from the Colour with alpha 1, then the Alpha.
TColorVector colourWithAlpha(double colour, double alpha) {
    // The colour has to be built first: `applyAlpha` edits the finished vector, and a later
    // `toColour` assignment would overwrite the alpha it set.
    TColorVector c = frame::toColour(colour);
    frame::applyAlpha(c, alpha);
    return c;
}

}  // namespace

// The new manager is owned by the current scene and bound to the cadencer that EngineCreate stored
// in the slots, the same one Update resets and progresses. The binding is made once, here, so
// EngineCreate has to run first.
double TV_CALL ThorFXManagerCreate(void) {
    return guard([] {
        auto* m = new TGLThorFXManager(&engine::scene());
        m->Disabled = false;
        m->SetCadencer(engine::slots().cadencer);
        return frame::handleOf(m);
    });
}

// Replaces all three colours on each call, so a caller changing only one must pass the other two
// again with their alphas.
double TV_CALL ThorFXSetColor(double handle, double inner, double innerAlpha, double outer, double outerAlpha,
                              double core, double coreAlpha) {
    return guard([&] {
        TGLThorFXManager& m = manager(handle);
        m.InnerColor = colourWithAlpha(inner, innerAlpha);
        m.OuterColor = colourWithAlpha(outer, outerAlpha);
        m.CoreColor = colourWithAlpha(core, coreAlpha);
        return 1.0;
    });
}

double TV_CALL ThorFXEnableCore(double handle, double on) {
    return guard([&] {
        manager(handle).Core = frame::toFlag(on);
        return 1.0;
    });
}

double TV_CALL ThorFXEnableGlow(double handle, double on) {
    return guard([&] {
        manager(handle).Glow = frame::toFlag(on);
        return 1.0;
    });
}

double TV_CALL ThorFXSetMaxParticles(double handle, double count) {
    return guard([&] {
        manager(handle).SetMaxpoints(frame::toInt(count));
        return 1.0;
    });
}

double TV_CALL ThorFXSetGlowSize(double handle, double size) {
    return guard([&] {
        manager(handle).SetGlowSize(toSingle(size));
        return 1.0;
    });
}

double TV_CALL ThorFXSetVibrate(double handle, double amount) {
    return guard([&] {
        manager(handle).SetVibrate(toSingle(amount));
        return 1.0;
    });
}

double TV_CALL ThorFXSetWildness(double handle, double amount) {
    return guard([&] {
        manager(handle).SetWildness(toSingle(amount));
        return 1.0;
    });
}

double TV_CALL ThorFXSetTarget(double handle, double x, double y, double z) {
    return guard([&] {
        manager(handle).SetTarget({toSingle(x), toSingle(y), toSingle(z)});
        return 1.0;
    });
}

double TV_CALL ThorFXCreate(double managerHandle) {
    return guard([&] {
        TGLScene& scene = engine::scene();
        // A null result is passed on to `SetManager`, so the effect is still created and its
        // handle returned, just with no manager.
        TGLThorFXManager* m = frame::getOrNull<TGLThorFXManager>(managerHandle);
        // Until an object takes it, the scene holds the effect, so one that is
        // never attached still goes with the engine.
        auto* fx = new TGLBThorFX(&scene);
        fx->SetManager(m);
        return frame::handleOf(fx);
    });
}

// Both handles are resolved before `GetOrCreateEffects` gives the object an effect list. A result
// of 1 means the call completed, not that the effect was added: when `CanAdd` refuses, the list
// stays as it was and the result is the same.
double TV_CALL ObjectSetEffect(double object, double effect) {
    return guard([&] {
        TGLBaseSceneObject& obj = frame::get<TGLBaseSceneObject>(object);
        TGLBThorFX& fx = frame::get<TGLBThorFX>(effect);
        TGLObjectEffects& effects = obj.GetOrCreateEffects();
        if (effects.CanAdd(fx)) effects.Add(fx);
        return 1.0;
    });
}

double TV_CALL BlurCreate(double /*unused*/) {
    return guard([] {
        TGLScene& scene = engine::scene();
        TEmpty* holder = engine::slots().holder;
        // The holder has its own slot, apart from the scene's, so having a scene does not prove
        // there is a holder to own the blur.
        if (!holder) fail("The engine has no holder component: call EngineCreate first");
        auto* blur = new TGLBlur(holder);
        // The constructor argument only settles ownership, by the holder; this call is what places
        // the blur in the scene's object tree.
        scene.Objects().AddChild(blur);
        return frame::handleOf(blur);
    });
}

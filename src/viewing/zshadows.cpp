// Depth-buffer shadows cast from a memory viewer onto a viewer's frames.
#include "platform/shadows/zshadows.h"
#include "src/engine/state.h"
#include "src/frame/args.h"
#include "src/frame/guard.h"
#include "src/frame/handles.h"
#include "torvane.h"

using namespace tv;
using tv::frame::guard;

namespace {

TGLZShadows& shadows(double handle) { return frame::get<TGLZShadows>(handle); }

template <class F>
double setFlag(double handle, double on, F field) {
    return guard([&] {
        shadows(handle).*field = frame::toFlag(on);
        return 1.0;
    });
}

}  // namespace

double TV_CALL ZShadowsCreate(double viewer, double caster, double width, double height) {
    return guard([&] {
        TGLScene& scene = engine::scene();
        // Both handles are checked before anything joins the scene.
        TGLSceneViewer& v = frame::get<TGLSceneViewer>(viewer);
        TGLMemoryViewer& c = frame::get<TGLMemoryViewer>(caster);
        auto* z = new TGLZShadows(&scene);
        scene.Objects().AddChild(z);
        z->SetViewer(&v);
        z->SetCaster(&c);
        z->SetWidth(frame::toInt(width));
        z->SetHeight(frame::toInt(height));
        z->Optimise = TOptimise::op16in1;
        return frame::handleOf(z);
    });
}

double TV_CALL ZShadowsCast(double handle) {
    return guard([&] {
        shadows(handle).CastShadow();
        return 1.0;
    });
}

double TV_CALL ZShadowsSetFrustShadow(double handle, double on) { return setFlag(handle, on, &TGLZShadows::FrustShadow); }

double TV_CALL ZShadowsSetSkyShadow(double handle, double on) { return setFlag(handle, on, &TGLZShadows::SkyShadow); }

double TV_CALL ZShadowsSetColor(double handle, double color, double alpha) {
    return guard([&] {
        TGLZShadows& z = shadows(handle);
        TColorVector c = frame::toColour(color);
        frame::applyAlpha(c, alpha);
        z.Color = c;
        return 1.0;
    });
}

double TV_CALL ZShadowsSetSoft(double handle, double on) { return setFlag(handle, on, &TGLZShadows::Soft); }

double TV_CALL ZShadowsSetTolerance(double handle, double tolerance) {
    return guard([&] {
        shadows(handle).SetTolerance(frame::toSingle(tolerance));
        return 1.0;
    });
}

double TV_CALL ZShadowsSetDepthFade(double handle, double on) { return setFlag(handle, on, &TGLZShadows::DepthFade); }

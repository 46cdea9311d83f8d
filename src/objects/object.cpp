// Operations common to every scene object: placing, moving, turning,
// scaling, and copying one object's transformation onto another.
#include "platform/materials/material.h"
#include "platform/scene/base_scene_object.h"
#include "platform/scene/custom_scene_object.h"
#include "src/engine/state.h"
#include "src/frame/args.h"
#include "src/frame/guard.h"
#include "src/frame/handles.h"
#include "torvane.h"

using namespace tv;
using tv::frame::guard;
using tv::frame::toSingle;

namespace {

TGLBaseSceneObject& object(double h) { return frame::get<TGLBaseSceneObject>(h); }

}  // namespace

double TV_CALL ObjectSetMaterial(double h, const char* materialName) {
    return guard([&] {
        std::string name = frame::textIn(materialName);
        auto& o = frame::get<TGLCustomSceneObject>(h);
        // The library active now, and the material it holds under that name
        // now, are what the object keeps.
        auto* library = dynamic_cast<TGLMaterialLibrary*>(engine::slots().activeMaterialLibrary);
        o.Material.SetLibMaterial(library, name);
        return 1.0;
    });
}

double TV_CALL ObjectSetPosition(double h, double x, double y, double z) {
    return guard([&] {
        TGLBaseSceneObject& o = object(h);
        TAffineVector p{toSingle(x), toSingle(y), toSingle(z)};
        requireFinite(p, "a position");
        o.SetPosition(p);
        return 1.0;
    });
}

double TV_CALL ObjectSetPositionY(double h, double y) {
    return guard([&] {
        TGLBaseSceneObject& o = object(h);
        float v = toSingle(y);
        requireFinite(v, "a position");
        TAffineVector p = o.Position().xyz();
        p.y = v;
        o.SetPosition(p);
        return 1.0;
    });
}

double TV_CALL ObjectMove(double h, double distance) {
    return guard([&] {
        object(h).Move(toSingle(distance));
        return 1.0;
    });
}

double TV_CALL ObjectStrafe(double h, double distance) {
    return guard([&] {
        object(h).Strafe(toSingle(distance));
        return 1.0;
    });
}

double TV_CALL ObjectRotate(double h, double pitch, double turn, double roll) {
    return guard([&] {
        TGLBaseSceneObject& o = object(h);
        float p = toSingle(pitch), t = toSingle(turn), r = toSingle(roll);
        // All three are checked first so that a bad one turns nothing.
        requireFinite(TAffineVector{p, t, r}, "rotation angles");
        o.Roll(r);
        o.Turn(t);
        o.Pitch(p);
        return 1.0;
    });
}

double TV_CALL ObjectGetPitch(double h) {
    return guard([&] { return static_cast<double>(object(h).PitchAngle); });
}

double TV_CALL ObjectSetScale(double h, double x, double y, double z) {
    return guard([&] {
        TGLBaseSceneObject& o = object(h);
        TAffineVector s{toSingle(x), toSingle(y), toSingle(z)};
        requireFinite(s, "a scale");
        o.SetScale(s);
        return 1.0;
    });
}

double TV_CALL ObjectExportMatrix(double source, double target) {
    return guard([&] {
        TGLBaseSceneObject& s = object(source);
        TGLBaseSceneObject& t = object(target);
        TMatrix m = s.LocalMatrix();
        t.SetLocalMatrixFrom(m);
        return 1.0;
    });
}

double TV_CALL ObjectExportAbsoluteMatrix(double source, double target) {
    return guard([&] {
        TGLBaseSceneObject& s = object(source);
        TGLBaseSceneObject& t = object(target);
        TMatrix m = s.AbsoluteMatrix();
        t.SetLocalMatrixFrom(m);
        return 1.0;
    });
}

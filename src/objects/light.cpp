// Light sources: creation, colours, attenuation, the spot cone, on and off.
#include "platform/scene/light_source.h"
#include "src/engine/state.h"
#include "src/frame/args.h"
#include "src/frame/create.h"
#include "src/frame/guard.h"
#include "torvane.h"

using namespace tv;
using tv::frame::guard;
using tv::frame::toSingle;

namespace {

const frame::ModeRow<TLightStyle> kStyles[] = {
    {0, TLightStyle::lsSpot},
    {1, TLightStyle::lsOmni},
    {2, TLightStyle::lsParallel},
};

TGLLightSource& light(double h) { return frame::get<TGLLightSource>(h); }

}  // namespace

double TV_CALL LightCreate(double style, double parent) {
    return guard([&] {
        TGLLightSource& l = frame::createSceneObject<TGLLightSource>(engine::scene(), parent);
        frame::matchReal(style, kStyles, l.LightStyle);
        return frame::handleOf(&l);
    });
}

double TV_CALL LightSetAmbientColor(double h, double color) {
    return guard([&] {
        light(h).Ambient = frame::toColour(color);
        return 1.0;
    });
}

double TV_CALL LightSetDiffuseColor(double h, double color) {
    return guard([&] {
        light(h).Diffuse = frame::toColour(color);
        return 1.0;
    });
}

double TV_CALL LightSetSpecularColor(double h, double color) {
    return guard([&] {
        light(h).Specular = frame::toColour(color);
        return 1.0;
    });
}

double TV_CALL LightSetAttenuation(double h, double constant, double linear, double quadratic) {
    return guard([&] {
        TGLLightSource& l = light(h);
        TAffineVector a{toSingle(constant), toSingle(linear), toSingle(quadratic)};
        requireFinite(a, "attenuation factors");
        l.ConstAttenuation = a.x;
        l.LinearAttenuation = a.y;
        l.QuadraticAttenuation = a.z;
        return 1.0;
    });
}

double TV_CALL LightSetShining(double h, double on) {
    return guard([&] {
        light(h).Shining = frame::toFlag(on);
        return 1.0;
    });
}

double TV_CALL LightSetSpotCutoff(double h, double angle) {
    return guard([&] {
        light(h).SetSpotCutOff(toSingle(angle));
        return 1.0;
    });
}

double TV_CALL LightSetSpotExponent(double h, double exponent) {
    return guard([&] {
        TGLLightSource& l = light(h);
        float e = toSingle(exponent);
        requireFinite(e, "a spot exponent");
        l.SpotExponent = e;
        return 1.0;
    });
}

double TV_CALL LightSetSpotDirection(double h, double x, double y, double z) {
    return guard([&] {
        light(h).SetSpotDirection({toSingle(x), toSingle(y), toSingle(z)});
        return 1.0;
    });
}

double TV_CALL LightSetStyle(double h, double style) {
    return guard([&] {
        frame::matchReal(style, kStyles, light(h).LightStyle);
        return 1.0;
    });
}

#pragma once
// The host's numbers for the shaders' settings. Bump codes arrive already
// truncated to integers (1.9 is 1, -0.5 is 0); option values must be exactly
// 0 or 1, and any other value leaves the whole set as it was. False: no
// change.
#include <cstdint>

#include "platform/materials/bump_shader.h"
#include "platform/materials/cel_shader.h"

namespace tv {

namespace shader_codes_detail {
inline bool exactFlag(double v, bool& out) {
    if (v == 1) out = true;
    else if (v == 0) out = false;
    else return false;
    return true;
}
}  // namespace shader_codes_detail

inline bool bumpMethodFromCode(int32_t c, TBumpMethod& out) {
    if (c == 0) out = TBumpMethod::bmDot3TexCombiner;
    else if (c == 1) out = TBumpMethod::bmBasicARBFP;
    else return false;
    return true;
}

inline bool specularModeFromCode(int32_t c, TSpecularMode& out) {
    if (c < 0 || c > 2) return false;
    out = static_cast<TSpecularMode>(c);
    return true;
}

inline bool bumpSpaceFromCode(int32_t c, TBumpSpace& out) {
    if (c < 0 || c > 2) return false;
    out = static_cast<TBumpSpace>(c);
    return true;
}

// The written set never holds boSpecularTexture3.
inline bool bumpOptionsFromValues(double diffuse2, double secondary, double attenuation, double parallax,
                                  TBumpOptions& out) {
    bool f[4];
    const double v[4] = {diffuse2, secondary, attenuation, parallax};
    for (int i = 0; i < 4; ++i)
        if (!shader_codes_detail::exactFlag(v[i], f[i])) return false;
    TBumpOptions o;
    const TBumpOption which[4] = {TBumpOption::boDiffuseTexture2, TBumpOption::boUseSecondaryTexCoords,
                                  TBumpOption::boLightAttenuation, TBumpOption::boParallaxMapping};
    for (int i = 0; i < 4; ++i)
        if (f[i]) o = TBumpOptions(o, which[i]);
    out = o;
    return true;
}

// The written set never holds csoNoBuildShadeTexture.
inline bool celOptionsFromValues(double outlines, double textured, TGLCelShaderOptions& out) {
    bool o = false, t = false;
    if (!shader_codes_detail::exactFlag(outlines, o) || !shader_codes_detail::exactFlag(textured, t)) return false;
    if (o && t) out = {TGLCelShaderOption::csoOutlines, TGLCelShaderOption::csoTextured};
    else if (o) out = {TGLCelShaderOption::csoOutlines};
    else if (t) out = {TGLCelShaderOption::csoTextured};
    else out = {};
    return true;
}

}  // namespace tv

#pragma once
// Cel shading: the light on a surface falls into a few flat bands read from
// a shade texture, and, with csoOutlines, a second pass draws the
// silhouette's back edges as lines of OutlineWidth in OutlineColor.
// csoTextured lays the material's texture over the bands.
//
// Bands (light intensity N.L of the first enabled light, or of a light at
// the eye when none is): below 0.2 the shade is 0.35, below 0.55 it is 0.65,
// else 1; the shade scales the material's diffuse colour.
#include <array>
#include <cstdint>
#include <initializer_list>

#include "platform/core/color.h"
#include "platform/materials/shader.h"
#include "platform/materials/shader_support.h"

namespace tv {

enum class TGLCelShaderOption { csoOutlines, csoTextured, csoNoBuildShadeTexture };

class TGLCelShaderOptions {
public:
    constexpr TGLCelShaderOptions() = default;
    constexpr TGLCelShaderOptions(std::initializer_list<TGLCelShaderOption> options) {
        for (TGLCelShaderOption o : options) bits_ |= bit(o);
    }
    constexpr bool contains(TGLCelShaderOption o) const { return (bits_ & bit(o)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr bool operator==(const TGLCelShaderOptions&) const = default;

private:
    static constexpr unsigned bit(TGLCelShaderOption o) { return 1u << static_cast<unsigned>(o); }
    unsigned bits_ = 0;
};

class TGLCelShader : public TGLShader {
public:
    using TGLShader::TGLShader;
    TV_KIND("cel shader")

    TColorVector OutlineColor{0, 0, 0, 1};
    float OutlineWidth = 3;
    TGLCelShaderOptions CelShaderOptions{TGLCelShaderOption::csoOutlines};

    // The shade texture's texels (intensity 0..1 across them).
    static constexpr int kShadeTexels = 32;
    static std::array<uint8_t, kShadeTexels> shadeTexels();

protected:
    void DoApply(TGLRenderContextInfo& rci, TGLLibMaterial& material) override;
    bool DoUnApply(TGLRenderContextInfo& rci) override;

private:
    TGLSLProgram program_;
    bool refused_ = false;
    gl::Texture shade_;
    TProgramUse use_;
    int pass_ = 0;  // 0 idle, 1 bands drawn, 2 outlines drawn
    bool pushed_ = false;
};

}  // namespace tv

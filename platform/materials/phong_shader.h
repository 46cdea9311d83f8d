#pragma once
// Per-pixel lighting: every enabled light of the scene (omni, spot and
// parallel, with attenuation) evaluated at each pixel with the material's
// colours and shininess, the material's texture laid over the lit colour.
// A highlight smaller than a polygon shows where vertex lighting would miss
// it.
#include <map>
#include <memory>

#include "platform/materials/shader.h"
#include "platform/materials/shader_support.h"

namespace tv {

class TGLPhongShader : public TGLShader {
public:
    using TGLShader::TGLShader;
    TV_KIND("Phong shader")

protected:
    void DoApply(TGLRenderContextInfo& rci, TGLLibMaterial& material) override;
    bool DoUnApply(TGLRenderContextInfo& rci) override;

private:
    struct Uniforms {
        int lit = 0, texMode = 0, fog = 0;
        bool valid = false;
    };
    struct Variant {
        TGLSLProgram program;
        Uniforms sent;
    };
    // By the set of enabled lights (a bit each), built on first use.
    std::map<unsigned, std::unique_ptr<Variant>> variants_;
    bool refused_ = false;  // the driver refused the program: draw without it
    TProgramUse use_;
};

// The vertex program of the per-pixel shaders: eye-space position and
// normal (vEye, vNormal) for the fragments, texture 0's coordinates and the
// colour passed on.
extern const char* const kGlslEyeSpaceVertex;
// The GLSL fog every shader's fragments share: `fogged(colour, eye)` with
// the uniform fogOn.
extern const char* const kGlslFog;
// The GLSL text every lighting shader shares: `lightAt(i, eye, N, V, phong,
// attenuate, diffuse, specular)` adds light i's contribution.
extern const char* const kGlslLighting;
// The GL lights enabled now, as a bit per light.
unsigned enabledLights();

}  // namespace tv

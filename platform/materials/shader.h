#pragma once
// Shaders change how a library material is drawn. A shader is a component of
// its own (owned by the scene) that any number of library materials refer to.
//
// The drawing pass calls Apply before the object's geometry and UnApply after
// it; UnApply returning true asks for the geometry to be drawn once more
// (multi-pass effects such as outlines), after which UnApply is called again.
#include "platform/core/component.h"
#include "platform/core/kind.h"

namespace tv {

struct TGLRenderContextInfo;
class TGLLibMaterial;

// How the shader and the material's own settings combine:
//   ssHighLevel: the shader runs first, then the material is applied over it;
//   ssLowLevel:  the material is applied first, then the shader;
//   ssReplace:   only the shader; the material's settings are not applied.
enum class TGLShaderStyle { ssHighLevel, ssLowLevel, ssReplace };

class TGLShader : public TComponent {
public:
    using TComponent::TComponent;
    TV_KIND("shader")

    // A disabled shader leaves its materials drawn as if they had none.
    bool Enabled = true;
    TGLShaderStyle ShaderStyle = TGLShaderStyle::ssLowLevel;

    void Apply(TGLRenderContextInfo& rci, TGLLibMaterial& material) { DoApply(rci, material); }
    bool UnApply(TGLRenderContextInfo& rci) { return DoUnApply(rci); }

protected:
    virtual void DoApply(TGLRenderContextInfo& rci, TGLLibMaterial& material) = 0;
    // True: draw the geometry again and call UnApply once more.
    virtual bool DoUnApply(TGLRenderContextInfo& rci) = 0;
};

}  // namespace tv

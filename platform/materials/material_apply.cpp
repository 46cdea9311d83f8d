// Applying materials for drawing, fixed function.
//
// A material pushes the GL state it changes and pops it when unapplied, so an
// object's material never leaks into the next object's drawing whatever the
// order of objects or the mix of blending modes.
#include "platform/materials/material.h"
#include "platform/render/gl_loader.h"
#include "platform/render/material_state.h"
#include "platform/render/render_context.h"

namespace tv {

namespace {

bool skipsMaterials(const TGLRenderContextInfo& rci) { return rci.ignoreMaterials || rci.selecting; }

void selectUnit(GLenum unit) {
    if (gl::has(gl::Group::Multitexture)) gl::ActiveTexture(unit);
}

}  // namespace

void TGLMaterial::Apply(TGLRenderContextInfo& rci) {
    if (skipsMaterials(rci)) return;
    glPushAttrib(kMaterialStateBits);
    applyFaceProperties(FrontProperties);
    if (MaterialOptions.contains(TMaterialOption::moNoLighting)) glDisable(GL_LIGHTING);
    if (MaterialOptions.contains(TMaterialOption::moIgnoreFog)) glDisable(GL_FOG);
    applyBlending(BlendingMode);
    selectUnit(GL_TEXTURE0);
    if (!(Texture.Enabled() && Texture.applyToActiveUnit())) glDisable(GL_TEXTURE_2D);
}

void TGLMaterial::UnApply(TGLRenderContextInfo& rci) {
    if (skipsMaterials(rci)) return;
    glPopAttrib();
}

void TGLLibMaterial::Apply(TGLRenderContextInfo& rci) {
    appliedShader_ = appliedOwn_ = appliedTexture2_ = false;
    if (skipsMaterials(rci)) return;
    TGLShader* shader = (shader_ && shader_->Enabled) ? shader_ : nullptr;
    const TGLShaderStyle style = shader ? shader->ShaderStyle : TGLShaderStyle::ssLowLevel;

    auto applyOwn = [&] {
        Material.Apply(rci);
        appliedOwn_ = true;
        if (!gl::has(gl::Group::Multitexture)) return;
        TGLLibMaterial* second = resolveTexture2();
        if (second && second->Material.Texture.Enabled()) {
            gl::ActiveTexture(GL_TEXTURE1);
            appliedTexture2_ = second->Material.Texture.applyToActiveUnit();
            gl::ActiveTexture(GL_TEXTURE0);
        }
    };

    if (shader && style == TGLShaderStyle::ssHighLevel) {
        shader->Apply(rci, *this);
        appliedShader_ = true;
    }
    if (style != TGLShaderStyle::ssReplace) applyOwn();
    if (shader && style != TGLShaderStyle::ssHighLevel) {
        try {
            shader->Apply(rci, *this);
        } catch (...) {
            // A shader that cannot run must not leave the material's state
            // pushed for the rest of the frame.
            if (appliedOwn_) Material.UnApply(rci);
            appliedOwn_ = appliedTexture2_ = false;
            throw;
        }
        appliedShader_ = true;
    }
}

bool TGLLibMaterial::UnApply(TGLRenderContextInfo& rci) {
    if (skipsMaterials(rci)) return false;
    TGLShader* shader = appliedShader_ ? shader_ : nullptr;
    const TGLShaderStyle style = shader ? shader->ShaderStyle : TGLShaderStyle::ssLowLevel;
    if (shader && style != TGLShaderStyle::ssHighLevel) {
        if (shader->UnApply(rci)) return true;  // another pass, material still applied
    }
    if (appliedOwn_) {
        // The pushed state covers the second unit too.
        Material.UnApply(rci);
        appliedOwn_ = appliedTexture2_ = false;
    }
    if (shader && style == TGLShaderStyle::ssHighLevel) {
        if (shader->UnApply(rci)) {
            // The shader was applied under the material: restore that order
            // for the next pass.
            Material.Apply(rci);
            appliedOwn_ = true;
            return true;
        }
    }
    appliedShader_ = false;
    return false;
}

void applyMaterial(TGLMaterial& material, TGLRenderContextInfo& rci) {
    if (TGLLibMaterial* lib = material.LibMaterial())
        lib->Apply(rci);
    else
        material.Apply(rci);
}

bool unApplyMaterial(TGLMaterial& material, TGLRenderContextInfo& rci) {
    if (TGLLibMaterial* lib = material.LibMaterial()) return lib->UnApply(rci);
    material.UnApply(rci);
    return false;
}

void prepareMaterial(TGLMaterial& material) {
    auto prepare = [](TGLTexture& t) {
        if (t.Enabled()) t.prepareHandle();
    };
    TGLLibMaterial* lib = material.LibMaterial();
    if (!lib) {
        prepare(material.Texture);
        return;
    }
    prepare(lib->Material.Texture);
    if (gl::has(gl::Group::Multitexture))
        if (TGLLibMaterial* second = lib->resolveTexture2()) prepare(second->Material.Texture);
}

}  // namespace tv

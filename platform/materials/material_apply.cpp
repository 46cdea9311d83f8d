// Applying materials for drawing, fixed function.
//
// A material pushes the GL state it changes and pops it when unapplied, so an
// object's material never leaks into the next object's drawing whatever the
// order of objects or the mix of blending modes.
#include <algorithm>

#include "platform/materials/material.h"
#include "platform/render/gl_loader.h"
#include "platform/render/render_context.h"

namespace tv {

namespace {

constexpr GLbitfield kMaterialState =
    GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT;

bool skipsMaterials(const TGLRenderContextInfo& rci) { return rci.ignoreMaterials || rci.selecting; }

void applyFaceProperties(const TGLFaceProperties& p) {
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &p.Ambient.x);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &p.Diffuse.x);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &p.Specular.x);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &p.Emission.x);
    // GL refuses exponents above 128 (and would ignore the whole call).
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, static_cast<float>(std::min<int>(p.Shininess, 128)));
    // Unlit drawing takes the current colour: make it the diffuse one.
    glColor4fv(&p.Diffuse.x);
}

void applyBlending(TBlendingMode mode) {
    switch (mode) {
        case TBlendingMode::bmOpaque:
            glDisable(GL_BLEND);
            glDisable(GL_ALPHA_TEST);
            break;
        case TBlendingMode::bmTransparency:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GREATER, 0.0f);
            break;
        case TBlendingMode::bmAdditive:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GREATER, 0.0f);
            break;
        case TBlendingMode::bmAlphaTest50:
            glDisable(GL_BLEND);
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GEQUAL, 0.5f);
            break;
        case TBlendingMode::bmAlphaTest100:
            glDisable(GL_BLEND);
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GEQUAL, 1.0f);
            break;
        case TBlendingMode::bmModulate:
            glEnable(GL_BLEND);
            glBlendFunc(GL_DST_COLOR, GL_ZERO);
            glDisable(GL_ALPHA_TEST);
            break;
    }
}

void selectUnit(GLenum unit) {
    if (gl::has(gl::Group::Multitexture)) gl::ActiveTexture(unit);
}

}  // namespace

void TGLMaterial::Apply(TGLRenderContextInfo& rci) {
    if (skipsMaterials(rci)) return;
    glPushAttrib(kMaterialState);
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

/*
 * Compiles combiner lines on the first draw after a change and applies the result around a
 * material's drawing. The setters go through changed(), which drops the compiled stages and the
 * failure mark so that DoApply() compiles again. DoApply() saves the GL state, binds the two extra
 * textures and sends the stages; DoUnApply() restores that state, using pushed_ to know whether
 * there is any to restore.
 */
#include "platform/materials/texcombine_shader.h"

#include "platform/materials/material.h"

namespace tv {

void TGLTexCombineShader::SetMaterialLibrary(TGLMaterialLibrary* library) {
    library_.set(this, library);
    // The stored names stay but are not looked up again here: after a library change they bind
    // nothing until set anew.
    material3_ = material4_ = nullptr;
    changed();
}

void TGLTexCombineShader::notifyFreed(TComponent* freed) {
    if (library_.drop(freed)) material3_ = material4_ = nullptr;
}

void TGLTexCombineShader::changed() {
    compiled_ = false;
    failed_ = false;
    stages_.clear();
}

void TGLTexCombineShader::AddCombiner(const std::string& line) {
    combiners_.push_back(line);
    changed();
}

void TGLTexCombineShader::SetLibMaterial3Name(const std::string& name) {
    name3_ = name;
    material3_ = library_ ? library_->Materials().GetLibMaterialByName(name) : nullptr;
    changed();
}

void TGLTexCombineShader::SetLibMaterial4Name(const std::string& name) {
    name4_ = name;
    material4_ = library_ ? library_->Materials().GetLibMaterialByName(name) : nullptr;
    changed();
}

void TGLTexCombineShader::DoApply(TGLRenderContextInfo&, TGLLibMaterial&) {
    if (failed_) return;
    const TShaderDriver d = currentShaderDriver();
    if (!compiled_) {
        try {
            stages_ = compileTexCombiners(combiners_, d);
            compiled_ = true;
        } catch (const ETexCombinerError& e) {
            failed_ = true;
            stages_.clear();
            failure_ = std::string(ETexCombinerError::ClassName) + ": " + e.what();
            reportShaderFailure(failure_, true);
            return;
        }
    }
    // Pushed only after compiling has succeeded, so a failed shader leaves pushed_ false and
    // DoUnApply() pops nothing.
    glPushAttrib(GL_TEXTURE_BIT | GL_ENABLE_BIT);
    pushed_ = true;
    if (d.multitexture) {
        auto bind = [&](TGLLibMaterial* m, int unit) {
            // Units count from 0: unit 3 needs a driver with four.
            if (!m || d.textureUnits <= unit || !m->Material.Texture.Enabled()) return;
            gl::ActiveTexture(GLenum(GL_TEXTURE0 + unit));
            m->Material.Texture.applyToActiveUnit();
        };
        bind(material3_, 2);
        bind(material4_, 3);
        gl::ActiveTexture(GL_TEXTURE0);
    }
    applyTexCombiners(stages_);
}

bool TGLTexCombineShader::DoUnApply(TGLRenderContextInfo&) {
    // The saved texture state releases units 2 and 3 and every combiner.
    if (pushed_) glPopAttrib();
    pushed_ = false;
    return false;
}

}  // namespace tv

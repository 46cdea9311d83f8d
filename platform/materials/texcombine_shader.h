#pragma once
// Texture-combiner expressions: each line of Combiners sets one texture
// unit's combiner (see texcombine_compiler.h and docs/texture-combiners.md),
// with the textures of up to two more materials of the shader's library on
// units 2 and 3.
//
// The lines are compiled when a material with the shader is first drawn
// after a change. A line that does not compile, or needs a combiner feature
// the driver lacks, stops the shader from applying anything: the failure is
// reported once ("ETexCombinerError: " and the message) and the shader waits
// for its next change (a new line, a material name) to try again.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/materials/shader.h"
#include "platform/materials/texcombine_compiler.h"

namespace tv {

class TGLMaterialLibrary;

class TGLTexCombineShader : public TGLShader {
public:
    explicit TGLTexCombineShader(TComponent* owner) : TGLShader(owner) {}
    TV_KIND("texture-combiner shader")

    TGLMaterialLibrary* MaterialLibrary() const { return library_.get(); }
    void SetMaterialLibrary(TGLMaterialLibrary* library);

    const std::vector<std::string>& Combiners() const { return combiners_; }
    void AddCombiner(const std::string& line);

    // Looked up in MaterialLibrary when set; a name that matches nothing is
    // kept but binds nothing, even if such a material is added later.
    const std::string& LibMaterial3Name() const { return name3_; }
    const std::string& LibMaterial4Name() const { return name4_; }
    void SetLibMaterial3Name(const std::string& name);
    void SetLibMaterial4Name(const std::string& name);
    TGLLibMaterial* LibMaterial3() const { return material3_; }
    TGLLibMaterial* LibMaterial4() const { return material4_; }

    // The text of the last failure to compile (empty when none), and
    // whether the shader is waiting for a change before trying again.
    const std::string& failure() const { return failure_; }
    bool failed() const { return failed_; }

protected:
    void DoApply(TGLRenderContextInfo& rci, TGLLibMaterial& material) override;
    bool DoUnApply(TGLRenderContextInfo& rci) override;
    void notifyFreed(TComponent* freed) override;

private:
    void changed();

    Observed<TGLMaterialLibrary> library_;
    std::vector<std::string> combiners_;
    std::string name3_, name4_;
    TGLLibMaterial* material3_ = nullptr;  // of library_, which outlives it or tells us
    TGLLibMaterial* material4_ = nullptr;
    std::vector<TCombinerStage> stages_;
    bool compiled_ = false;
    bool failed_ = false;
    std::string failure_;
    bool pushed_ = false;
};

}  // namespace tv

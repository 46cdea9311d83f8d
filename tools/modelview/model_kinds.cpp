#include "model_kinds.h"

#include "platform/meshes/freeform.h"

namespace modelview {

const std::vector<ModelKind>& modelKinds() {
    static const std::vector<ModelKind> kinds = {
        // Animated kinds come here, first: an actor kind takes a file whose
        // probe holds frames (morph targets or a skeleton) and gives the
        // actor's animations to play.
        {"freeform",
         [](const std::string&, const tv::TMeshModel&) { return true; },
         [](tv::TGLScene& scene, tv::TGLMaterialLibrary* library, const std::string& fileName,
            std::unique_ptr<Animations>&) -> tv::TGLBaseMesh* {
             auto* ff = new tv::TGLFreeForm(&scene);
             scene.Objects().AddChild(ff);
             ff->SetMaterialLibrary(library);
             ff->LoadFromFile(fileName);
             return ff;
         }},
    };
    return kinds;
}

}  // namespace modelview

#pragma once
// The kinds of model the viewer opens. Each kind makes its scene object for a
// file and says which animations it can play. A freeform is the kind for
// every model file the engine reads; animated kinds (actors) go before it in
// modelKinds() so that they take the files they can play, and the freeform
// stays the kind that takes the rest.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model_view.h"

namespace modelview {

struct ModelKind {
    const char* name;
    // True when this kind should open the model in `fileName`, whose mesh
    // data `probe` holds (read once with the engine's own readers).
    std::function<bool(const std::string& fileName, const tv::TMeshModel& probe)> takes;
    // Creates the scene object under the scene's root and loads the file into
    // it; `animations` is set when the kind can play any.
    std::function<tv::TGLBaseMesh*(tv::TGLScene& scene, tv::TGLMaterialLibrary* library,
                                   const std::string& fileName, std::unique_ptr<Animations>& animations)>
        open;
};

const std::vector<ModelKind>& modelKinds();

}  // namespace modelview

#pragma once
// One walk of the scene graph that draws it: lights, fog and ambient from the
// buffer's settings, then every visible object from the root, each with its
// model-view matrix and material, in the scene's sorting order and with its
// visibility culling.
#include <vector>

#include "platform/core/color.h"
#include "platform/render/render_context.h"
#include "platform/scene/scene.h"

namespace tv {

struct TRenderPassSettings {
    bool lighting = true;
    TColorVector ambient{0.2f, 0.2f, 0.2f, 1};
    bool fogEnable = false;
    TColorVector fogColor{0, 0, 0, 1};
    float fogStart = 10, fogEnd = 1000;
};

// The sphere test behind culling: false when the sphere (centre in eye space)
// lies wholly outside one of the projection's clip planes.
bool sphereInFrustum(const TMatrix& projection, const TAffineVector& eyeCentre, float radius);

// Draws the scene. The projection is already loaded (picking multiplies its
// pick matrix in first); rci carries the view matrix and the camera. When
// `selectionNames` is given (rci.selecting), each drawn object is named with
// its index in that list.
void renderScene(TGLScene& scene, TGLRenderContextInfo& rci, const TRenderPassSettings& settings,
                 std::vector<TGLBaseSceneObject*>* selectionNames = nullptr);

}  // namespace tv

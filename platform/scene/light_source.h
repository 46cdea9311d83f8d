#pragma once
// Light sources.
//
// For the render pass: once per render, with the camera's view matrix loaded
// as GL_MODELVIEW (OpenGL transforms light positions by the model-view
// matrix current when they are set), call
//     applySceneLights(scene);
// It drives GL_LIGHT0 + i from the light holding slot i of the scene, and
// switches off every slot without a shining light. One light on its own:
//     light.applyToGL(i);
// What either sends is computed by light.glState() without touching GL.
//
// A light takes the lowest free of the scene's eight slots when it joins the
// scene's tree and frees it when it leaves; a light that found all slots
// taken keeps none and lights nothing.
#include "platform/core/color.h"
#include "platform/scene/base_scene_object.h"

namespace tv {

class TGLScene;

enum class TLightStyle { lsSpot, lsOmni, lsParallel };

// What one light hands to OpenGL at a render.
struct TLightGLState {
    bool enabled = false;
    TVector position{0, 0, 1, 0};  // world frame; w = 0 for a directional light
    TAffineVector spotDirection{0, 0, -1};
    float spotCutoff = 180, spotExponent = 0;
    TColorVector ambient, diffuse, specular;
    float constant = 1, linear = 0, quadratic = 0;
};

class TGLLightSource : public TGLBaseSceneObject {
public:
    using TGLBaseSceneObject::TGLBaseSceneObject;
    ~TGLLightSource() override;
    TV_KIND("light source")
    TGLBaseSceneObject* NewCopy(TComponent* owner) const override;

    TLightStyle LightStyle = TLightStyle::lsSpot;
    bool Shining = true;
    TColorVector Ambient{0, 0, 0, 1};
    TColorVector Diffuse{1, 1, 1, 1};
    TColorVector Specular{0, 0, 0, 1};
    float ConstAttenuation = 1, LinearAttenuation = 0, QuadraticAttenuation = 0;
    float SpotExponent = 0;

    // Only 0..90 inclusive and exactly 180 are taken; anything else keeps
    // the previous value.
    float SpotCutOff() const { return spotCutOff_; }
    void SetSpotCutOff(float degrees);
    // w = 0: a direction in the parent's frame (spot) or the light's own
    // frame (parallel).
    const TVector& SpotDirection() const { return spotDirection_; }
    void SetSpotDirection(const TAffineVector& d);

    // The scene slot this light drives (-1: none).
    int LightSlot() const { return slot_; }

    TLightGLState glState() const;
    // Sends glState() to GL_LIGHT0 + index (or switches that light off).
    void applyToGL(int index) const;

protected:
    void sceneChanged(TGLScene* oldScene, TGLScene* newScene) override;

private:
    float spotCutOff_ = 180;
    TVector spotDirection_{0, -1, 0, 0};
    int slot_ = -1;
};

// All eight slots of `scene`; see the top of this file.
void applySceneLights(TGLScene& scene);

}  // namespace tv

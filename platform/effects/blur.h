#pragma once
// The scene blur: a full-view overlay that now and then captures the whole
// scene, through the camera of the last frame, into a small picture of its
// own and draws that picture back over the view additively. Drawing itself
// a little larger while it captures makes successive captures smear into a
// trail behind whatever moves.
#include "platform/render/scene_buffer.h"
#include "platform/scene/custom_scene_object.h"

namespace tv {

enum class TGLBlurPreset { pNone };

class TGLBlur : public TGLCustomSceneObject {
public:
    explicit TGLBlur(TComponent* owner);
    ~TGLBlur() override;
    TV_KIND("blur")

    // Seconds of scene time between two captures.
    double BlurDeltaTime = 0.02;
    // How far the overlay reaches past each edge of the view while it is
    // captured, as fractions of the view's larger side.
    float BlurLeft = 0.01f, BlurTop = 0.01f, BlurRight = 0.01f, BlurBottom = 0.01f;
    int RenderWidth = 256, RenderHeight = 256;
    TGLBlurPreset Preset = TGLBlurPreset::pNone;

    // How many captures the blur has made, and the scene time of the last
    // one (0 before the first).
    int CaptureCount() const { return captures_; }
    double LastCaptureTime() const { return lastCapture_; }

    void DoProgress(const TProgressTimes& t) override;
    void BuildList(TGLRenderContextInfo& rci) override;

private:
    void capture(TGLScene& scene, TGLCamera& camera);

    TGLSceneBuffer buffer_;
    double lastCapture_ = 0;
    int captures_ = 0;
    bool capturing_ = false;
};

}  // namespace tv

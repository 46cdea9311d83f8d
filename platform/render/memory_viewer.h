#pragma once
// An off-screen viewer: renders a scene through a camera into a buffer of its
// own size, with no window. A change of Width or Height drops its context,
// which is re-created at the new size by the next render.
#include "platform/core/component.h"
#include "platform/core/kind.h"
#include "platform/render/scene_buffer.h"
#include "platform/scene/camera.h"

namespace tv {

class TGLMemoryViewer : public TComponent {
public:
    explicit TGLMemoryViewer(TComponent* owner);
    ~TGLMemoryViewer() override;
    TV_KIND("memory viewer")

    int Width = 256;
    int Height = 256;

    TGLCamera* Camera() const { return camera_.get(); }
    void SetCamera(TGLCamera* camera);
    TGLSceneBuffer& Buffer() { return buffer_; }

    // Renders one frame off screen, creating the context first when needed.
    // Without OpenGL nothing is drawn.
    void Render();
    // Copies the last frame into the texture (see TGLSceneBuffer).
    void CopyToTexture(TGLTexture& texture) { buffer_.copyToTexture(texture); }

protected:
    void notifyFreed(TComponent* freed) override;

private:
    Observed<TGLCamera> camera_;
    TGLSceneBuffer buffer_;
    int contextWidth_ = 0, contextHeight_ = 0;
};

}  // namespace tv

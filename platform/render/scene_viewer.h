#pragma once
// A viewer: a child window inside a window of the host, with its own GL
// context, drawing the scene through one camera. Its drawing state lives in
// its Buffer. It is not a scene object; the scene owns it.
#include <memory>

#include "platform/core/component.h"
#include "platform/core/kind.h"
#include "platform/os/native_window.h"
#include "platform/render/scene_buffer.h"
#include "platform/scene/camera.h"

namespace tv {

class TGLSceneViewer : public TComponent {
public:
    explicit TGLSceneViewer(TComponent* owner);
    ~TGLSceneViewer() override;
    TV_KIND("viewer")

    // Largest viewport side: bounds the memory a host's size can ask for.
    static constexpr int kMaxViewportSide = 8192;

    int Top() const { return top_; }
    int Left() const { return left_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetTop(int v);
    void SetLeft(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    bool Enabled = false;

    TGLCamera* Camera() const { return camera_.get(); }
    void SetCamera(TGLCamera* camera);
    TVSyncMode VSync() const { return buffer_.VSync; }
    void SetVSync(TVSyncMode m) { buffer_.VSync = m; }

    TGLSceneBuffer& Buffer() { return buffer_; }
    const TGLSceneBuffer& Buffer() const { return buffer_; }

    // Creates the window inside `host` (0: none, and then nothing is drawn)
    // and its GL context; without OpenGL the window has no context. Fails
    // for a handle that names no window.
    void SetParentWindow(unsigned long long host);
    bool HasWindow() const { return window_ != nullptr; }

    // One frame (also run for each paint request of the window).
    void Render();

protected:
    void notifyFreed(TComponent* freed) override;

private:
    void boundsChanged();

    int top_ = 0, left_ = 0, width_ = 100, height_ = 100;
    bool visible_ = false;
    Observed<TGLCamera> camera_;
    TGLSceneBuffer buffer_;
    std::unique_ptr<os::NativeChildWindow> window_;
};

}  // namespace tv

#include "platform/render/memory_viewer.h"

#include <algorithm>

#include "platform/render/scene_viewer.h"

namespace tv {

TGLMemoryViewer::TGLMemoryViewer(TComponent* owner) : TComponent(owner) {}

TGLMemoryViewer::~TGLMemoryViewer() {
    beginDestroy();
    buffer_.dropContext();
}

void TGLMemoryViewer::SetCamera(TGLCamera* camera) {
    camera_.set(this, camera);
    buffer_.Camera = camera;
}

void TGLMemoryViewer::notifyFreed(TComponent* freed) {
    if (camera_.drop(freed)) buffer_.Camera = nullptr;
}

void TGLMemoryViewer::Render() {
    const int w = std::clamp(Width, 1, TGLSceneViewer::kMaxViewportSide);
    const int h = std::clamp(Height, 1, TGLSceneViewer::kMaxViewportSide);
    if (buffer_.hasContext() && (w != contextWidth_ || h != contextHeight_)) buffer_.dropContext();
    if (!buffer_.hasContext()) {
        buffer_.setContext(os::GLContext::createOffscreen());
        contextWidth_ = w;
        contextHeight_ = h;
    }
    buffer_.setViewportSize(w, h);
    buffer_.render();
}

}  // namespace tv

#include "platform/render/scene_viewer.h"

#include <algorithm>

namespace tv {

TGLSceneViewer::TGLSceneViewer(TComponent* owner) : TComponent(owner) { boundsChanged(); }

TGLSceneViewer::~TGLSceneViewer() {
    beginDestroy();
    // The context goes before the window it draws into.
    buffer_.dropContext();
    window_.reset();
}

void TGLSceneViewer::SetTop(int v) {
    top_ = v;
    boundsChanged();
}
void TGLSceneViewer::SetLeft(int v) {
    left_ = v;
    boundsChanged();
}
void TGLSceneViewer::SetWidth(int v) {
    width_ = v;
    boundsChanged();
}
void TGLSceneViewer::SetHeight(int v) {
    height_ = v;
    boundsChanged();
}

void TGLSceneViewer::boundsChanged() {
    const int w = std::clamp(width_, 0, kMaxViewportSide), h = std::clamp(height_, 0, kMaxViewportSide);
    buffer_.setViewportSize(w, h);
    if (window_) window_->setBounds(left_, top_, w, h);
}

void TGLSceneViewer::SetVisible(bool v) {
    visible_ = v;
    if (window_) window_->setVisible(v);
}

void TGLSceneViewer::SetCamera(TGLCamera* camera) {
    camera_.set(this, camera);
    buffer_.Camera = camera;
}

void TGLSceneViewer::notifyFreed(TComponent* freed) {
    if (camera_.drop(freed)) buffer_.Camera = nullptr;
}

void TGLSceneViewer::SetParentWindow(unsigned long long host) {
    buffer_.dropContext();
    window_.reset();
    if (host == 0) return;
    const int w = std::clamp(width_, 0, kMaxViewportSide), h = std::clamp(height_, 0, kMaxViewportSide);
    window_ = os::NativeChildWindow::create(host, left_, top_, w, h, visible_);
    window_->onPaint = [this] {
        try {
            Render();
        } catch (...) {
            // A paint request has nobody to report to.
        }
    };
    buffer_.setContext(os::GLContext::createForWindow(window_->nativeHandle()));
    if (buffer_.hasContext()) buffer_.setPresentWindow(window_.get());
}

void TGLSceneViewer::Render() {
    os::WindowErrorTrap trap;
    buffer_.render();
}

}  // namespace tv

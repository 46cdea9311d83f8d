#include "platform/shadows/zbuffer.h"

#include <algorithm>

#include "platform/render/gl.h"
#include "platform/render/render_context.h"
#include "platform/render/render_target.h"
#include "platform/render/scene_buffer.h"
#include "platform/render/scene_viewer.h"

namespace tv {

TGLzBuffer::TGLzBuffer(int width, int height, TGLCamera* camera)
    : TComponent(nullptr),
      width_(std::clamp(width, 1, TGLSceneViewer::kMaxViewportSide)),
      height_(std::clamp(height, 1, TGLSceneViewer::kMaxViewportSide)) {
    camera_.set(this, camera);
}

TGLzBuffer::~TGLzBuffer() { beginDestroy(); }

bool TGLzBuffer::ReadFromBuffer(TGLSceneBuffer& buffer) {
    depth_.resize(size_t(width_) * size_t(height_));
    hasData_ = buffer.readDepth(width_, height_, depth_.data());
    viewProjection_ = buffer.lastModelView() * buffer.lastProjection();
    return hasData_;
}

bool TGLzBuffer::ReadCurrentFrame(const TGLRenderContextInfo& rci) {
    // The read sets the frame's rectangle; only what lies outside it is far.
    depth_.resize(size_t(width_) * size_t(height_));
    hasData_ = false;
    if (!rci.target || !rci.target->valid()) {
        fillDepthOutside(width_, height_, 0, 0, depth_.data());
        return false;
    }
    const int w = std::min(width_, rci.target->width()), h = std::min(height_, rci.target->height());
    fillDepthOutside(width_, height_, w, h, depth_.data());
    rci.target->bindDepthForReading();
    readDepthRect(w, h, width_, depth_.data());
    viewProjection_ = rci.modelViewMatrix * rci.projectionMatrix;
    hasData_ = true;
    return true;
}

}  // namespace tv

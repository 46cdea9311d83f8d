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
    if (!BeginCurrentFrame(rci)) return false;
    ReadFrameRows(0, frameRows_);
    return true;
}

bool TGLzBuffer::BeginCurrentFrame(const TGLRenderContextInfo& rci) {
    // The reads set the frame's rectangle; only what lies outside it is far.
    depth_.resize(size_t(width_) * size_t(height_));
    hasData_ = false;
    frameColumns_ = frameRows_ = 0;
    if (!rci.target || !rci.target->valid()) {
        fillDepthOutside(width_, height_, 0, 0, depth_.data());
        return false;
    }
    rci.target->bindDepthForReading();
    frameColumns_ = std::min(width_, rci.target->width());
    frameRows_ = std::min(height_, rci.target->height());
    fillDepthOutside(width_, height_, frameColumns_, frameRows_, depth_.data());
    viewProjection_ = rci.modelViewMatrix * rci.projectionMatrix;
    hasData_ = true;
    return true;
}

void TGLzBuffer::ReadFrameRows(int first, int end) {
    first = std::clamp(first, 0, frameRows_);
    end = std::clamp(end, first, frameRows_);
    if (end > first) readDepthRows(first, frameColumns_, end - first, width_, depth_.data());
}

}  // namespace tv

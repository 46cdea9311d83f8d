/*
 * Copies a frame's depths, with the matrices behind them, into one fixed-size block: whole from a
 * finished scene buffer, or from the frame being drawn, where a second call may fetch the lower
 * rows using the sizes the first left.
 */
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

bool TGLzBuffer::ReadCurrentFrame(const TGLRenderContextInfo& rci, int topRows) {
    // The read sets the frame's rectangle; only what lies outside it is far.
    depth_.resize(size_t(width_) * size_t(height_));
    hasData_ = false;
    // Cleared before the early return, so a later ReadRemainingRows stops before it touches a
    // missing target.
    readWidth_ = unreadRows_ = 0;
    if (!rci.target || !rci.target->valid()) {
        fillDepthOutside(width_, height_, 0, 0, depth_.data());
        return false;
    }
    readWidth_ = std::min(width_, rci.target->width());
    const int h = std::min(height_, rci.target->height());
    fillDepthOutside(width_, height_, readWidth_, h, depth_.data());
    // Rows run bottom-up: the top rows asked for are the last ones.
    unreadRows_ = std::clamp(height_ - std::max(topRows, 0), 0, h);
    rci.target->bindDepthForReading();
    // With both heights 480 and topRows 160, rows 320 to 479 are read now; kAllRows clamps
    // unreadRows_ to 0.
    readDepthRows(unreadRows_, readWidth_, h - unreadRows_, width_, depth_.data());
    viewProjection_ = rci.modelViewMatrix * rci.projectionMatrix;
    // True even while lower rows are outstanding; those keep their earlier values until
    // ReadRemainingRows.
    hasData_ = true;
    return true;
}

void TGLzBuffer::ReadRemainingRows(const TGLRenderContextInfo& rci) {
    if (unreadRows_ <= 0) return;
    rci.target->bindDepthForReading();
    // Fills the same storage without resizing, so pointers taken from Depths() after the first
    // read stay valid.
    readDepthRows(0, readWidth_, unreadRows_, width_, depth_.data());
    unreadRows_ = 0;
}

}  // namespace tv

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
    ReadCurrentRows(rci, nullptr);
    return true;
}

bool TGLzBuffer::BeginCurrentFrame(const TGLRenderContextInfo& rci) {
    // The read sets the frame's rectangle; only what lies outside it is far.
    depth_.resize(size_t(width_) * size_t(height_));
    hasData_ = false;
    readWidth_ = readHeight_ = 0;
    if (!rci.target || !rci.target->valid()) {
        fillDepthOutside(width_, height_, 0, 0, depth_.data());
        return false;
    }
    readWidth_ = std::min(width_, rci.target->width());
    readHeight_ = std::min(height_, rci.target->height());
    fillDepthOutside(width_, height_, readWidth_, readHeight_, depth_.data());
    viewProjection_ = rci.modelViewMatrix * rci.projectionMatrix;
    hasData_ = true;
    return true;
}

void TGLzBuffer::ReadCurrentRows(const TGLRenderContextInfo& rci, TRisingCount* rowsIn) {
    // Bands small enough that the first rows are in soon, large enough that
    // the calls cost nothing beside the copying.
    constexpr int kBand = 16;
    if (rowsIn) rowsIn->raise(height_ - readHeight_);
    if (readHeight_ > 0) {
        rci.target->bindDepthForReading();
        // Rows are bottom-up: the top band is the last.
        for (int end = readHeight_; end > 0; end -= kBand) {
            const int first = std::max(0, end - kBand);
            readDepthRows(first, readWidth_, end - first, width_, depth_.data());
            if (rowsIn) rowsIn->raise(height_ - first);
        }
    }
    if (rowsIn) rowsIn->raise(height_);
}

}  // namespace tv

#include "platform/shadows/zshadows.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/core/error.h"
#include "platform/core/wait_briefly.h"
#include "platform/os/gl_context.h"
#include "platform/render/depth_bits.h"
#include "platform/render/gl.h"
#include "platform/render/projection.h"
#include "platform/render/render_context.h"
#include "platform/render/render_stats.h"
#include "platform/render/render_target.h"
#include "platform/render/software_rasteriser.h"
#include "platform/shadows/layer_blend.h"
#include "platform/shadows/shadow_layer.h"

namespace tv {

TGLZShadows::TGLZShadows(TComponent* owner) : TGLBaseSceneObject(owner) {}

TGLZShadows::~TGLZShadows() { beginDestroy(); }

int TGLZShadows::textureSide(int v) {
    int side = 2;
    while (side < v) side *= 2;
    return side;
}

void TGLZShadows::SetViewer(TGLSceneViewer* viewer) {
    viewer_.set(this, viewer);
    if (viewer) {
        SetWidth(viewer->Width());
        SetHeight(viewer->Height());
    }
}

void TGLZShadows::SetCaster(TGLMemoryViewer* caster) { caster_.set(this, caster); }

void TGLZShadows::SetWidth(int v) {
    width_ = std::clamp(v, 0, TGLSceneViewer::kMaxViewportSide);
    texWidth_ = textureSide(width_);
}

void TGLZShadows::SetHeight(int v) {
    height_ = std::clamp(v, 0, TGLSceneViewer::kMaxViewportSide);
    texHeight_ = textureSide(height_);
}

void TGLZShadows::SetTolerance(float v) {
    requireFinite(v, "The shadow tolerance");
    tolerance_ = v;
}

void TGLZShadows::notifyFreed(TComponent* freed) {
    viewer_.drop(freed);
    caster_.drop(freed);
    TGLBaseSceneObject::notifyFreed(freed);
}

void TGLZShadows::CastShadow() {
    TGLMemoryViewer* caster = caster_.get();
    if (!caster) return;
    TGLCamera* camera = caster->Camera();
    if (!camera) fail("The shadow caster has no camera: give its memory viewer one first");
    if (!casterReader_) casterReader_ = std::make_unique<TGLzBuffer>(caster->Width, caster->Height, camera);
    // An orthogonal caster is a sun: it follows its target over the ground
    // and looks straight down.
    if (camera->CameraStyle == TGLCameraStyle::csOrthogonal) {
        if (TGLBaseSceneObject* target = camera->TargetObject()) {
            const TVector& p = camera->Position();
            camera->SetPosition({target->Position().x, p.y, target->Position().z});
        }
        camera->SetDirection({0, -1, 0});
    }
    try {
        const int before = caster->Buffer().frameCount();
        caster->Render();
        if (caster->Buffer().frameCount() == before)
            fail("The shadow caster could not render: " +
                 (os::glUnavailableReason().empty() ? std::string("no OpenGL context") : os::glUnavailableReason()));
    } catch (...) {
        caster_.set(this, nullptr);
        throw;
    }
    casterReader_->ReadFromBuffer(caster->Buffer());
    const std::vector<uint32_t>& bits = casterReader_->Depths();
    casterDepths_.resize(bits.size());
    for (size_t i = 0; i < bits.size(); ++i) casterDepths_[i] = depthBitsToFloat(bits[i]);
}

void TGLZShadows::BuildList(TGLRenderContextInfo& rci) {
    TGLSceneViewer* viewer = viewer_.get();
    if (!viewer || !caster_ || !casterReader_ || !casterReader_->HasData()) return;
    // Only the viewer's own frames: not the caster's render, not other
    // viewers, not a capture of the scene that happens to use the same camera.
    if (!rci.camera || rci.camera != viewer->Camera() || rci.buffer != &viewer->Buffer()) return;
    if (!viewerReader_) viewerReader_ = std::make_unique<TGLzBuffer>(viewer->Width(), viewer->Height(), viewer->Camera());
    if (!viewerReader_->Camera() || !casterReader_->Camera()) return;
    if (width_ > rci.viewportWidth) SetWidth(rci.viewportWidth);
    if (height_ > rci.viewportHeight) SetHeight(rci.viewportHeight);
    const bool hasLayer = width_ > 0 && height_ > 0;
    // Where the layer goes into the frame part by part, the top third of the
    // depths first: the other threads wake and start on its parts while this
    // one reads the rest (a third did better than a half, a quarter or a
    // sixth; waking a thread takes about that long). Elsewhere, one read.
    const bool inParts = hasLayer && planProcessorBlend(rci);
    const int firstRows = inParts ? viewerReader_->Height() / 3 : TGLzBuffer::kAllRows;
    if (!viewerReader_->ReadCurrentFrame(rci, firstRows)) return;
    auto readRest = [&] { viewerReader_->ReadRemainingRows(rci); };
    if (!hasLayer) return;

    TShadowLayerJob job;
    job.viewer = {nullptr, viewerReader_->Width(), viewerReader_->Height(), viewerReader_->Depths().data()};
    job.caster = {casterDepths_.data(), casterReader_->Width(), casterReader_->Height()};
    TMatrix inverseViewer;
    if (!invertMatrix(viewerReader_->ViewProjection(), inverseViewer)) return readRest();
    job.viewerToCaster = inverseViewer * casterReader_->ViewProjection();
    // a: the colour's alpha in 0..255 (an alpha that is not a number casts none).
    const double alpha = Color.w >= 0 ? std::min(static_cast<double>(Color.w), 1.0) : 0.0;
    job.settings.alpha = static_cast<int>(std::lround(alpha * 255.0));
    job.settings.tolerance = tolerance_;
    job.settings.soft = Soft;
    job.settings.frustShadow = FrustShadow;
    job.settings.skyShadow = SkyShadow;
    job.settings.depthFade = DepthFade;
    job.settings.optimise16in1 = Optimise == TOptimise::op16in1;
    layer_.resize(size_t(width_) * size_t(height_));
    job.width = width_;
    job.height = height_;
    job.out = layer_.data();
    rowSpans_.resize(2 * size_t(height_));
    job.rowSpans = rowSpans_.data();
    if (!inParts || !beginProcessorBlend(rci)) {
        readRest();
        tested_ = computeShadowLayer(job);
        drawLayer(rci);
        return;
    }
    // Each part of the layer goes into the frame as soon as it is made, from
    // the top: this thread (the driver's) reads the frame's pixels under its
    // shadow, blends them and writes them back, making parts itself while
    // the next one is not ready. The pixels stay in its cache from the
    // read to the write; only the layer's bytes come from other threads.
    const TLayerBlend blend(Color.x, Color.y, Color.z);
    std::atomic<int>* partEnds = partEnds_.get();
    job.rowsMade = [&](int y0, int y1) { partEnds[y0].store(y1, std::memory_order_release); };
    std::atomic<int> rowsIn{firstRows};
    job.viewerRowsIn = &rowsIn;
    job.whileMaking = [&](const std::function<bool()>& makeOne) {
        readRest();
        rowsIn.store(viewerReader_->Height(), std::memory_order_release);
        for (int y0 = 0; y0 < height_;) {
            int y1 = 0;
            for (int spins = 0; (y1 = partEnds[y0].load(std::memory_order_acquire)) == 0; ++spins)
                if (!makeOne()) waitBriefly(spins);
            if (readPart(rci, y0, y1)) {
                blendPartPixels(blend);
                copyPart(rci);
            }
            y0 = y1;
        }
    };
    tested_ = computeShadowLayer(job);
    endProcessorBlend(rci);
}

// Drawing after the depth read makes a software rasteriser run a second
// pass over the frame, which costs more than the layer's own work; copying
// the frame's pixels out and back costs a fraction of that. A GPU draws
// the rectangle far cheaper than it copies pixels back and forth.
// Only for single-sampled frames (a multisampled frame is resolved over the
// blend) and whole-pixel shifts.
bool TGLZShadows::planProcessorBlend(const TGLRenderContextInfo& rci) {
    const TRenderTarget* target = rci.target;
    if (!ProcessorBlend || processorBlendFailed_ || !target || !target->valid() || target->samples() != 0 ||
        !gl::has(gl::Group::FramebufferBlit) || !softwareRasteriser())
        return false;
    const float px = Position().x, py = Position().y;
    if (!(std::fabs(px) < 65536.0f && std::fabs(py) < 65536.0f) || px != std::floor(px) || py != std::floor(py))
        return false;
    const int sx = static_cast<int>(px), sy = static_cast<int>(py);
    const int fw = std::min(rci.viewportWidth, target->width()), fh = std::min(rci.viewportHeight, target->height());
    // The layer's columns and rows within the frame.
    TBlendRect& r = blendRect_;
    r.sx = sx;
    r.sy = sy;
    r.frameWidth = fw;
    r.frameHeight = fh;
    r.x0 = std::max(0, -sx);
    r.x1 = std::min(width_, fw - sx);
    r.y0 = std::max(0, -sy);
    r.y1 = std::min(height_, fh - sy);
    if (r.x1 <= r.x0 || r.y1 <= r.y0) {
        // The layer lies outside the frame, which stays as it is.
        r.x1 = r.x0;
        r.y1 = r.y0;
    }
    // Made here: the parts go in while other threads work, and must not fail.
    pixels_.resize(size_t(r.width()) * size_t(r.height()));
    if (partEndRows_ != height_) {
        partEnds_.reset(new std::atomic<int>[size_t(height_)]);
        partEndRows_ = height_;
    }
    for (int y = 0; y < height_; ++y) partEnds_[size_t(y)].store(0, std::memory_order_relaxed);
    return true;
}

bool TGLZShadows::beginProcessorBlend(const TGLRenderContextInfo& rci) {
    const TBlendRect& r = blendRect_;
    const int fw = r.frameWidth, fh = r.frameHeight;
    glPushAttrib(GL_TEXTURE_BIT | GL_PIXEL_MODE_BIT);
    if (gl::has(gl::Group::Multitexture)) gl::ActiveTexture(GL_TEXTURE0);
    // The blended pixels go through a frame-sized texture at their own
    // place, and from there into the frame.
    glBindTexture(GL_TEXTURE_2D, blended_.create());
    if (blendedWidth_ != fw || blendedHeight_ != fh) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, fw, fh, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        blendedWidth_ = fw;
        blendedHeight_ = fh;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    // Framebuffers belong to one context: a frame in another gets its own.
    // Making one every frame costs more than the copy.
    void* context = os::currentEngineContext();
    if (!blendedFbo_ || blendedContext_ != context || blendedFboTexture_ != blended_.name()) {
        blendedFbo_.reset();
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, blendedFbo_.create());
        gl::FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, blended_.name(), 0);
        blendedComplete_ = gl::CheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        blendedContext_ = context;
        blendedFboTexture_ = blended_.name();
        rci.target->bindForDrawing();
    }
    if (!blendedComplete_) {
        processorBlendFailed_ = true;  // drawn from now on, this frame too
        glBindTexture(GL_TEXTURE_2D, 0);
        glPopAttrib();
        return false;
    }
    return true;
}

std::pair<int, int> TGLZShadows::shadowedColumns(int y) const {
    const TBlendRect& r = blendRect_;
    return {std::max(r.x0, rowSpans_[2 * size_t(y)]), std::min(r.x1, rowSpans_[2 * size_t(y) + 1])};
}

bool TGLZShadows::readPart(const TGLRenderContextInfo& rci, int y0, int y1) {
    const TBlendRect& r = blendRect_;
    int lo = r.x1, hi = r.x0, top = -1, bottom = -1;
    for (int y = std::max(y0, r.y0); y < std::min(y1, r.y1); ++y) {
        const auto [first, end] = shadowedColumns(y);
        if (first >= end) continue;
        lo = std::min(lo, first);
        hi = std::max(hi, end);
        if (top < 0) top = y;
        bottom = y + 1;
    }
    if (top < 0) return false;  // nothing in shadow here: the frame stays as it is
    part_ = {lo, hi, top, bottom};
    rci.target->bindForReading();
    // Frame rows run bottom-up: the part's last row is the lowest.
    glReadPixels(r.sx + lo, r.frameHeight - (r.sy + bottom), hi - lo, bottom - top, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels_.data());
    return true;
}

void TGLZShadows::blendPartPixels(const TLayerBlend& blend) {
    const TPartRect& p = part_;
    const size_t w = size_t(p.hi - p.lo);
    for (int y = p.top; y < p.bottom; ++y) {
        const auto [first, end] = shadowedColumns(y);
        if (first < end)
            blend.row(layer_.data() + size_t(y) * size_t(width_) + size_t(p.lo),
                      pixels_.data() + size_t(p.bottom - 1 - y) * w, first - p.lo, end - p.lo);
    }
}

// Into the texture at the part's place in the frame, and from there into the
// frame.
void TGLZShadows::copyPart(const TGLRenderContextInfo& rci) {
    const TBlendRect& r = blendRect_;
    const TPartRect& p = part_;
    const int w = p.hi - p.lo, h = p.bottom - p.top;
    const int fx = r.sx + p.lo, fy = r.frameHeight - (r.sy + p.bottom);
    glTexSubImage2D(GL_TEXTURE_2D, 0, fx, fy, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    rci.target->bindForDrawing();
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, blendedFbo_.name());
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Same size and format both sides: the driver copies, it does not draw.
    gl::BlitFramebuffer(fx, fy, fx + w, fy + h, fx, fy, fx + w, fy + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void TGLZShadows::endProcessorBlend(const TGLRenderContextInfo& rci) {
    rci.target->bindForDrawing();
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopAttrib();
}

void TGLZShadows::drawLayer(const TGLRenderContextInfo& rci) {
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT |
                 GL_TRANSFORM_BIT);
    if (gl::has(gl::Group::Multitexture)) gl::ActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_.create());
    if (allocatedWidth_ != texWidth_ || allocatedHeight_ != texHeight_) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, texWidth_, texHeight_, 0, GL_ALPHA, GL_UNSIGNED_BYTE, nullptr);
        allocatedWidth_ = texWidth_;
        allocatedHeight_ = texHeight_;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_ALPHA, GL_UNSIGNED_BYTE, layer_.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The value is the opacity; the colour's own alpha is already in it.
    glColor4f(Color.x, Color.y, Color.z, 1.0f);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, rci.viewportWidth, rci.viewportHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // One rectangle in effect, drawn as the spans of bands of rows that hold
    // any shadow: a value of 0 leaves its pixel exactly as it was, and a
    // software rasteriser spends a millisecond blending a whole 640 x 480
    // layer.
    const float px = Position().x, py = Position().y;
    const float su = 1.0f / static_cast<float>(texWidth_), sv = 1.0f / static_cast<float>(texHeight_);
    constexpr int kBand = 8;
    glBegin(GL_QUADS);
    countDraw(GL_QUADS, 0);  // one call; its quads count as they are made
    for (int b0 = 0; b0 < height_; b0 += kBand) {
        const int b1 = std::min(b0 + kBand, height_);
        int lo = width_, hi = -1;
        for (int y = b0; y < b1; ++y) {
            const uint8_t* row = layer_.data() + size_t(y) * size_t(width_);
            int x = 0;
            while (x < lo && row[x] == 0) ++x;
            lo = std::min(lo, x);
            if (x == width_) continue;
            int e = width_ - 1;
            while (e > hi && row[e] == 0) --e;
            hi = std::max(hi, e);
        }
        if (hi < lo) continue;
        const float x0 = static_cast<float>(lo), x1 = static_cast<float>(hi + 1);
        const float y0 = static_cast<float>(b0), y1 = static_cast<float>(b1);
        glTexCoord2f(x0 * su, y0 * sv);
        glVertex2f(px + x0, py + y0);
        glTexCoord2f(x0 * su, y1 * sv);
        glVertex2f(px + x0, py + y1);
        glTexCoord2f(x1 * su, y1 * sv);
        glVertex2f(px + x1, py + y1);
        glTexCoord2f(x1 * su, y0 * sv);
        glVertex2f(px + x1, py + y0);
        countDrawCounts({2, 0});
    }
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopAttrib();
}

}  // namespace tv

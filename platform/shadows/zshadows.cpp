#include "platform/shadows/zshadows.h"

#include <algorithm>
#include <cmath>

#include "platform/core/error.h"
#include "platform/os/gl_context.h"
#include "platform/render/gl.h"
#include "platform/render/projection.h"
#include "platform/render/render_context.h"
#include "platform/render/render_stats.h"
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
}

void TGLZShadows::BuildList(TGLRenderContextInfo& rci) {
    TGLSceneViewer* viewer = viewer_.get();
    if (!viewer || !caster_ || !casterReader_ || !casterReader_->HasData()) return;
    // Only the viewer's own frames: not the caster's render, not other
    // viewers, not a capture of the scene that happens to use the same camera.
    if (!rci.camera || rci.camera != viewer->Camera() || rci.buffer != &viewer->Buffer()) return;
    if (!viewerReader_) viewerReader_ = std::make_unique<TGLzBuffer>(viewer->Width(), viewer->Height(), viewer->Camera());
    if (!viewerReader_->Camera() || !casterReader_->Camera()) return;
    if (!viewerReader_->ReadCurrentFrame(rci)) return;
    if (width_ > rci.viewportWidth) SetWidth(rci.viewportWidth);
    if (height_ > rci.viewportHeight) SetHeight(rci.viewportHeight);
    if (width_ <= 0 || height_ <= 0) return;

    TShadowLayerJob job;
    job.viewer = {nullptr, viewerReader_->Width(), viewerReader_->Height(), viewerReader_->Depths().data()};
    job.caster = {nullptr, casterReader_->Width(), casterReader_->Height(), casterReader_->Depths().data()};
    TMatrix inverseViewer;
    if (!invertMatrix(viewerReader_->ViewProjection(), inverseViewer)) return;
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
    tested_ = computeShadowLayer(job);
    drawLayer(rci);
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

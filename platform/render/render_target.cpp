#include "platform/render/render_target.h"

#include <algorithm>
#include <cstring>

namespace tv {

TRenderTarget::~TRenderTarget() = default;

int maxRenderbufferSize() {
    GLint v = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &v);
    return v > 0 ? v : 4096;
}

namespace {
GLuint makeRenderbuffer(GLenum format, int w, int h, int samples) {
    GLuint rb = 0;
    gl::GenRenderbuffers(1, &rb);
    gl::BindRenderbuffer(GL_RENDERBUFFER, rb);
    if (samples > 0)
        gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
    else
        gl::RenderbufferStorage(GL_RENDERBUFFER, format, w, h);
    return rb;
}

GLuint makeFramebuffer(GLuint colour, GLuint depth) {
    GLuint fb = 0;
    gl::GenFramebuffers(1, &fb);
    gl::BindFramebuffer(GL_FRAMEBUFFER, fb);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    return fb;
}
}  // namespace

bool TRenderTarget::ensure(int width, int height, int samples) {
    if (!gl::has(gl::Group::Framebuffers)) return false;
    if (!gl::has(gl::Group::FramebufferBlit)) samples = 0;
    if (samples > 0) {
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        samples = std::min(samples, static_cast<int>(maxSamples));
        if (samples < 2) samples = 0;
    }
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (valid() && width == width_ && height == height_ && samples == samples_) return true;
    release();
    colour_ = makeRenderbuffer(GL_RGBA8, width, height, 0);
    depth_ = makeRenderbuffer(GL_DEPTH24_STENCIL8, width, height, 0);
    resolveFbo_ = makeFramebuffer(colour_, depth_);
    bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok && samples > 0) {
        msColour_ = makeRenderbuffer(GL_RGBA8, width, height, samples);
        msDepth_ = makeRenderbuffer(GL_DEPTH24_STENCIL8, width, height, samples);
        msFbo_ = makeFramebuffer(msColour_, msDepth_);
        if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // Multisampling is a nicety: fall back to the plain buffer.
            gl::DeleteFramebuffers(1, &msFbo_);
            gl::DeleteRenderbuffers(1, &msColour_);
            gl::DeleteRenderbuffers(1, &msDepth_);
            msFbo_ = msColour_ = msDepth_ = 0;
            samples = 0;
        }
    }
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        release();
        return false;
    }
    width_ = width;
    height_ = height;
    samples_ = samples;
    return true;
}

void TRenderTarget::release() {
    if (gl::has(gl::Group::Framebuffers)) {
        GLuint fbs[2] = {msFbo_, resolveFbo_};
        GLuint rbs[4] = {msColour_, msDepth_, colour_, depth_};
        gl::DeleteFramebuffers(2, fbs);
        gl::DeleteRenderbuffers(4, rbs);
    }
    msFbo_ = msColour_ = msDepth_ = resolveFbo_ = colour_ = depth_ = 0;
    width_ = height_ = samples_ = 0;
}

void TRenderTarget::bindForDrawing() const { gl::BindFramebuffer(GL_FRAMEBUFFER, msFbo_ ? msFbo_ : resolveFbo_); }

void TRenderTarget::resolve() const {
    if (msFbo_) {
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        gl::BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_,
                            GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    }
    bindForReading();
}

void TRenderTarget::bindForReading() const {
    gl::BindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
}

void readDepthRect(int width, int height, int rowLength, float* out) {
    if (width <= 0 || height <= 0) return;
    static_assert(sizeof(GLuint) == sizeof(float));
    // The integers land where their floats go and are converted in place.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, out);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    constexpr double kScale = 1.0 / 4294967295.0;
    for (int y = 0; y < height; ++y) {
        float* row = out + size_t(y) * size_t(rowLength);
        for (int x = 0; x < width; ++x) {
            GLuint v;
            std::memcpy(&v, row + x, sizeof v);
            row[x] = static_cast<float>(v * kScale);
        }
    }
}

void TRenderTarget::bindDepthForReading() const {
    if (!msFbo_) return;  // drawing goes straight into the readable buffer
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    gl::BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, msFbo_);
}

void TRenderTarget::presentToWindow(int windowWidth, int windowHeight) const {
    if (!valid()) return;
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    if (gl::has(gl::Group::FramebufferBlit))
        gl::BlitFramebuffer(0, 0, width_, height_, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    bindForReading();
}

}  // namespace tv

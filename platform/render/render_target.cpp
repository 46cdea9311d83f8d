#include "platform/render/render_target.h"

#include <algorithm>
#include <cstring>

#include "platform/render/share_root_work.h"
#include "platform/render/software_rasteriser.h"

namespace tv {

TRenderTarget::~TRenderTarget() = default;

void TRenderTarget::abandon() {
    msFbo_.abandon();
    resolveFbo_.abandon();
    // Renderbuffers are shared, so they outlive the context and still go.
    release();
}

int maxRenderbufferSize() {
    GLint v = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &v);
    return v > 0 ? v : 4096;
}

namespace {
void makeRenderbuffer(gl::Renderbuffer& rb, GLenum format, int w, int h, int samples) {
    gl::BindRenderbuffer(GL_RENDERBUFFER, rb.create());
    if (samples > 0)
        gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
    else
        gl::RenderbufferStorage(GL_RENDERBUFFER, format, w, h);
}

void makeFramebuffer(gl::Framebuffer& fb, const gl::Renderbuffer& colour, const gl::Renderbuffer& depth,
                     GLenum depthFormat) {
    gl::BindFramebuffer(GL_FRAMEBUFFER, fb.create());
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour.name());
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth.name());
    if (depthFormat == GL_DEPTH24_STENCIL8)
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth.name());
}

// A software rasteriser hands depths back on the processor: stored as 32-bit
// fixed point they come back as they are, where 24-bit depths beside stencil
// are unpacked pixel by pixel on the calling thread (0.15 to 0.2 ms for a
// 640 x 480 read, which the shadow layer waits for every frame). Nothing the
// engine draws uses stencil. A GPU keeps the format every driver does well.
GLenum preferredDepthFormat() { return softwareRasteriser() ? GL_DEPTH_COMPONENT32 : GL_DEPTH24_STENCIL8; }

struct Buffers {
    const gl::Renderbuffer &msColour, &msDepth, &colour, &depth;
    GLenum depthFormat;
    gl::Framebuffer &rootMs, &rootResolve;
};

// Resolving samples has a software rasteriser build code of its own in every
// context, so the blit is made in the share root (share_root_work.h), with
// framebuffers of the root's own on the same renderbuffers (kept with the
// target and freed in the root when it lets them go). The driver orders
// work only within a context: what was drawn is finished before the root
// reads it, and the blit before this context reads what it wrote.
bool blitInShareRoot(const Buffers& b, int w, int h, GLbitfield mask) {
    if (!workGoesToShareRoot()) return false;
    glFinish();
    bool done = false;
    inShareRoot([&] {
        if (!b.rootMs) makeFramebuffer(b.rootMs, b.msColour, b.msDepth, b.depthFormat);
        if (!b.rootResolve) makeFramebuffer(b.rootResolve, b.colour, b.depth, b.depthFormat);
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, b.rootMs.name());
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, b.rootResolve.name());
        gl::BlitFramebuffer(0, 0, w, h, 0, 0, w, h, mask, GL_NEAREST);
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        glFinish();
        done = true;
    });
    return done;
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
    GLenum depthFormat = preferredDepthFormat();
    makeRenderbuffer(colour_, GL_RGBA8, width, height, 0);
    makeRenderbuffer(depth_, depthFormat, width, height, 0);
    makeFramebuffer(resolveFbo_, colour_, depth_, depthFormat);
    bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok && depthFormat != GL_DEPTH24_STENCIL8) {
        // A driver that cannot draw into it gets the common format.
        depthFormat = GL_DEPTH24_STENCIL8;
        makeRenderbuffer(depth_, depthFormat, width, height, 0);
        makeFramebuffer(resolveFbo_, colour_, depth_, depthFormat);
        ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (ok && samples > 0) {
        // The same depth format both sides: depths are resolved by copying.
        makeRenderbuffer(msColour_, GL_RGBA8, width, height, samples);
        makeRenderbuffer(msDepth_, depthFormat, width, height, samples);
        makeFramebuffer(msFbo_, msColour_, msDepth_, depthFormat);
        if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // Multisampling is a nicety: fall back to the plain buffer.
            msFbo_.reset();
            msColour_.reset();
            msDepth_.reset();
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
    depthFormat_ = depthFormat;
    return true;
}

void TRenderTarget::release() {
    rootMsFbo_.reset();
    rootResolveFbo_.reset();
    msFbo_.reset();
    resolveFbo_.reset();
    msColour_.reset();
    msDepth_.reset();
    colour_.reset();
    depth_.reset();
    width_ = height_ = samples_ = 0;
}

void TRenderTarget::bindForDrawing() const { gl::BindFramebuffer(GL_FRAMEBUFFER, msFbo_ ? msFbo_.name() : resolveFbo_.name()); }

void TRenderTarget::resolve() const {
    const GLbitfield all = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    if (msFbo_ && !blitInShareRoot({msColour_, msDepth_, colour_, depth_, depthFormat_, rootMsFbo_, rootResolveFbo_}, width_, height_, all)) {
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_.name());
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_.name());
        gl::BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, all, GL_NEAREST);
    }
    bindForReading();
}

void TRenderTarget::bindForReading() const {
    gl::BindFramebuffer(GL_FRAMEBUFFER, resolveFbo_.name());
    glReadBuffer(GL_COLOR_ATTACHMENT0);
}

void readDepthRows(int firstRow, int width, int rows, int rowLength, uint32_t* out) {
    if (width <= 0 || rows <= 0) return;
    static_assert(sizeof(GLuint) == sizeof(uint32_t));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    glReadPixels(0, firstRow, width, rows, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, out + size_t(firstRow) * size_t(rowLength));
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

void readDepthRect(int width, int height, int rowLength, uint32_t* out) { readDepthRows(0, width, height, rowLength, out); }

void fillDepthOutside(int width, int height, int readWidth, int readHeight, uint32_t* out) {
    readWidth = std::clamp(readWidth, 0, width);
    readHeight = std::clamp(readHeight, 0, height);
    for (int y = 0; y < readHeight; ++y)
        std::fill(out + size_t(y) * size_t(width) + size_t(readWidth), out + size_t(y + 1) * size_t(width), UINT32_MAX);
    std::fill(out + size_t(readHeight) * size_t(width), out + size_t(height) * size_t(width), UINT32_MAX);
}

void readDepthRect(int width, int height, int rowLength, float* out) {
    if (width <= 0 || height <= 0) return;
    static_assert(sizeof(uint32_t) == sizeof(float));
    // The integers land where their floats go and are converted in place.
    readDepthRect(width, height, rowLength, reinterpret_cast<uint32_t*>(out));
    for (int y = 0; y < height; ++y) {
        float* row = out + size_t(y) * size_t(rowLength);
        for (int x = 0; x < width; ++x) {
            uint32_t v;
            std::memcpy(&v, row + x, sizeof v);
            row[x] = depthBitsToFloat(v);
        }
    }
}

void TRenderTarget::bindDepthForReading() const {
    if (!msFbo_) {
        // Drawing goes straight into the readable buffer.
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_.name());
        return;
    }
    if (!blitInShareRoot({msColour_, msDepth_, colour_, depth_, depthFormat_, rootMsFbo_, rootResolveFbo_}, width_, height_, GL_DEPTH_BUFFER_BIT)) {
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_.name());
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_.name());
        gl::BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_.name());
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, msFbo_.name());
}

void TRenderTarget::presentToWindow(int windowWidth, int windowHeight) const {
    if (!valid()) return;
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_.name());
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    if (gl::has(gl::Group::FramebufferBlit))
        gl::BlitFramebuffer(0, 0, width_, height_, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    bindForReading();
}

}  // namespace tv

#pragma once
// The framebuffer a viewer renders into: colour and depth, multisampled when
// asked, with a single-sampled copy that holds the finished frame for pixel
// reads, copies and presenting. Needs the owning context current for every
// call; the objects are shared across contexts, the framebuffers are not.
#include <cstdint>

#include "platform/render/depth_bits.h"
#include "platform/render/gl.h"
#include "platform/render/gl_object.h"

namespace tv {

class TRenderTarget {
public:
    TRenderTarget() = default;
    // The names go with it, the framebuffers in the context that made them.
    ~TRenderTarget();
    TRenderTarget(const TRenderTarget&) = delete;
    TRenderTarget& operator=(const TRenderTarget&) = delete;

    // (Re)creates the buffers for this size and sample count (0: none); true
    // when they are complete. Sample counts above the driver's limit are
    // lowered to it.
    bool ensure(int width, int height, int samples);
    void release();
    // For a context about to go: forgets its framebuffers without a GL call
    // (they go with it) and frees the renderbuffers, which are shared.
    void abandon();

    // Binds the buffer the scene is drawn into.
    void bindForDrawing() const;
    // Makes the finished frame readable: resolves the samples when there are
    // any, and binds the single-sampled buffer for reading.
    void resolve() const;
    void bindForReading() const;
    // In the middle of a frame: makes the depths drawn so far readable (the
    // samples resolved into the single-sampled copy when there are any) and
    // binds that copy for reading, the drawing buffer staying bound for
    // drawing.
    void bindDepthForReading() const;
    // Copies the finished frame into the window's back buffer (framebuffer 0).
    void presentToWindow(int windowWidth, int windowHeight) const;

    bool valid() const { return bool(resolveFbo_); }
    int width() const { return width_; }
    int height() const { return height_; }
    int samples() const { return samples_; }

private:
    gl::Framebuffer msFbo_, resolveFbo_;
    // The share root's own framebuffers over the same renderbuffers, where
    // it resolves the samples (render_target.cpp); made on first use.
    mutable gl::Framebuffer rootMsFbo_, rootResolveFbo_;
    gl::Renderbuffer msColour_, msDepth_, colour_, depth_;
    int width_ = 0, height_ = 0, samples_ = 0;
    GLenum depthFormat_ = GL_DEPTH24_STENCIL8;  // of both depth buffers
};

// Reads the depths of the bound read framebuffer's lower-left `width` x
// `height` pixels into `out`, rows `rowLength` floats apart, as values 0..1.
// Read as integers and converted here: drivers convert their fixed-point
// depths to floats several times slower.
void readDepthRect(int width, int height, int rowLength, float* out);
// The same depths as 32-bit fixed-point values (0 .. 2^32 - 1 for 0 .. 1),
// unconverted: a reader that looks at a few of them converts only those,
// with depthBitsToFloat, to exactly the floats the overload above gives.
void readDepthRect(int width, int height, int rowLength, uint32_t* out);
// Rows firstRow .. firstRow + rows - 1 of the same, into their place in `out`.
void readDepthRows(int firstRow, int width, int rows, int rowLength, uint32_t* out);
// Sets the values of a width x height picture (rows width apart) that lie
// outside its lower-left readWidth x readHeight corner to far.
void fillDepthOutside(int width, int height, int readWidth, int readHeight, uint32_t* out);


// The largest side of a framebuffer the current context allows.
int maxRenderbufferSize();

}  // namespace tv

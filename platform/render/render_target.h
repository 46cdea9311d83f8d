#pragma once
// The framebuffer a viewer renders into: colour and depth, multisampled when
// asked, with a single-sampled copy that holds the finished frame for pixel
// reads, copies and presenting. Needs the owning context current for every
// call; the objects are shared across contexts, the framebuffers are not.
#include "platform/render/gl.h"

namespace tv {

class TRenderTarget {
public:
    TRenderTarget() = default;
    ~TRenderTarget();  // drops the names only: call release() with the context current first
    TRenderTarget(const TRenderTarget&) = delete;
    TRenderTarget& operator=(const TRenderTarget&) = delete;

    // (Re)creates the buffers for this size and sample count (0: none); true
    // when they are complete. Sample counts above the driver's limit are
    // lowered to it.
    bool ensure(int width, int height, int samples);
    void release();
    // Forgets the names without touching GL (their context is gone).
    void abandon() {
        msFbo_ = msColour_ = msDepth_ = resolveFbo_ = colour_ = depth_ = 0;
        width_ = height_ = samples_ = 0;
    }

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

    bool valid() const { return resolveFbo_ != 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    int samples() const { return samples_; }

private:
    GLuint msFbo_ = 0, msColour_ = 0, msDepth_ = 0;
    GLuint resolveFbo_ = 0, colour_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0, samples_ = 0;
};

// Reads the depths of the bound read framebuffer's lower-left `width` x
// `height` pixels into `out`, rows `rowLength` floats apart, as values 0..1.
// Read as integers and converted here: drivers convert their fixed-point
// depths to floats several times slower.
void readDepthRect(int width, int height, int rowLength, float* out);

// The largest side of a framebuffer the current context allows.
int maxRenderbufferSize();

}  // namespace tv

#pragma once
// A depth reader: a copy of one viewer's depth buffer with the matrices it
// was drawn with. It takes its viewer's size and camera when it is made and
// keeps them; a read takes what the frame holds of that rectangle.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/kind.h"
#include "platform/core/vector_math.h"
#include "platform/scene/camera.h"

namespace tv {

class TGLSceneBuffer;
struct TGLRenderContextInfo;

class TGLzBuffer : public TComponent {
public:
    // Sides are held to 1 .. 8192.
    TGLzBuffer(int width, int height, TGLCamera* camera);
    ~TGLzBuffer() override;
    TV_KIND("depth reader")

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Null once the camera it was made with is freed.
    TGLCamera* Camera() const { return camera_.get(); }

    // Bottom-up rows of Width values, as 32-bit fixed point (2^32 - 1 is
    // far; depthBitsToFloat gives the float a depth read would): the shadow
    // test converts only the values it looks at.
    const std::vector<uint32_t>& Depths() const { return depth_; }
    // World -> clip for the frame last read.
    const TMatrix& ViewProjection() const { return viewProjection_; }
    bool HasData() const { return hasData_; }

    // After a finished frame of `buffer`.
    bool ReadFromBuffer(TGLSceneBuffer& buffer);
    // In the middle of a frame: the framebuffer being drawn into, with the
    // pass's matrices (false when there is no frame to read). With topRows,
    // only the picture's top rows are read, and ReadRemainingRows reads the
    // others: threads can start on the top while they come in.
    bool ReadCurrentFrame(const TGLRenderContextInfo& rci, int topRows = kAllRows);
    void ReadRemainingRows(const TGLRenderContextInfo& rci);
    static constexpr int kAllRows = 1 << 30;

protected:
    void notifyFreed(TComponent* freed) override { camera_.drop(freed); }

private:
    int width_, height_;
    Observed<TGLCamera> camera_;
    std::vector<uint32_t> depth_;
    TMatrix viewProjection_ = TMatrix::identity();
    bool hasData_ = false;
    int readWidth_ = 0, unreadRows_ = 0;  // of the frame being read: rows from the bottom
};

}  // namespace tv

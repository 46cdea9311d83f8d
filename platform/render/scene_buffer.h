#pragma once
// The drawing state of a viewer: its context, its framebuffer, the settings
// that belong to a view rather than to the scene, and what the last render
// used (viewport, matrices, camera position), which picking, pixel reads and
// the screen/world conversions describe.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/images/picture.h"
#include "platform/os/gl_context.h"
#include "platform/os/native_window.h"
#include "platform/render/projection.h"
#include "platform/render/render_stats.h"
#include "platform/render/render_target.h"

namespace tv {

class TGLCamera;
class TGLBaseSceneObject;
class TGLTexture;

enum class TGLAntiAliasing { aaDefault, aaNone, aa2x, aa2xHQ, aa4x, aa4xHQ };
enum class TVSyncMode { vsmSync, vsmNoSync };
enum class TFogMode { fmLinear, fmExp, fmExp2 };

struct TGLFogEnvironment {
    TColorVector FogColor{0, 0, 0, 1};
    float FogStart = 10;
    float FogEnd = 1000;
    TFogMode FogMode = TFogMode::fmLinear;
};

// A picked object with the depth range (0..1) at which it drew in the
// rectangle.
struct TPickHit {
    TGLBaseSceneObject* object = nullptr;
    double minDepth = 0, maxDepth = 0;
};

// The resolution the engine assumes for screens.
inline constexpr float kScreenDpi = 96;

class TGLSceneBuffer {
public:
    TGLSceneBuffer();
    ~TGLSceneBuffer();
    TGLSceneBuffer(const TGLSceneBuffer&) = delete;
    TGLSceneBuffer& operator=(const TGLSceneBuffer&) = delete;

    // --- settings ---
    // A colour value (0x00BBGGRR, negative: a system colour), turned into
    // intensities at each render.
    int32_t BackgroundColor = -16777201;
    TColorVector AmbientColor{0.2f, 0.2f, 0.2f, 1};
    bool Lighting = true;
    bool FogEnable = false;
    TGLFogEnvironment FogEnvironment;
    TVSyncMode VSync = TVSyncMode::vsmNoSync;
    TGLAntiAliasing AntiAliasing() const { return antiAliasing_; }
    // A change takes effect at the next render (the framebuffer is rebuilt
    // with the new sample count).
    void SetAntiAliasing(TGLAntiAliasing mode) { antiAliasing_ = mode; }
    // Not owned; the viewer keeps it current.
    TGLCamera* Camera = nullptr;

    // --- context ---
    void setContext(std::unique_ptr<os::GLContext> context);
    // Frees the framebuffer and the context.
    void dropContext();
    // The window a window context draws into, which may take finished frames
    // directly (not owned; null: present through the context only). Cleared
    // with the context.
    void setPresentWindow(os::NativeChildWindow* window) { presentWindow_ = window; }
    bool hasContext() const { return context_ != nullptr; }
    os::GLContext* context() const { return context_.get(); }
    // The viewport: the window's client size (or the off-screen size).
    void setViewportSize(int width, int height);
    int viewportWidth() const { return width_; }
    int viewportHeight() const { return height_; }

    // --- rendering ---
    // One frame: nothing without a context or while already rendering.
    // Presents to the window when the context has one.
    void render();
    bool rendering() const { return rendering_; }
    // Renders into a width x height picture off screen at `dpi`; fails for
    // sizes the driver cannot hold.
    TPicture renderToPicture(int width, int height, float dpi);

    // --- results of the last frame ---
    double framesPerSecond() const { return fps_; }
    int frameCount() const { return frames_; }
    bool hasRendered() const { return frames_ > 0; }
    // What the last frame shown cost (all zero before the first); pictures
    // and picking passes leave it alone.
    const TRenderStats& lastFrameStats() const { return lastFrameStats_; }
    // Pixel reads take top-down y in 1..H (y = H is the bottom row) and x in
    // 0..W-1; outside that they fail with a message.
    uint32_t pixelColor(int x, int yTopDown);
    float pixelDepth(int x, int yTopDown);
    // The last frame's depths, bottom-up rows of `width` values: what the
    // frame holds of that rectangle from its lower-left corner, and 1 (far)
    // wherever it holds nothing. False (all 1) without a frame.
    bool readDepth(int width, int height, float* out);
    // The same as 32-bit fixed-point values (readDepthRect), 2^32 - 1 for far.
    bool readDepth(int width, int height, uint32_t* out);
    // Window <-> world through the last render's matrices.
    TAffineVector screenToWorld(const TAffineVector& window) const;
    TAffineVector worldToScreen(const TAffineVector& world) const;
    TAffineVector lastCameraPosition() const { return cameraPosition_; }
    const TMatrix& lastProjection() const { return projection_; }
    const TMatrix& lastModelView() const { return modelView_; }

    // Every object drawn inside the rectangle (bottom-up centre, size in
    // pixels), nearest first. Empty without a camera or context.
    std::vector<TPickHit> pick(double centreX, double centreY, double width, double height, int expectedCount);
    // Where picks run their selection: in the share root or in this buffer's
    // own context. Unset, the driver decides (share_root_work.h); tests set
    // it to compare the two.
    void setSelectInShareRoot(std::optional<bool> inRoot) { selectInShareRoot_ = inRoot; }

    // Copies the last frame (the whole viewport from its lower-left corner)
    // into the texture: built from the frame the first time, copied into the
    // existing image afterwards.
    void copyToTexture(TGLTexture& texture);

private:
    bool makeCurrent();
    int sampleCount() const;
    // Draws one frame into `target` at the given size; records the matrices
    // when `record`.
    void drawFrame(TRenderTarget& target, int width, int height, float dpi, bool record);
    void requirePixel(int x, int yTopDown) const;
    // Hands the finished frame to the window itself where that beats the
    // context's swap; false when the caller must swap.
    bool showInWindow();

    enum class Presenting { undecided, window, swap };

    std::unique_ptr<os::GLContext> context_;
    TRenderTarget target_;
    TGLAntiAliasing antiAliasing_ = TGLAntiAliasing::aaDefault;
    int width_ = 100, height_ = 100;
    int swapInterval_ = -1;  // as last set on the context (-1: not yet)
    os::NativeChildWindow* presentWindow_ = nullptr;
    Presenting presenting_ = Presenting::undecided;
    std::vector<unsigned char> frameCopy_;
    bool rendering_ = false;
    std::optional<bool> selectInShareRoot_;

    TMatrix projection_ = TMatrix::identity();
    TMatrix modelView_ = TMatrix::identity();
    TAffineVector cameraPosition_{0, 0, 0};
    int frames_ = 0;
    TRenderStats lastFrameStats_;
    double firstCounter_ = 0;
    double fps_ = 0;
};

// Intensities of a colour value: 0x00BBGGRR, or a system colour when negative.
TColorVector colourFromValue(int32_t value);

}  // namespace tv

#pragma once
// Depth-buffer shadows: a scene object that, in its place among its
// parent's children, darkens the pixels of one viewer's frames that a caster
// (a memory viewer standing where the light is) cannot see. The caster's
// depths come from the last Cast(); the viewer's are read when the object is
// drawn, so only objects drawn before it receive shadows.
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/color.h"
#include "platform/render/gl_object.h"
#include "platform/render/memory_viewer.h"
#include "platform/render/scene_viewer.h"
#include "platform/scene/base_scene_object.h"
#include "platform/shadows/zbuffer.h"

namespace tv {

class TLayerBlend;

enum class TOptimise { opNone, op16in1 };

class TGLZShadows : public TGLBaseSceneObject {
public:
    explicit TGLZShadows(TComponent* owner);
    ~TGLZShadows() override;
    TV_KIND("depth shadows object")

    TGLSceneViewer* Viewer() const { return viewer_.get(); }
    // Also takes the viewer's Width and Height.
    void SetViewer(TGLSceneViewer* viewer);
    TGLMemoryViewer* Caster() const { return caster_.get(); }
    void SetCaster(TGLMemoryViewer* caster);

    // The layer's size from the viewer's top-left corner. Held to
    // 0 .. 8192 (no viewport is larger, and frames reduce it to theirs);
    // setting either rebuilds the layer's texture size.
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetWidth(int v);
    void SetHeight(int v);
    // The layer texture's sides: the smallest powers of two, from 2 up, not
    // below Width and Height (64 x 64 before they are first set).
    int TextureWidth() const { return texWidth_; }
    int TextureHeight() const { return texHeight_; }

    TColorVector Color{0, 0, 0, 1};
    bool Soft = false;
    float Tolerance() const { return tolerance_; }
    void SetTolerance(float v);  // finite values only
    bool FrustShadow = false;
    bool SkyShadow = false;
    bool DepthFade = false;
    // op16in1 tests one pixel in sixteen where shadow and light come in
    // large areas.
    TOptimise Optimise = TOptimise::opNone;
    // Under a software rasteriser the shadowed rectangle of a single-sampled
    // frame is blended on the processor, with the arithmetic of an 8-bit
    // blend, rather than drawn; false always draws it.
    bool ProcessorBlend = true;

    // Renders the caster and reads its depths. Nothing without a caster;
    // fails for a caster without a camera. A failing render clears Caster
    // and passes the failure on.
    void CastShadow();

    const TGLzBuffer* CasterReader() const { return casterReader_.get(); }
    // The caster's depths as floats, converted once a cast: every frame's
    // shadow test looks them up all over the picture.
    const std::vector<float>& CasterDepths() const { return casterDepths_; }
    const TGLzBuffer* ViewerReader() const { return viewerReader_.get(); }
    // The last layer drawn (top-down rows of Width values) and how many of
    // its pixels were tested one by one.
    const std::vector<uint8_t>& Layer() const { return layer_; }
    size_t TestedPixels() const { return tested_; }

    void BuildList(TGLRenderContextInfo& rci) override;

protected:
    void notifyFreed(TComponent* freed) override;

private:
    static int textureSide(int v);
    void drawLayer(const TGLRenderContextInfo& rci);
    // Whether the frame's layer is blended on the processor, and where.
    bool planProcessorBlend(const TGLRenderContextInfo& rci);
    // Sets up the copies into the frame; false when they cannot be made.
    bool beginProcessorBlend(const TGLRenderContextInfo& rci);
    // The steps of one part of the layer into the frame, on the driver's
    // thread: the frame's pixels under the shadow of layer rows [y0, y1)
    // read (false when there are none), blended, and copied back.
    bool readPart(const TGLRenderContextInfo& rci, int y0, int y1);
    void blendPartPixels(const TLayerBlend& blend);
    void copyPart(const TGLRenderContextInfo& rci);
    // Layer row y's first column under shadow and one past its last, within
    // the frame.
    std::pair<int, int> shadowedColumns(int y) const;
    void endProcessorBlend(const TGLRenderContextInfo& rci);

    Observed<TGLSceneViewer> viewer_;
    Observed<TGLMemoryViewer> caster_;
    int width_ = 0, height_ = 0;
    int texWidth_ = 64, texHeight_ = 64;
    float tolerance_ = 0.015f;
    std::unique_ptr<TGLzBuffer> casterReader_, viewerReader_;
    std::vector<float> casterDepths_;
    std::vector<uint8_t> layer_;
    size_t tested_ = 0;
    gl::Texture texture_;
    int allocatedWidth_ = 0, allocatedHeight_ = 0;
    // The frame's pixels under the layer, blended on the processor, and
    // what copies them back into the frame.
    struct TBlendRect {
        int sx = 0, sy = 0;                  // the layer's shift
        int frameWidth = 0, frameHeight = 0;
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // layer columns and rows within the frame
        int width() const { return x1 - x0; }
        int height() const { return y1 - y0; }
    } blendRect_;
    // The part on its way into the frame: the layer columns and rows under
    // its shadow, and the frame's pixels there (bottom-up rows, as wide as
    // the part), in room for the whole rectangle made before the parts.
    struct TPartRect {
        int lo = 0, hi = 0, top = 0, bottom = 0;
    } part_;
    std::vector<uint32_t> pixels_;
    // By a part's first row: one past its last once it is made, 0 before.
    std::unique_ptr<std::atomic<int>[]> partEnds_;
    int partEndRows_ = 0;
    std::vector<int> rowSpans_;  // per layer row: first and one past the last value not 0
    gl::Texture blended_;
    gl::Framebuffer blendedFbo_;
    void* blendedContext_ = nullptr;  // the context blendedFbo_ belongs to
    GLuint blendedFboTexture_ = 0;
    int blendedWidth_ = 0, blendedHeight_ = 0;
    bool blendedComplete_ = false;
    bool processorBlendFailed_ = false;
};

}  // namespace tv

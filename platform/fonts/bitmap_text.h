#pragma once
// Text written with a bitmap font: HUD text in window pixels over the scene,
// flat text in its object's own XY plane.
#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/fonts/bitmap_font.h"
#include "platform/render/overlay.h"
#include "platform/scene/custom_scene_object.h"

namespace tv {

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TTextLayout { tlTop, tlCenter, tlBottom };

// What HUD and flat text share: the font reference (dropped when the font is
// freed), the text, the tint, and the laid-out glyph quads, kept until the
// text or the font changes.
class TGLBitmapTextBase : public TGLImmaterialSceneObject {
public:
    // Letters are always blended: the text's own material says so, which
    // also lets the render pass draw it after the opaque objects.
    explicit TGLBitmapTextBase(TComponent* owner) : TGLImmaterialSceneObject(owner) {
        Material.BlendingMode = TBlendingMode::bmTransparency;
    }
    TV_KIND("text")

    TGLCustomBitmapFont* BitmapFont() const { return font_.get(); }
    void SetBitmapFont(TGLCustomBitmapFont* font);
    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);
    // Tint and opacity of the letters; the alpha is not clamped.
    TColorVector ModulateColor{1, 1, 1, 1};
    TAlignment Alignment = TAlignment::taLeftJustify;
    TTextLayout Layout = TTextLayout::tlTop;

    // The current layout in glyph pixels (x right, y down from the origin).
    const std::vector<TGlyphQuad>& Quads();
    // The box of the current layout's letters (x0, y0 inclusive to x1, y1
    // exclusive), and whether no two letters overlap in it; false for no
    // letters. Exact only for layouts without filtering margins.
    bool LettersApart(int& x0, int& y0, int& x1, int& y1);

protected:
    // Whether the letters are drawn one window pixel per glyph pixel on whole
    // pixels, where the glyph quads need no filtering margin (which saves the
    // rasteriser a good share of each small letter).
    virtual bool drawnPixelExact() const { return false; }

public:

protected:
    void notifyFreed(TComponent* freed) override;
    // What every copy of a text takes: font, text, tint and placement rules.
    void assignText(const TGLBitmapTextBase& from);
    // Draws the quads in the loaded frame with the font's texture, blended
    // and tinted; `cullBack` leaves the letters' back side undrawn.
    void drawQuads(TGLRenderContextInfo& rci, bool cullBack);
    // The font's texture bound and the blended, tinted, unlit state set;
    // false when the font has no glyph texture.
    bool setTextState(bool cullBack);
    // Top-left, bottom-left, bottom-right, top-right of each glyph, x and y.
    const std::vector<float>& QuadCorners() {
        Quads();
        return positions_;
    }
    const std::vector<float>& QuadTexCoords() {
        Quads();
        return texCoords_;
    }

private:
    Observed<TGLCustomBitmapFont> font_;
    std::string text_;
    std::vector<TGlyphQuad> quads_;
    std::vector<float> positions_, texCoords_;
    const TGLCustomBitmapFont* laidOutFont_ = nullptr;
    uint64_t laidOutRevision_ = 0;
    bool layoutValid_ = false;
    bool laidOutExact_ = false;
    bool lettersApart_ = false;
    int inkX0_ = 0, inkY0_ = 0, inkX1_ = 0, inkY1_ = 0;
};

// Starts Position.x pixels from the left and Position.y pixels from the top
// of the view; glyph pixels are Scale.x by Scale.y window pixels, turned by
// Rotation (degrees, counter-clockwise on screen) about the start, scaled by
// the render resolution / 96. The transformations of its parents do not
// apply.
class TGLHUDText : public TGLBitmapTextBase, public TGLOverlayDrawing, public TGLBatchedDrawing {
public:
    using TGLBitmapTextBase::TGLBitmapTextBase;
    TV_KIND("HUD text")
    TGLBaseSceneObject* NewCopy(TComponent* owner) const override;

    float Rotation() const { return rotation_; }
    void SetRotation(float degrees);

    TMatrix OverlayModelView(const TGLRenderContextInfo& rci) const override;
    void BuildList(TGLRenderContextInfo& rci) override;
    bool drawnPixelExact() const override { return pixelExact_; }
    // HUD texts of one font draw in runs: scores and labels come by the
    // hundred. Pixel-exact texts whose letters do not overlap draw as one
    // strip each from the font's strips (their own runs), the others letter
    // by letter.
    const void* BatchKey() const override;
    static constexpr size_t kMinStripLetters = 4;
    void AppendToBatch(TQuadBatch& batch, const TMatrix& modelView) override;
    bool PrepareBatchState() override;

private:
    void appendStrip(TQuadBatch& batch, const TMatrix& modelView);

    float rotation_ = 0;
    mutable bool pixelExact_ = false;  // of the frame being drawn, set by OverlayModelView
    mutable bool stripped_ = false;    // of the frame being drawn, set by BatchKey
};

enum class TFlatTextOption { ftoTwoSided };

// Lies in its object's XY plane, one scene unit per glyph pixel, letters
// along +X and lines along -Y; without ftoTwoSided only its front (+Z side)
// is drawn.
class TGLFlatText : public TGLBitmapTextBase {
public:
    using TGLBitmapTextBase::TGLBitmapTextBase;
    TV_KIND("flat text")
    TGLBaseSceneObject* NewCopy(TComponent* owner) const override;

    bool TwoSided = false;  // Options: ftoTwoSided
    void BuildList(TGLRenderContextInfo& rci) override;
};

}  // namespace tv

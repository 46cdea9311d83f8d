#pragma once
// Sprites: textured rectangles that always face the camera, and HUD sprites
// drawn in window pixels over the scene.
#include "platform/render/overlay.h"
#include "platform/scene/custom_scene_object.h"

namespace tv {

class TGLSprite : public TGLCustomSceneObject, public TGLBatchedDrawing {
public:
    using TGLCustomSceneObject::TGLCustomSceneObject;
    TV_KIND("sprite")
    TGLBaseSceneObject* NewCopy(TComponent* owner) const override;

    float Width() const { return width_; }
    float Height() const { return height_; }
    // Negative sizes are kept as given (they mirror the picture); NaN and
    // infinities are refused with a message.
    void SetSize(float width, float height);
    // Degrees, counter-clockwise as the camera sees it.
    float Rotation() const { return rotation_; }
    void SetRotation(float degrees);
    bool MirrorU = false, MirrorV = false;
    // Kept out of the depth buffer (still hidden behind nearer objects).
    bool NoZWrite = false;

    void BuildList(TGLRenderContextInfo& rci) override;
    float BoundingSphereRadius() const override;
    const void* BatchKey() const override;
    void AppendToBatch(TQuadBatch& batch, const TMatrix& modelView) override;

protected:
    void assignSprite(const TGLSprite& from);
    // The four corners (counter-clockwise from the bottom left) in the frame
    // BuildList draws in, given the model-view it was loaded with.
    virtual void corners(const TMatrix& modelView, TAffineVector out[4]) const;
    // Texture coordinates of those corners.
    void texCoords(float s[4], float t[4], float sTiles, float tTiles) const;
    virtual float sTiles() const { return 1; }
    virtual float tTiles() const { return 1; }
    // Corner offsets from the centre, y up, turned by Rotation.
    void offsets(float halfW, float halfH, float ox[4], float oy[4]) const;

    float width_ = 1, height_ = 1;
    float rotation_ = 0;
};

// Centred at Position.x, Position.y window pixels (y from the top) with
// Position.z as depth (visible within -1..1), Width x Height pixels, scaled
// by the render resolution / 96. The transformations of its parents do not
// apply.
class TGLHUDSprite : public TGLSprite, public TGLOverlayDrawing {
public:
    explicit TGLHUDSprite(TComponent* owner);
    TV_KIND("HUD sprite")
    TGLBaseSceneObject* NewCopy(TComponent* owner) const override;

    int XTiles = 1, YTiles = 1;

    TMatrix OverlayModelView(const TGLRenderContextInfo& rci) const override;
    void BuildList(TGLRenderContextInfo& rci) override;

protected:
    void corners(const TMatrix& modelView, TAffineVector out[4]) const override;
    float sTiles() const override { return float(XTiles); }
    float tTiles() const override { return float(YTiles); }

private:
    mutable float dpiScale_ = 1;  // of the frame being drawn, set by OverlayModelView
};

}  // namespace tv

/*
 * Builds a rectangle as a grid of cells with one constant normal. The two style flags are
 * independent: one decides how many cells there are, the other how far the texture coordinates
 * run. Setters store a value and call geometryChanged, and buildGeometry reads the fields.
 */
#include "platform/scene/primitives/plane.h"

namespace tv {

void TGLPlane::SetWidth(float v) {
    width_ = finiteLength(v, "a plane width");
    geometryChanged();
}

void TGLPlane::SetHeight(float v) {
    height_ = finiteLength(v, "a plane height");
    geometryChanged();
}

void TGLPlane::SetXTiles(long long n) {
    xTiles_ = clampCount(n, 1);
    geometryChanged();
}

void TGLPlane::SetYTiles(long long n) {
    yTiles_ = clampCount(n, 1);
    geometryChanged();
}

void TGLPlane::SetStyle(TPlaneStyles s) {
    style_ = s;
    geometryChanged();
}

void TGLPlane::buildGeometry(TPrimitiveGeometry& g) const {
    // A single quad repeats the texture XTiles x YTiles times across it; a
    // grid has one cell per tile, each carrying the texture once.
    bool single = style_.contains(TPlaneStyle::psSingleQuad);
    bool tile = style_.contains(TPlaneStyle::psTileTexture);
    int nx = single ? 1 : xTiles_, ny = single ? 1 : yTiles_;
    // With 4 tiles across and psTileTexture set, s runs from 0 to 4 whether there is one quad or
    // four cells. Without the flag it runs from 0 to 1 over the whole plane, however finely it is
    // divided.
    float sMax = tile ? static_cast<float>(xTiles_) : 1.0f;
    float tMax = tile ? static_cast<float>(yTiles_) : 1.0f;
    const TAffineVector n{0, 0, 1};
    g.addGrid(nx, ny, [&](float u, float v, TPrimitiveGeometry& out) {
        // Subtracting 0.5 centres the rectangle: a width of 2 spans x from -1 to 1.
        out.addVertex({(u - 0.5f) * width_, (v - 0.5f) * height_, 0}, n, u * sMax, v * tMax);
    });
}

TGLBaseSceneObject* TGLPlane::NewCopy(TComponent* owner) const {
    auto* c = new TGLPlane(owner);
    c->width_ = width_, c->height_ = height_;
    c->xTiles_ = xTiles_, c->yTiles_ = yTiles_;
    c->style_ = style_;
    return c;
}

}  // namespace tv

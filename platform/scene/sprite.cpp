#include "platform/scene/sprite.h"

#include <cmath>

#include "platform/render/gl.h"
#include "platform/render/render_context.h"
#include "platform/render/render_stats.h"

namespace tv {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180;
constexpr TAffineVector kFacing{0, 0, 1};
}  // namespace

void TGLSprite::SetSize(float width, float height) {
    requireFinite(width, "a sprite width");
    requireFinite(height, "a sprite height");
    width_ = width;
    height_ = height;
    StructureChanged();
}

void TGLSprite::SetRotation(float degrees) {
    requireFinite(degrees, "a sprite rotation");
    rotation_ = degrees;
    StructureChanged();
}

float TGLSprite::BoundingSphereRadius() const {
    return 0.5f * std::sqrt(width_ * width_ + height_ * height_);
}

void TGLSprite::offsets(float hw, float hh, float ox[4], float oy[4]) const {
    const float a = rotation_ * kDegToRad;
    const float c = std::cos(a), s = std::sin(a);
    const float bx[4] = {-hw, hw, hw, -hw}, by[4] = {-hh, -hh, hh, hh};
    for (int i = 0; i < 4; ++i) {
        ox[i] = bx[i] * c - by[i] * s;
        oy[i] = bx[i] * s + by[i] * c;
    }
}

void TGLSprite::corners(const TMatrix& mv, TAffineVector out[4]) const {
    // Facing the camera: the rectangle lies in the eye's XY plane through the
    // object's origin, sized by the object's scale along its own axes.
    const TAffineVector centre = mv[3].xyz();
    const float sx = length(mv[0].xyz()), sy = length(mv[1].xyz());
    float ox[4], oy[4];
    offsets(0.5f * width_ * sx, 0.5f * height_ * sy, ox, oy);
    for (int i = 0; i < 4; ++i) out[i] = centre + TAffineVector{ox[i], oy[i], 0};
}

void TGLSprite::texCoords(float s[4], float t[4], float sMax, float tMax) const {
    const float s0 = MirrorU ? sMax : 0, s1 = MirrorU ? 0 : sMax;
    // Textures hold their bottom row first.
    const float t0 = MirrorV ? tMax : 0, t1 = MirrorV ? 0 : tMax;
    s[0] = s0, s[1] = s1, s[2] = s1, s[3] = s0;
    t[0] = t0, t[1] = t0, t[2] = t1, t[3] = t1;
}

const void* TGLSprite::BatchKey() const {
    // Only library materials are shared; a sprite's own material, or a
    // depth-write setting of its own, draws alone.
    if (NoZWrite) return nullptr;
    return Material.LibMaterial();
}

void TGLSprite::AppendToBatch(TQuadBatch& batch, const TMatrix& mv) {
    TAffineVector c[4];
    corners(mv, c);
    float s[4], t[4];
    texCoords(s, t, sTiles(), tTiles());
    for (int i = 0; i < 4; ++i) batch.addCorner(c[i], s[i], t[i], kFacing);
}

void TGLSprite::BuildList(TGLRenderContextInfo&) {
    TMatrix mv;
    glGetFloatv(GL_MODELVIEW_MATRIX, mv.data());
    TAffineVector c[4];
    corners(mv, c);
    float s[4], t[4];
    texCoords(s, t, sTiles(), tTiles());
    glPushMatrix();
    glLoadIdentity();
    if (NoZWrite) glDepthMask(GL_FALSE);
    glBegin(GL_QUADS);
    countDraw(GL_QUADS, 4);
    glNormal3f(0, 0, 1);
    for (int i = 0; i < 4; ++i) {
        glTexCoord2f(s[i], t[i]);
        glVertex3f(c[i].x, c[i].y, c[i].z);
    }
    glEnd();
    if (NoZWrite) glDepthMask(GL_TRUE);
    glPopMatrix();
}

TGLHUDSprite::TGLHUDSprite(TComponent* owner) : TGLSprite(owner) {
    width_ = 16;
    height_ = 16;
}

TMatrix TGLHUDSprite::OverlayModelView(const TGLRenderContextInfo& rci) const {
    // The frame's resolution scales positions and sizes alike; corners()
    // reads it from here.
    dpiScale_ = rci.renderDPI > 0 ? rci.renderDPI / 96 : 1;
    return pixelToDeviceMatrix(rci);
}

void TGLHUDSprite::corners(const TMatrix& mv, TAffineVector out[4]) const {
    // In window pixels, y down: a turn counter-clockwise on screen.
    const float k = dpiScale_;
    const float cx = Position().x * k, cy = Position().y * k, z = Position().z;
    float ox[4], oy[4];
    offsets(0.5f * width_ * k, 0.5f * height_ * k, ox, oy);
    for (int i = 0; i < 4; ++i) {
        const TVector p = TVector{cx + ox[i], cy - oy[i], z, 1} * mv;
        out[i] = p.xyz();
    }
}

void TGLHUDSprite::BuildList(TGLRenderContextInfo& rci) {
    // The pass loaded OverlayModelView; corners() already applies it.
    TGLSprite::BuildList(rci);
}

void TGLSprite::assignSprite(const TGLSprite& from) {
    width_ = from.width_, height_ = from.height_;
    rotation_ = from.rotation_;
    MirrorU = from.MirrorU, MirrorV = from.MirrorV;
    NoZWrite = from.NoZWrite;
}

TGLBaseSceneObject* TGLSprite::NewCopy(TComponent* owner) const {
    auto* c = new TGLSprite(owner);
    c->assignSprite(*this);
    return c;
}

TGLBaseSceneObject* TGLHUDSprite::NewCopy(TComponent* owner) const {
    auto* c = new TGLHUDSprite(owner);
    c->assignSprite(*this);
    c->XTiles = XTiles, c->YTiles = YTiles;
    return c;
}

}  // namespace tv

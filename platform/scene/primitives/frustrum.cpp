/*
 * Builds a cut pyramid from eight corners and up to six separate quads. The setters keep the two
 * heights consistent by moving the other one when needed, and buildGeometry relies on that to keep
 * its shrink factor between 0 and 1. Each enabled face gets one flat normal and its own vertices,
 * and the finished mesh is inverted when the normals are to point inside.
 */
#include "platform/scene/primitives/frustrum.h"

namespace tv {

void TGLFrustrum::SetBaseWidth(float v) {
    // A negative length returns before the field is written, so the old value stays and no rebuild
    // is requested.
    if (finiteLength(v, "a base width") < 0) return;
    baseWidth_ = v;
    geometryChanged();
}

void TGLFrustrum::SetBaseDepth(float v) {
    if (finiteLength(v, "a base depth") < 0) return;
    baseDepth_ = v;
    geometryChanged();
}

void TGLFrustrum::SetApexHeight(float v) {
    if (finiteLength(v, "an apex height") < 0) return;
    apexHeight_ = v;
    // Keeps the cut at or below the apex: with Height 0.5, an apex of 0.4 lowers Height to 0.4.
    if (height_ > v) height_ = v;
    geometryChanged();
}

void TGLFrustrum::SetHeight(float v) {
    if (finiteLength(v, "a height") < 0) return;
    height_ = v;
    // The opposite adjustment: the value just set wins and the apex follows it up.
    if (apexHeight_ < v) apexHeight_ = v;
    geometryChanged();
}

void TGLFrustrum::SetNormalDirection(TNormalDirection d) {
    if (d == normalDirection_) return;
    normalDirection_ = d;
    geometryChanged();
}

void TGLFrustrum::SetPart(TFrustrumPart p, bool on) {
    unsigned bit = 1u << static_cast<unsigned>(p);
    parts_ = on ? (parts_ | bit) : (parts_ & ~bit);
    geometryChanged();
}

void TGLFrustrum::buildGeometry(TPrimitiveGeometry& g) const {
    // The cut face shrinks linearly toward the apex; an apex at height 0
    // leaves nothing to shrink toward.
    float k = apexHeight_ > 0 ? 1 - height_ / apexHeight_ : 1;
    // The defaults, apex 1 and height 0.5, give k = 0.5, so a base half-width of 0.5 leaves a top
    // half-width of 0.25. When height equals the apex, k is 0 and the four top corners meet in a
    // point.
    float bx = baseWidth_ / 2, bz = baseDepth_ / 2, tx = bx * k, tz = bz * k, h = height_;
    // Corners: bottom 0..3 and top 4..7, counter-clockwise seen from above.
    const TAffineVector p[8] = {{-bx, 0, bz}, {bx, 0, bz}, {bx, 0, -bz}, {-bx, 0, -bz},
                                {-tx, h, tz}, {tx, h, tz}, {tx, h, -tz}, {-tx, h, -tz}};
    // Four corner indices in order around the face, plus the axis direction it roughly faces.
    struct Face {
        TFrustrumPart part;
        int a, b, c, d;
        TAffineVector fallback;
    };
    const Face faces[] = {
        {TFrustrumPart::fpTop, 4, 5, 6, 7, {0, 1, 0}},     {TFrustrumPart::fpBottom, 3, 2, 1, 0, {0, -1, 0}},
        {TFrustrumPart::fpFront, 0, 1, 5, 4, {0, 0, 1}},   {TFrustrumPart::fpBack, 2, 3, 7, 6, {0, 0, -1}},
        {TFrustrumPart::fpLeft, 3, 0, 4, 7, {-1, 0, 0}},   {TFrustrumPart::fpRight, 1, 2, 6, 5, {1, 0, 0}},
    };
    for (const Face& f : faces) {
        if (!HasPart(f.part)) continue;
        // The sloped faces' normal from the face's own edges; a collapsed face
        // (no height, or no base) takes its axis direction.
        TAffineVector e1 = p[f.c] - p[f.a], e2 = p[f.d] - p[f.b];
        // e1 and e2 are the diagonals. They still span the face when its top edge shrinks to a
        // point, where that edge alone would give no direction. The default front face gives (0,
        // 0.375, 0.75), which normalises to about (0, 0.447, 0.894).
        TAffineVector c = cross(e1, e2);
        TAffineVector n = safeNormal(c.x, c.y, c.z, f.fallback);
        if (dot(n, f.fallback) < 0) n = f.fallback;
        // Corners are not shared between faces, since each face needs its own normal and a full 0
        // to 1 texture square.
        uint32_t a = g.addVertex(p[f.a], n, 0, 0);
        uint32_t b = g.addVertex(p[f.b], n, 1, 0);
        uint32_t cc = g.addVertex(p[f.c], n, 1, 1);
        uint32_t d = g.addVertex(p[f.d], n, 0, 1);
        g.addQuad(a, b, cc, d);
    }
    // Runs after the loop so that it covers all the faces added.
    if (normalDirection_ == TNormalDirection::ndInside) g.invert();
}

TGLBaseSceneObject* TGLFrustrum::NewCopy(TComponent* owner) const {
    auto* c = new TGLFrustrum(owner);
    c->baseWidth_ = baseWidth_, c->baseDepth_ = baseDepth_, c->apexHeight_ = apexHeight_, c->height_ = height_;
    c->normalDirection_ = normalDirection_;
    c->parts_ = parts_;
    return c;
}

}  // namespace tv

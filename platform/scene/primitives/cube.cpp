#include "platform/scene/primitives/cube.h"

namespace tv {

void TGLCube::SetCubeWidth(float v) {
    width_ = finiteLength(v, "a cube width");
    geometryChanged();
}

void TGLCube::SetCubeHeight(float v) {
    height_ = finiteLength(v, "a cube height");
    geometryChanged();
}

void TGLCube::SetCubeDepth(float v) {
    depth_ = finiteLength(v, "a cube depth");
    geometryChanged();
}

void TGLCube::SetNormalDirection(TNormalDirection d) {
    if (d == normalDirection_) return;
    normalDirection_ = d;
    geometryChanged();
}

void TGLCube::SetPart(TCubePart p, bool on) {
    unsigned bit = 1u << static_cast<unsigned>(p);
    parts_ = on ? (parts_ | bit) : (parts_ & ~bit);
    geometryChanged();
}

void TGLCube::buildGeometry(TPrimitiveGeometry& g) const {
    float hw = width_ / 2, hh = height_ / 2, hd = depth_ / 2;
    struct Face {
        TCubePart part;
        TAffineVector n, u, v;  // normal and the two in-face axes
    };
    const Face faces[] = {
        {TCubePart::cpTop, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {TCubePart::cpBottom, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {TCubePart::cpFront, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {TCubePart::cpBack, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {TCubePart::cpLeft, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {TCubePart::cpRight, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    };
    auto scaled = [&](const TAffineVector& a) { return TAffineVector{a.x * hw, a.y * hh, a.z * hd}; };
    for (const Face& f : faces) {
        if (!HasPart(f.part)) continue;
        TAffineVector c = scaled(f.n), u = scaled(f.u), v = scaled(f.v);
        uint32_t a = g.addVertex(c - u - v, f.n, 0, 0);
        uint32_t b = g.addVertex(c + u - v, f.n, 1, 0);
        uint32_t d = g.addVertex(c + u + v, f.n, 1, 1);
        uint32_t e = g.addVertex(c - u + v, f.n, 0, 1);
        g.addQuad(a, b, d, e);
    }
    if (normalDirection_ == TNormalDirection::ndInside) g.invert();
}

TGLBaseSceneObject* TGLCube::NewCopy(TComponent* owner) const {
    auto* c = new TGLCube(owner);
    c->width_ = width_, c->height_ = height_, c->depth_ = depth_;
    c->normalDirection_ = normalDirection_;
    c->parts_ = parts_;
    return c;
}

}  // namespace tv

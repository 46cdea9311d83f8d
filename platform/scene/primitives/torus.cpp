#include "platform/scene/primitives/torus.h"

#include <cmath>

namespace tv {

void TGLTorus::SetMinorRadius(float v) {
    minorRadius_ = finiteLength(v, "a minor radius");
    geometryChanged();
}

void TGLTorus::SetMajorRadius(float v) {
    majorRadius_ = finiteLength(v, "a major radius");
    geometryChanged();
}

void TGLTorus::SetRings(long long n) {
    rings_ = clampCount(n, 2);
    geometryChanged();
}

void TGLTorus::SetSides(long long n) {
    sides_ = clampCount(n, 3);
    geometryChanged();
}

void TGLTorus::buildGeometry(TPrimitiveGeometry& g) const {
    const double twoPi = 2 * 3.14159265358979323846;
    g.addGrid(rings_, sides_, [&](float u, float v, TPrimitiveGeometry& out) {
        double a = twoPi * u, b = twoPi * v;
        TAffineVector radial{static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0};
        TAffineVector n = radial * static_cast<float>(std::cos(b)) + TAffineVector{0, 0, static_cast<float>(std::sin(b))};
        out.addVertex(radial * majorRadius_ + n * minorRadius_, n, u, v);
    });
}

TGLBaseSceneObject* TGLTorus::NewCopy(TComponent* owner) const {
    auto* c = new TGLTorus(owner);
    c->minorRadius_ = minorRadius_, c->majorRadius_ = majorRadius_;
    c->rings_ = rings_, c->sides_ = sides_;
    return c;
}

}  // namespace tv

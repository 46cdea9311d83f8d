/*
 * Builds a flat ring sector from two radii, a start angle and a sweep. Setters store their value
 * and call geometryChanged, and buildGeometry converts the angles to radians once before laying a
 * grid with slices along the sweep and loops from the inner to the outer radius. NewCopy hands
 * over the same fields directly.
 */
#include "platform/scene/primitives/disk.h"

#include <cmath>

namespace tv {

void TGLDisk::SetInnerRadius(float v) {
    innerRadius_ = finiteLength(v, "an inner radius");
    geometryChanged();
}

void TGLDisk::SetOuterRadius(float v) {
    outerRadius_ = finiteLength(v, "an outer radius");
    geometryChanged();
}

void TGLDisk::SetStartAngle(float v) {
    startAngle_ = finiteLength(v, "a start angle");
    geometryChanged();
}

void TGLDisk::SetSweepAngle(float v) {
    sweepAngle_ = finiteLength(v, "a sweep angle");
    geometryChanged();
}

void TGLDisk::SetSlices(long long n) {
    slices_ = clampCount(n, 1);
    geometryChanged();
}

void TGLDisk::SetLoops(long long n) {
    loops_ = clampCount(n, 1);
    geometryChanged();
}

void TGLDisk::buildGeometry(TPrimitiveGeometry& g) const {
    const double d2r = 3.14159265358979323846 / 180.0;
    // Angles far beyond a turn are the same sector as their remainder; the
    // remainder keeps sin and cos accurate for huge inputs.
    double start = std::fmod(static_cast<double>(startAngle_), 360.0) * d2r;
    double sweep = sweepAngle_;
    // The sweep is clamped, not reduced by remainder, since 720 would then become 0 and the disk
    // would vanish. The sign is kept as the direction of travel: -400 becomes -360.
    if (std::fabs(sweep) > 360.0) sweep = sweep > 0 ? 360.0 : -360.0;
    sweep *= d2r;
    const TAffineVector n{0, 0, 1};
    float outer = outerRadius_, inner = innerRadius_;
    g.addGrid(slices_, loops_, [&](float u, float v, TPrimitiveGeometry& out) {
        double a = start + sweep * u;
        // Sine feeds x and cosine feeds y, so an angle of 0 lies on +Y and 90 degrees on +X.
        float s = static_cast<float>(std::sin(a)), c = static_cast<float>(std::cos(a));
        float r = inner + (outer - inner) * v;
        float k = outer != 0 ? r / outer : 0;
        // The texture is laid flat over the full disk of the outer radius, so a sector or ring
        // shows just its own portion of the image.
        out.addVertex({r * s, r * c, 0}, n, 0.5f + 0.5f * k * s, 0.5f + 0.5f * k * c);
    });
    applyNormalDirection(g);
}

TGLBaseSceneObject* TGLDisk::NewCopy(TComponent* owner) const {
    auto* c = new TGLDisk(owner);
    c->SetNormalDirection(NormalDirection());
    c->innerRadius_ = innerRadius_, c->outerRadius_ = outerRadius_;
    c->startAngle_ = startAngle_, c->sweepAngle_ = sweepAngle_;
    c->slices_ = slices_, c->loops_ = loops_;
    return c;
}

}  // namespace tv

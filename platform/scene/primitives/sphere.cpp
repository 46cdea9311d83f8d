#include "platform/scene/primitives/sphere.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/error.h"

namespace tv {

namespace {
int clampInt(long long v, int lo, int hi) { return static_cast<int>(std::clamp<long long>(v, lo, hi)); }
}  // namespace

void TGLSphere::SetRadius(float v) {
    radius_ = finiteLength(v, "a sphere radius");
    geometryChanged();
}

void TGLSphere::SetSlices(long long n) {
    slices_ = clampCount(n, 1);
    geometryChanged();
}

void TGLSphere::SetStacks(long long n) {
    stacks_ = clampCount(n, 1);
    geometryChanged();
}

void TGLSphere::SetTop(long long v) {
    top_ = clampInt(v, -90, 90);
    geometryChanged();
}

void TGLSphere::SetBottom(long long v) {
    bottom_ = clampInt(v, -90, 90);
    geometryChanged();
}

void TGLSphere::SetStart(long long v) {
    int s = clampInt(v, 0, 360);
    if (s > stop_)
        fail("a sphere's start angle (" + std::to_string(s) + ") may not lie above its stop angle (" +
             std::to_string(stop_) + ")");
    start_ = s;
    geometryChanged();
}

void TGLSphere::SetStop(long long v) {
    int s = clampInt(v, 0, 360);
    if (s < start_)
        fail("a sphere's stop angle (" + std::to_string(s) + ") may not lie below its start angle (" +
             std::to_string(start_) + ")");
    stop_ = s;
    geometryChanged();
}

void TGLSphere::SetAngleLimits(long long start, long long stop, long long top, long long bottom) {
    int a = clampInt(start, 0, 360), b = clampInt(stop, 0, 360);
    if (a > b)
        fail("sphere angle limits need start <= stop, not start " + std::to_string(a) + " and stop " +
             std::to_string(b));
    if (a > stop_) {
        SetStop(b);
        SetStart(a);
    } else {
        SetStart(a);
        SetStop(b);
    }
    SetTop(top);
    SetBottom(bottom);
}

void TGLSphere::buildGeometry(TPrimitiveGeometry& g) const {
    const double d2r = 3.14159265358979323846 / 180.0;
    double lat0 = bottom_ * d2r, lat1 = top_ * d2r;
    double lon0 = start_ * d2r, lon1 = stop_ * d2r;
    float r = radius_;
    g.addGrid(slices_, stacks_, [&](float u, float v, TPrimitiveGeometry& out) {
        double lon = lon0 + (lon1 - lon0) * u, lat = lat0 + (lat1 - lat0) * v;
        TAffineVector n{static_cast<float>(std::cos(lat) * std::sin(lon)), static_cast<float>(std::sin(lat)),
                        static_cast<float>(std::cos(lat) * std::cos(lon))};
        // Whole-sphere texture coordinates, so that a band shows its part of
        // the same map.
        out.addVertex(n * r, n, static_cast<float>(lon / (2 * 3.14159265358979323846)),
                      static_cast<float>((lat / d2r + 90.0) / 180.0));
    });
    applyNormalDirection(g);
}

TGLBaseSceneObject* TGLSphere::NewCopy(TComponent* owner) const {
    auto* c = new TGLSphere(owner);
    c->SetNormalDirection(NormalDirection());
    c->radius_ = radius_;
    c->slices_ = slices_, c->stacks_ = stacks_;
    c->top_ = top_, c->bottom_ = bottom_, c->start_ = start_, c->stop_ = stop_;
    return c;
}

}  // namespace tv

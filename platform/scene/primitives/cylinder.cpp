/*
 * Builds the meshes of the cylinder, cone and annulus from two shared pieces, a side wall and a
 * flat ring. Setters store a value and call geometryChanged; the buildGeometry overrides then read
 * the fields, work out the bottom and top heights, add the parts whose mask bit is set and finish
 * with applyNormalDirection. Walls and caps share the slice count and the same angle formula, so
 * their rims meet at the same points. NewCopy passes the common fields through assignCylinderBase
 * and copies the rest itself.
 */
#include "platform/scene/primitives/cylinder.h"

#include <cmath>

namespace tv {

namespace {
constexpr double kTwoPi = 2 * 3.14159265358979323846;
// Returns the mask with one bit set or cleared and the others kept: withBit(7, 1, false) gives 5.
unsigned withBit(unsigned bits, unsigned bit, bool on) { return on ? (bits | (1u << bit)) : (bits & ~(1u << bit)); }
}  // namespace

void TGLCylinderBase::SetBottomRadius(float v) {
    bottomRadius_ = finiteLength(v, "a bottom radius");
    geometryChanged();
}

void TGLCylinderBase::SetHeight(float v) {
    height_ = finiteLength(v, "a height");
    geometryChanged();
}

void TGLCylinderBase::SetSlices(long long n) {
    slices_ = clampCount(n, 1);
    geometryChanged();
}

void TGLCylinderBase::SetStacks(long long n) {
    stacks_ = clampCount(n, 1);
    geometryChanged();
}

void TGLCylinderBase::SetLoops(long long n) {
    // Leaves early, so the old count stays and geometryChanged is not called. SetSlices and
    // SetStacks differ here: they turn 0 into 1.
    if (n < 1) return;
    loops_ = clampCount(n, 1);
    geometryChanged();
}

void TGLCylinderBase::addSide(TPrimitiveGeometry& g, float rb, float rt, float y0, float y1, bool inward) const {
    // The wall's normal leans by the slope (rb - rt) / height; computed from
    // the unnormalised (h cos, rb - rt, h sin) so that a zero height is safe.
    double h = static_cast<double>(y1) - y0, dr = static_cast<double>(rb) - rt;
    // u goes once round the axis and v goes from the bottom ring to the top one, with radius and
    // height both linear in v.
    g.addGrid(slices_, stacks_, [&](float u, float v, TPrimitiveGeometry& out) {
        double a = kTwoPi * u;
        double c = std::cos(a), s = std::sin(a);
        float r = rb + (rt - rb) * v;
        TAffineVector radial{static_cast<float>(c), 0, static_cast<float>(s)};
        // With rb 0.5, rt 0 and height 1 the input is (cos, 0.5, sin), which scales to about
        // (0.894 cos, 0.447, 0.894 sin). Equal radii with zero height give three zeros, and the
        // horizontal radial direction is used instead.
        TAffineVector n = safeNormal(h * c, dr, h * s, radial);
        if (inward) n = -n;
        out.addVertex({r * static_cast<float>(c), y0 + (y1 - y0) * v, r * static_cast<float>(s)}, n, u, v);
    });
}

// Each cap has vertices of its own, separate from the wall's, because the two need different
// normals along the shared rim.
void TGLCylinderBase::addCap(TPrimitiveGeometry& g, float inner, float outer, float y, bool up) const {
    TAffineVector n{0, up ? 1.0f : -1.0f, 0};
    g.addGrid(slices_, loops_, [&](float u, float v, TPrimitiveGeometry& out) {
        double a = kTwoPi * u;
        float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
        // An inner radius of 0 puts the whole first ring at the centre, which turns the ring into
        // a full disk.
        float r = inner + (outer - inner) * v;
        // Planar mapping of the cap onto the unit square.
        float k = outer != 0 ? r / outer : 0;
        // k is the distance from the centre as a share of the outer radius. Radii 0.3 and 0.5 give
        // k = 0.6 on the inner ring, so it lies 0.3 from the texture centre (0.5, 0.5). An outer
        // radius of 0 maps every vertex to that centre.
        out.addVertex({r * c, y, r * s}, n, 0.5f + 0.5f * k * c, 0.5f + 0.5f * k * s);
    });
}

void TGLCylinder::SetTopRadius(float v) {
    topRadius_ = finiteLength(v, "a top radius");
    geometryChanged();
}

void TGLCylinder::SetPart(TCylinderPart p, bool on) {
    parts_ = withBit(parts_, static_cast<unsigned>(p), on);
    geometryChanged();
}

void TGLCylinder::SetAlignment(TCylinderAlignment a) {
    alignment_ = a;
    geometryChanged();
}

void TGLCylinder::buildGeometry(TPrimitiveGeometry& g) const {
    float y0 = -height_ / 2, y1 = height_ / 2;
    // For a height of 1 the range is -0.5 to 0.5 when centred, -1 to 0 for caTop and 0 to 1 for
    // caBottom.
    if (alignment_ == TCylinderAlignment::caTop) y0 = -height_, y1 = 0;
    if (alignment_ == TCylinderAlignment::caBottom) y0 = 0, y1 = height_;
    if (HasPart(TCylinderPart::cySides)) addSide(g, bottomRadius_, topRadius_, y0, y1, false);
    if (HasPart(TCylinderPart::cyBottom)) addCap(g, 0, bottomRadius_, y0, false);
    if (HasPart(TCylinderPart::cyTop)) addCap(g, 0, topRadius_, y1, true);
    applyNormalDirection(g);
}

void TGLCone::SetPart(TConePart p, bool on) {
    parts_ = withBit(parts_, static_cast<unsigned>(p), on);
    geometryChanged();
}

void TGLCone::buildGeometry(TPrimitiveGeometry& g) const {
    float y0 = -height_ / 2, y1 = height_ / 2;
    // A top radius of 0 brings the last ring together at the tip. Its vertices share a position
    // but keep their own slanted normals, so shading still varies around the cone.
    if (HasPart(TConePart::coSides)) addSide(g, bottomRadius_, 0, y0, y1, false);
    if (HasPart(TConePart::coBottom)) addCap(g, 0, bottomRadius_, y0, false);
    applyNormalDirection(g);
}

void TGLAnnulus::SetTopRadius(float v) {
    topRadius_ = finiteLength(v, "a top radius");
    geometryChanged();
}

void TGLAnnulus::SetBottomInnerRadius(float v) {
    bottomInnerRadius_ = finiteLength(v, "an inner radius");
    geometryChanged();
}

void TGLAnnulus::SetTopInnerRadius(float v) {
    topInnerRadius_ = finiteLength(v, "an inner radius");
    geometryChanged();
}

void TGLAnnulus::SetPart(TAnnulusPart p, bool on) {
    parts_ = withBit(parts_, static_cast<unsigned>(p), on);
    geometryChanged();
}

void TGLAnnulus::buildGeometry(TPrimitiveGeometry& g) const {
    float y0 = -height_ / 2, y1 = height_ / 2;
    if (HasPart(TAnnulusPart::anOuterSides)) addSide(g, bottomRadius_, topRadius_, y0, y1, false);
    // The bore is an ordinary wall with its normals flipped toward the axis, which is the outside
    // of the solid there.
    if (HasPart(TAnnulusPart::anInnerSides)) addSide(g, bottomInnerRadius_, topInnerRadius_, y0, y1, true);
    if (HasPart(TAnnulusPart::anBottom)) addCap(g, bottomInnerRadius_, bottomRadius_, y0, false);
    if (HasPart(TAnnulusPart::anTop)) addCap(g, topInnerRadius_, topRadius_, y1, true);
    applyNormalDirection(g);
}

// A setting added to the common base must be added here too, or copies of the three shapes will
// keep its default. Fields specific to one shape belong in that shape's NewCopy.
void TGLCylinderBase::assignCylinderBase(const TGLCylinderBase& from) {
    SetNormalDirection(from.NormalDirection());
    bottomRadius_ = from.bottomRadius_, height_ = from.height_;
    slices_ = from.slices_, stacks_ = from.stacks_, loops_ = from.loops_;
}

TGLBaseSceneObject* TGLCylinder::NewCopy(TComponent* owner) const {
    auto* c = new TGLCylinder(owner);
    c->assignCylinderBase(*this);
    c->topRadius_ = topRadius_;
    c->parts_ = parts_;
    c->alignment_ = alignment_;
    return c;
}

TGLBaseSceneObject* TGLCone::NewCopy(TComponent* owner) const {
    auto* c = new TGLCone(owner);
    c->assignCylinderBase(*this);
    c->parts_ = parts_;
    return c;
}

TGLBaseSceneObject* TGLAnnulus::NewCopy(TComponent* owner) const {
    auto* c = new TGLAnnulus(owner);
    c->assignCylinderBase(*this);
    c->topRadius_ = topRadius_, c->bottomInnerRadius_ = bottomInnerRadius_, c->topInnerRadius_ = topInnerRadius_;
    c->parts_ = parts_;
    return c;
}

}  // namespace tv

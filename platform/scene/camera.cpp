#include "platform/scene/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/error.h"

namespace tv {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Elevation limits of the orbit: never quite straight above or below the
// target, where the turn axis would be undefined.
constexpr double kMinElevation = 0.025;
}  // namespace

TGLCamera::TGLCamera(TComponent* owner) : TGLBaseSceneObject(owner) {
    SetOrientation({0, 0, -1}, {0, 1, 0});
}

TGLCamera::~TGLCamera() { beginDestroy(); }

void TGLCamera::SetFocalLength(float v) {
    requireFinite(v, "The focal length");
    focalLength_ = v <= 0 ? 1 : v;
}

void TGLCamera::SetDepthOfView(float v) {
    requireFinite(v, "The depth of view");
    depthOfView_ = v;
}

void TGLCamera::SetNearPlaneBias(float v) {
    requireFinite(v, "The near plane bias");
    nearPlaneBias_ = v <= 0 ? 1 : v;
}

void TGLCamera::SetSceneScale(float v) {
    requireFinite(v, "The scene scale");
    sceneScale_ = v == 0 ? 1 : v;
}

void TGLCamera::SetTargetObject(TGLBaseSceneObject* target) {
    if (target == this) fail("A camera cannot target itself");
    target_.set(this, target);
}

void TGLCamera::notifyFreed(TComponent* freed) {
    target_.drop(freed);
    TGLBaseSceneObject::notifyFreed(freed);
}

TMatrix TGLCamera::ApplyPerspective(int width, int height, float dpi) {
    const int w = std::max(width, 1), h = std::max(height, 1);
    const double m = std::max(w, h);
    const double b = nearPlaneBias_, s = sceneScale_, f = focalLength_;
    lastWidth_ = width;
    lastHeight_ = height;
    double n = f * 2 * dpi / (25.4 * m) * b;
    TMatrix p;
    switch (CameraStyle) {
        case TGLCameraStyle::csOrtho2D:
            nearPlane_ = -1;
            return orthoMatrix(0, w, 0, h, -1, 1);
        case TGLCameraStyle::csOrthogonal: {
            double hw = 100 * b * w / (2 * m * f * s), hh = 100 * b * h / (2 * m * f * s);
            p = orthoMatrix(-hw, hw, -hh, hh, n, n + depthOfView_);
            break;
        }
        case TGLCameraStyle::csInfinitePerspective: {
            double hw = b * w / (2 * m * s), hh = b * h / (2 * m * s);
            p = infiniteFrustumMatrix(-hw, hw, -hh, hh, n, 0.0001);
            break;
        }
        default: {
            double hw = b * w / (2 * m * s), hh = b * h / (2 * m * s);
            p = frustumMatrix(-hw, hw, -hh, hh, n, n + depthOfView_);
            break;
        }
    }
    nearPlane_ = static_cast<float>(n);
    return p;
}

TMatrix TGLCamera::ViewMatrix() const {
    const TAffineVector eye = AbsolutePosition();
    TAffineVector forward = AbsoluteDirection();
    if (TGLBaseSceneObject* t = target_.get()) {
        TAffineVector toTarget = t->AbsolutePosition() - eye;
        if (length(toTarget) > 0) forward = toTarget;
    }
    return lookAlongMatrix(eye, forward, AbsoluteUp());
}

TAffineVector TGLCamera::AbsoluteDirection() const { return normalized(AbsoluteMatrix()[2].xyz()); }
TAffineVector TGLCamera::AbsoluteUp() const { return normalized(AbsoluteMatrix()[1].xyz()); }
TAffineVector TGLCamera::AbsoluteRight() const { return cross(AbsoluteDirection(), AbsoluteUp()); }

TAffineVector TGLCamera::AbsoluteVectorToTarget() const {
    if (TGLBaseSceneObject* t = target_.get()) return normalized(t->AbsolutePosition() - AbsolutePosition());
    return AbsoluteDirection();
}

TAffineVector TGLCamera::AbsoluteRightVectorToTarget() const {
    if (TGLBaseSceneObject* t = target_.get())
        return normalized(cross(t->AbsolutePosition() - AbsolutePosition(), AbsoluteUp()));
    return AbsoluteRight();
}

TAffineVector TGLCamera::AbsoluteUpVectorToTarget() const {
    if (target_) return cross(AbsoluteRightVectorToTarget(), AbsoluteVectorToTarget());
    return AbsoluteUp();
}

TAffineVector TGLCamera::AbsoluteEyeSpaceVector(float forward, float right, float up) const {
    TAffineVector r{0, 0, 0};
    if (forward != 0) r = r + AbsoluteVectorToTarget() * forward;
    if (right != 0) r = r + AbsoluteRightVectorToTarget() * right;
    if (up != 0) r = r + AbsoluteUpVectorToTarget() * up;
    return r;
}

float TGLCamera::DistanceToTarget() const {
    if (TGLBaseSceneObject* t = target_.get()) return length(t->AbsolutePosition() - AbsolutePosition());
    return 1;
}

void TGLCamera::setAbsolutePosition(TGLBaseSceneObject& obj, const TAffineVector& p) {
    requireFinite(p, "The new position");
    TAffineVector local = p;
    if (TGLBaseSceneObject* parent = obj.Parent()) {
        TMatrix inv;
        if (!invertMatrix(parent->AbsoluteMatrix(), inv)) fail("The parent's transformation cannot be inverted");
        local = (TVector{p, 1} * inv).xyz();
    }
    obj.SetPosition(local);
}

void TGLCamera::MoveAroundTarget(float pitchDelta, float turnDelta) {
    TGLBaseSceneObject* t = target_.get();
    if (!t) return;
    requireFinite(pitchDelta, "The pitch");
    requireFinite(turnDelta, "The turn");
    const TAffineVector P = AbsolutePosition(), T = t->AbsolutePosition();
    const TAffineVector v = P - T;
    const float dist = length(v);
    if (dist == 0) return;  // on the target: there is no orbit to follow
    const TAffineVector vn = v * (1.0f / dist);
    const TAffineVector U = AbsoluteUp();
    TAffineVector axis = cross(U, vn);
    axis = length(axis) < 0.001f ? TAffineVector{1, 0, 0} : normalized(axis);
    double elevation = std::acos(std::clamp(static_cast<double>(dot(U, vn)), -1.0, 1.0));
    elevation = std::clamp(elevation + degToRad(pitchDelta), kMinElevation, kPi - kMinElevation);
    TAffineVector offset = rotateAbout(U, axis, -elevation);
    offset = rotateAbout(offset, U, -static_cast<double>(degToRad(turnDelta)));
    offset = normalized(offset) * dist;
    setAbsolutePosition(*this, P + (offset - v));
}

void TGLCamera::AdjustDistanceToTarget(float ratio) {
    TGLBaseSceneObject* t = target_.get();
    if (!t) return;
    requireFinite(ratio, "The distance ratio");
    const TAffineVector P = AbsolutePosition();
    setAbsolutePosition(*this, P + (P - t->AbsolutePosition()) * (-(1 - ratio)));
}

void TGLCamera::MoveInEyeSpace(float forward, float right, float up) {
    setAbsolutePosition(*this, AbsolutePosition() + AbsoluteEyeSpaceVector(forward, right, up));
}

void TGLCamera::MoveTargetInEyeSpace(float forward, float right, float up) {
    TGLBaseSceneObject* t = target_.get();
    if (!t) return;
    setAbsolutePosition(*t, t->AbsolutePosition() + AbsoluteEyeSpaceVector(forward, right, up));
}

void TGLCamera::AutoLevel(float factor) {
    requireFinite(factor, "The leveling factor");
    if (factor == 0) fail("The leveling factor must not be 0");
    const TAffineVector up = Up().xyz(), dir = Direction().xyz();
    const TAffineVector y{0, 1, 0};
    double angle = radToDeg(std::acos(std::clamp(static_cast<double>(dot(normalized(up), y)), -1.0, 1.0)));
    TAffineVector axis = cross(y, up);
    if (!(angle > 1) || length(axis) == 0) return;
    const TAffineVector right = cross(dir, up);
    TAffineVector newUp = normalized(rotateAbout(up, normalized(axis), degToRad(static_cast<float>(angle / (10 * factor)))));
    TAffineVector newDir = cross(newUp, right);
    if (!(length(newDir) > 0) || !std::isfinite(length(newDir))) return;
    SetOrientation(newDir, newUp);
    RollAngle = -radToDeg(std::atan2(right.y, std::sqrt(right.x * right.x + right.z * right.z)));
}

void TGLCamera::ZoomAll() {
    if (lastWidth_ <= 0 || lastHeight_ <= 0)
        fail("The camera has not been rendered yet, so there is no view to zoom to");
    const float e = 0.25f * static_cast<float>(std::min(lastWidth_, lastHeight_));
    SetPosition({0, 0, 0});
    Move(-nearPlane_ * e);
    const TAffineVector p = Position().xyz();
    if (length(p) > 0) SetDirection(-p);
}

TAffineVector TGLCamera::screenDeltaAxis() const {
    if (TGLBaseSceneObject* t = target_.get()) return t->AbsolutePosition() - AbsolutePosition();
    return Direction().xyz();
}

TAffineVector TGLCamera::ScreenDeltaToVector(int dx, int dy, float ratio, const TAffineVector& n) const {
    requireFinite(ratio, "The ratio");
    requireFinite(n, "The plane normal");
    const TAffineVector v = screenDeltaAxis();
    TAffineVector s = normalized(v - n * dot(v, n));
    TAffineVector x = cross(s, n);
    return x * (static_cast<float>(dx) * ratio) + s * (static_cast<float>(dy) * ratio);
}

namespace {
// k, a, b of the axis-plane conversions.
void planeFactors(float d, int dx, int dy, float ratio, float& a, float& b) {
    float k = d <= 1e-10f ? ratio : ratio / d;
    a = static_cast<float>(dx) * k;
    b = static_cast<float>(dy) * k;
}
}  // namespace

TAffineVector TGLCamera::ScreenDeltaToVectorXY(int dx, int dy, float ratio) const {
    requireFinite(ratio, "The ratio");
    const TAffineVector v = screenDeltaAxis();
    float a, b;
    planeFactors(std::sqrt(v.x * v.x + v.y * v.y), dx, dy, ratio, a, b);
    return {v.y * a + v.x * b, v.y * b - v.x * a, 0};
}

TAffineVector TGLCamera::ScreenDeltaToVectorXZ(int dx, int dy, float ratio) const {
    requireFinite(ratio, "The ratio");
    const TAffineVector v = screenDeltaAxis();
    float a, b;
    planeFactors(std::sqrt(v.x * v.x + v.z * v.z), dx, dy, ratio, a, b);
    return {-v.z * a + v.x * b, 0, v.z * b + v.x * a};
}

TAffineVector TGLCamera::ScreenDeltaToVectorYZ(int dx, int dy, float ratio) const {
    requireFinite(ratio, "The ratio");
    const TAffineVector v = screenDeltaAxis();
    float a, b;
    planeFactors(std::sqrt(v.y * v.y + v.z * v.z), dx, dy, ratio, a, b);
    return {0, v.z * a + v.y * b, v.z * b - v.y * a};
}

bool TGLCamera::PointInFront(const TAffineVector& p) const {
    return dot(p - AbsolutePosition(), AbsoluteDirection()) > 0;
}

float TGLCamera::GetFieldOfView(float d) const {
    if (focalLength_ == 0) return 0;
    return radToDeg(2 * std::atan((d / 2) / focalLength_));
}

// A camera carried by a copied object (one riding on an actor, say) looks
// the way its source does, at the same target.
TGLBaseSceneObject* TGLCamera::NewCopy(TComponent* owner) const {
    auto* c = new TGLCamera(owner);
    c->focalLength_ = focalLength_;
    c->depthOfView_ = depthOfView_;
    c->nearPlaneBias_ = nearPlaneBias_;
    c->sceneScale_ = sceneScale_;
    c->CameraStyle = CameraStyle;
    c->SetTargetObject(TargetObject());
    return c;
}

}  // namespace tv

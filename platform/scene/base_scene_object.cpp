#include "platform/scene/base_scene_object.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/error.h"
#include "platform/scene/object_effects.h"
#include "platform/scene/scene.h"

namespace tv {

void requireFinite(float v, const char* what) {
    if (!std::isfinite(v)) fail(std::string(what) + " must be a finite number");
}

void requireFinite(const TAffineVector& v, const char* what) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        fail(std::string(what) + " must be finite numbers");
}

namespace {

// Rotates v about the unit axis k by `radians` (right-hand rule), in double
// precision so that long chains of small turns drift as little as possible.
TAffineVector rotated(const TAffineVector& v, const TAffineVector& k, double radians) {
    double c = std::cos(radians), s = std::sin(radians);
    double kx = k.x, ky = k.y, kz = k.z, vx = v.x, vy = v.y, vz = v.z;
    double kv = kx * vx + ky * vy + kz * vz;
    double cx = ky * vz - kz * vy, cy = kz * vx - kx * vz, cz = kx * vy - ky * vx;
    return {static_cast<float>(vx * c + cx * s + kx * kv * (1 - c)),
            static_cast<float>(vy * c + cy * s + ky * kv * (1 - c)),
            static_cast<float>(vz * c + cz * s + kz * kv * (1 - c))};
}

// Bookkeeping angles for roll and turn stay in (-180, 180].
float wrapDegrees(float a) {
    float r = std::fmod(a, 360.0f);
    if (r > 180.0f) r -= 360.0f;
    if (r <= -180.0f) r += 360.0f;
    return r;
}

// The pitch a host reads back: the elevation of the direction, negated, and
// carried past the vertical when the direction points to -X.
float pitchFromDirection(const TAffineVector& d) {
    double r = -std::atan2(static_cast<double>(d.y), std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.z) * d.z)) *
               (180.0 / 3.14159265358979323846);
    if (d.x < 0) r = d.y < 0 ? 180.0 - r : -180.0 - r;
    return static_cast<float>(r);
}

}  // namespace

TGLBaseSceneObject::TGLBaseSceneObject(TComponent* owner) : TComponent(owner) {}

TGLBaseSceneObject::~TGLBaseSceneObject() {
    beginDestroy();
    effects_.reset();
    // Children first, newest first; each unlinks itself from children_.
    while (!children_.empty()) delete children_.back();
    detachFromParent();
    if (scene_) sceneChanged(scene_, nullptr);
    scene_ = nullptr;
}

bool TGLBaseSceneObject::IsAncestorOf(const TGLBaseSceneObject* other) const {
    for (const TGLBaseSceneObject* p = other; p; p = p->parent_)
        if (p == this) return true;
    return false;
}

void TGLBaseSceneObject::AddChild(TGLBaseSceneObject* child) {
    if (!child) return;
    if (child->IsAncestorOf(this))
        fail("cannot move an object under itself or one of its own descendants");
    child->detachFromParent();
    child->parent_ = this;
    children_.push_back(child);
    child->setSceneRecursive(scene_);
    child->absoluteChanged();
    StructureChanged();
}

void TGLBaseSceneObject::detachFromParent() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    // Objects are mostly removed newest first, so look from the back.
    auto it = std::find(siblings.rbegin(), siblings.rend(), this);
    if (it != siblings.rend()) siblings.erase(std::next(it).base());
    TGLBaseSceneObject* old = parent_;
    parent_ = nullptr;
    if (!old->destroying()) old->StructureChanged();
}

void TGLBaseSceneObject::setSceneRecursive(TGLScene* scene) {
    if (scene_ != scene) {
        TGLScene* old = scene_;
        scene_ = scene;
        sceneChanged(old, scene);
    }
    for (TGLBaseSceneObject* c : children_) c->setSceneRecursive(scene);
}

void TGLBaseSceneObject::StructureChanged() {
    if (parent_) parent_->StructureChanged();
}

// --- transformation --------------------------------------------------------

void TGLBaseSceneObject::SetPosition(const TAffineVector& p) {
    position_ = TVector(p, 1);
    TransformationChanged();
}

void TGLBaseSceneObject::SetDirection(const TAffineVector& d) {
    direction_ = TVector(normalized(d), 0);
    TransformationChanged();
}

void TGLBaseSceneObject::SetUp(const TAffineVector& u) {
    up_ = TVector(normalized(u), 0);
    TransformationChanged();
}

void TGLBaseSceneObject::SetOrientation(const TAffineVector& direction, const TAffineVector& up) {
    direction_ = TVector(normalized(direction), 0);
    up_ = TVector(normalized(up), 0);
    TransformationChanged();
}

void TGLBaseSceneObject::SetScale(const TAffineVector& s) {
    scale_ = TVector(s, 0);
    TransformationChanged();
}

void TGLBaseSceneObject::Roll(float angle) {
    requireFinite(angle, "a roll angle");
    TAffineVector axis = normalized(direction_.xyz());
    up_ = TVector(normalized(rotated(up_.xyz(), axis, -degToRad(angle))), 0);
    direction_ = TVector(axis, 0);
    RollAngle = wrapDegrees(RollAngle + angle);
    TransformationChanged();
}

void TGLBaseSceneObject::Turn(float angle) {
    requireFinite(angle, "a turn angle");
    TAffineVector axis = normalized(up_.xyz());
    direction_ = TVector(normalized(rotated(direction_.xyz(), axis, -degToRad(angle))), 0);
    up_ = TVector(axis, 0);
    TurnAngle = wrapDegrees(TurnAngle + angle);
    TransformationChanged();
}

void TGLBaseSceneObject::Pitch(float angle) {
    requireFinite(angle, "a pitch angle");
    TAffineVector axis = normalized(RightVector());
    double a = degToRad(angle);
    direction_ = TVector(normalized(rotated(direction_.xyz(), axis, a)), 0);
    up_ = TVector(normalized(rotated(up_.xyz(), axis, a)), 0);
    PitchAngle = pitchFromDirection(direction_.xyz());
    TransformationChanged();
}

void TGLBaseSceneObject::Move(float distance) {
    requireFinite(distance, "a distance");
    TAffineVector p = position_.xyz() + direction_.xyz() * distance;
    requireFinite(p, "the new position");
    SetPosition(p);
}

void TGLBaseSceneObject::Strafe(float distance) {
    requireFinite(distance, "a distance");
    TAffineVector p = position_.xyz() + RightVector() * distance;
    requireFinite(p, "the new position");
    SetPosition(p);
}

void TGLBaseSceneObject::TransformationChanged() {
    localValid_ = false;
    absoluteChanged();
}

// An invalid absolute matrix implies invalid ones below it (a child's is only
// rebuilt after its parent's), so the walk stops at the first invalid node.
void TGLBaseSceneObject::absoluteChanged() const {
    if (!absoluteValid_) return;
    absoluteValid_ = false;
    for (const TGLBaseSceneObject* c : children_) c->absoluteChanged();
}

const TMatrix& TGLBaseSceneObject::LocalMatrix() const {
    if (!localValid_) {
        TAffineVector dir = direction_.xyz(), up = up_.xyz();
        TAffineVector left = cross(up, dir);
        local_[0] = TVector(left * scale_.x, 0);
        local_[1] = TVector(up * scale_.y, 0);
        local_[2] = TVector(dir * scale_.z, 0);
        local_[3] = position_;
        localValid_ = true;
    }
    return local_;
}

const TMatrix& TGLBaseSceneObject::AbsoluteMatrix() const {
    if (!absoluteValid_) {
        // Scene roots have no parent: their absolute matrix is their local one.
        absolute_ = parent_ ? LocalMatrix() * parent_->AbsoluteMatrix() : LocalMatrix();
        absoluteValid_ = true;
    }
    return absolute_;
}

TAffineVector TGLBaseSceneObject::AbsolutePosition() const { return AbsoluteMatrix()[3].xyz(); }

void TGLBaseSceneObject::SetLocalMatrixFrom(const TMatrix& m) {
    direction_ = TVector(normalized(m[2].xyz()), 0);
    up_ = TVector(normalized(m[1].xyz()), 0);
    scale_ = TVector(length(m[0].xyz()), length(m[1].xyz()), length(m[2].xyz()), 0);
    position_ = m[3];
    local_ = m;
    TransformationChanged();
}

TGLObjectEffects& TGLBaseSceneObject::GetOrCreateEffects() {
    if (!effects_) effects_ = std::make_unique<TGLObjectEffects>(*this);
    return *effects_;
}

// --- time ------------------------------------------------------------------

void TGLBaseSceneObject::ProgressTree(const TProgressTimes& t) {
    DoProgress(t);
    // Index loop: a progress step may append children.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->ProgressTree(t);
}

}  // namespace tv

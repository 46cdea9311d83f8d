#include "platform/scene/base_scene_object.h"

#include <algorithm>

#include "platform/core/error.h"
#include "platform/scene/scene.h"

namespace tv {

TGLBaseSceneObject::TGLBaseSceneObject(TComponent* owner) : TComponent(owner) {}

TGLBaseSceneObject::~TGLBaseSceneObject() {
    beginDestroy();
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

// --- time ------------------------------------------------------------------

void TGLBaseSceneObject::ProgressTree(const TProgressTimes& t) {
    DoProgress(t);
    // Index loop: a progress step may append children.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->ProgressTree(t);
}

}  // namespace tv

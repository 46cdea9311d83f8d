#pragma once
// The base of everything placed in the scene graph: a transformation
// (Position, Direction, Up, Scale) with lazily rebuilt local and absolute
// matrices, a place in the hierarchy, and a progress step.
//
// The hierarchy is separate from ownership: an object's owner (normally the
// scene) frees it, and freeing an object frees its children first.
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/kind.h"
#include "platform/core/vector_math.h"
#include "platform/scene/progress.h"

namespace tv {

class TGLScene;
class TGLObjectEffects;
struct TGLRenderContextInfo;

// Fails with a message naming `what` unless every component is finite, so a
// NaN or overflowing argument never reaches a matrix.
void requireFinite(float v, const char* what);
void requireFinite(const TAffineVector& v, const char* what);

class TGLBaseSceneObject : public TComponent {
public:
    explicit TGLBaseSceneObject(TComponent* owner);
    ~TGLBaseSceneObject() override;
    TV_KIND("scene object")

    // --- hierarchy ---
    TGLBaseSceneObject* Parent() const { return parent_; }
    const std::vector<TGLBaseSceneObject*>& Children() const { return children_; }
    int Count() const { return static_cast<int>(children_.size()); }
    TGLScene* Scene() const { return scene_; }

    // Appends `child` as the last child, taking it (and its subtree) from its
    // current parent. Refuses to make an object its own ancestor.
    void AddChild(TGLBaseSceneObject* child);
    // Moves this object under `newParent` as its last child.
    void MoveTo(TGLBaseSceneObject* newParent) { newParent->AddChild(this); }
    bool IsAncestorOf(const TGLBaseSceneObject* other) const;

    // --- transformation ---
    const TVector& Position() const { return position_; }
    const TVector& Direction() const { return direction_; }
    const TVector& Up() const { return up_; }
    const TVector& Scale() const { return scale_; }
    void SetPosition(const TAffineVector& p);
    void SetDirection(const TAffineVector& d);  // normalised
    void SetUp(const TAffineVector& u);         // normalised
    void SetScale(const TAffineVector& s);
    // Direction and up together, with no intermediate state.
    void SetOrientation(const TAffineVector& direction, const TAffineVector& up);

    // Relative motion in the parent's frame, about and along the object's own
    // current axes. Angles are in degrees; Position and Scale stay as they are.
    void Roll(float angle);   // -angle about Direction; keeps RollAngle
    void Turn(float angle);   // -angle about Up; keeps TurnAngle
    void Pitch(float angle);  // +angle about RightVector; recomputes PitchAngle
    void Move(float distance);    // along Direction
    void Strafe(float distance);  // along RightVector
    // Direction x Up: the negation of the local matrix's left axis.
    TAffineVector RightVector() const { return cross(direction_.xyz(), up_.xyz()); }

    float PitchAngle = 0, TurnAngle = 0, RollAngle = 0;
    bool Visible = true;

    const TMatrix& LocalMatrix() const;
    const TMatrix& AbsoluteMatrix() const;
    // Stores `m` as the local matrix and derives Position, Direction, Up and
    // Scale from it; the matrix is rebuilt from those at the next use.
    void SetLocalMatrixFrom(const TMatrix& m);
    TAffineVector AbsolutePosition() const;

    // Marks this transformation changed: its local matrix, and the absolute
    // matrices of it and its subtree, are rebuilt when next read.
    void TransformationChanged();
    // Called when the object's structure (geometry, children) changed; kinds
    // that cache compiled drawing drop it here. Passes the news upward.
    virtual void StructureChanged();

    // --- drawing ---
    // Draws the object's own geometry in its local frame; the render pass has
    // loaded its model-view matrix and applied its material before.
    virtual void BuildList(TGLRenderContextInfo& rci) {}

    // The model-view matrix the render pass loads for this object, given the
    // one it used for the parent (the camera's view matrix for objects under
    // the root). Composing down the tree this way lets an object that hangs
    // itself on the camera carry its whole subtree with it.
    virtual TMatrix RenderModelView(const TMatrix& parentModelView, const TGLRenderContextInfo& rci) const {
        (void)rci;
        return LocalMatrix() * parentModelView;
    }
    // True for objects whose BuildList draws their children too (a compiled
    // group); the render pass then does not descend into them.
    virtual bool RendersChildren() const { return false; }
    // The radius, in the object's local frame around its origin, of a sphere
    // holding everything BuildList draws; negative when unknown, which keeps
    // the object from ever being culled.
    virtual float BoundingSphereRadius() const { return -1; }

    // --- effects ---
    // The effects drawn after the object (null until first needed).
    TGLObjectEffects* Effects() const { return effects_.get(); }
    TGLObjectEffects& GetOrCreateEffects();

    // --- copies ---
    // A new object of this one's own kind, owned by `owner` and outside the
    // tree, holding this object's settings as that kind (its sizes, colours,
    // loaded data); CopySceneObjectTree (object_copy.h) adds the rest. Null
    // for kinds that have no copies.
    virtual TGLBaseSceneObject* NewCopy(TComponent* owner) const {
        (void)owner;
        return nullptr;
    }

    // --- time ---
    // One progress step for this object, then each child in order.
    void ProgressTree(const TProgressTimes& t);
    virtual void DoProgress(const TProgressTimes& t) {}

protected:
    // Called after the object joined or left a scene's tree (lights take and
    // free their slots here).
    virtual void sceneChanged(TGLScene* oldScene, TGLScene* newScene) {}
    void setSceneRecursive(TGLScene* scene);

private:
    friend class TGLScene;
    void detachFromParent();
    void absoluteChanged() const;

    TGLBaseSceneObject* parent_ = nullptr;
    std::vector<TGLBaseSceneObject*> children_;
    TGLScene* scene_ = nullptr;
    std::unique_ptr<TGLObjectEffects> effects_;

    TVector position_{0, 0, 0, 1};
    TVector direction_{0, 0, 1, 0};
    TVector up_{0, 1, 0, 0};
    TVector scale_{1, 1, 1, 0};

    mutable TMatrix local_ = TMatrix::identity();
    mutable TMatrix absolute_ = TMatrix::identity();
    mutable bool localValid_ = true;
    mutable bool absoluteValid_ = true;
};

}  // namespace tv

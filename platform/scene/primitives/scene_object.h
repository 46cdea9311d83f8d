#pragma once
// The base of the stock solids: geometry generated on the CPU from the
// object's properties, built on first use and again after any property
// change, and drawn from GL buffers filled once per change.
#include <memory>

#include "platform/render/batch.h"
#include "platform/scene/custom_scene_object.h"
#include "platform/scene/primitives/primitive_geometry.h"

namespace tv {

class TGLSceneObject : public TGLCustomSceneObject, public TBatchable {
public:
    using TGLCustomSceneObject::TGLCustomSceneObject;
    TV_KIND("scene object")

    // The current geometry, rebuilt first if a property changed.
    const TPrimitiveGeometry& Geometry() const;
    void BuildList(TGLRenderContextInfo& rci) override;
    // The farthest vertex from the local origin, for culling.
    float BoundingSphereRadius() const override;
    // Every stock solid draws just its geometry, so equal ones batch.
    const TBatchShape* BatchShape() const override;

protected:
    virtual void buildGeometry(TPrimitiveGeometry& g) const = 0;
    // Property setters call this: the geometry is rebuilt at its next use.
    void geometryChanged();

private:
    mutable TPrimitiveGeometry geometry_;
    TGeometryBuffers buffers_;
    mutable bool geometryValid_ = false;
    mutable float radius_ = 0;
    // Interned at the first draw after a change (null: drawn alone).
    mutable std::shared_ptr<const TBatchShape> shape_;
    mutable bool shapeKnown_ = false;
};

// Quadric-style solids share a normal direction.
class TGLQuadricObject : public TGLSceneObject {
public:
    using TGLSceneObject::TGLSceneObject;
    TV_KIND("scene object")

    TNormalDirection NormalDirection() const { return normalDirection_; }
    void SetNormalDirection(TNormalDirection d);

protected:
    // Flips `g` when the normals are asked to point inside.
    void applyNormalDirection(TPrimitiveGeometry& g) const;

private:
    TNormalDirection normalDirection_ = TNormalDirection::ndOutside;
};

// Property setters for primitives refuse NaN and infinities with a message,
// leaving the previous (drawable) value.
float finiteLength(float v, const char* what);

}  // namespace tv

#include "platform/scene/primitives/scene_object.h"

#include <algorithm>

#include "platform/render/render_context.h"

namespace tv {

const TPrimitiveGeometry& TGLSceneObject::Geometry() const {
    if (!geometryValid_) {
        geometry_.clear();
        buildGeometry(geometry_);
        geometry_.orientToNormals();
        radius_ = 0;
        for (const TAffineVector& v : geometry_.vertices) radius_ = std::max(radius_, length(v));
        geometryValid_ = true;
    }
    return geometry_;
}

float TGLSceneObject::BoundingSphereRadius() const {
    Geometry();
    return radius_;
}

void TGLSceneObject::BuildList(TGLRenderContextInfo& rci) {
    buffers_.draw(Geometry(), rci.geometryArraysReady);
}

const TBatchShape* TGLSceneObject::BatchShape() const {
    if (!shapeKnown_) {
        shape_ = internShape(Geometry());
        shapeKnown_ = true;
    }
    return shape_.get();
}

void TGLSceneObject::geometryChanged() {
    geometryValid_ = false;
    shape_.reset();
    shapeKnown_ = false;
    buffers_.invalidate();
    StructureChanged();
}

void TGLQuadricObject::SetNormalDirection(TNormalDirection d) {
    if (d == normalDirection_) return;
    normalDirection_ = d;
    geometryChanged();
}

void TGLQuadricObject::applyNormalDirection(TPrimitiveGeometry& g) const {
    if (normalDirection_ == TNormalDirection::ndInside) g.invert();
}

float finiteLength(float v, const char* what) {
    requireFinite(v, what);
    return v;
}

}  // namespace tv

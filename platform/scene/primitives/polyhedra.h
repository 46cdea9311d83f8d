#pragma once
// The two regular polyhedra, flat-shaded, with their vertices on the sphere
// of radius 1 around the origin.
#include "platform/scene/primitives/scene_object.h"

namespace tv {

class TGLDodecahedron : public TGLSceneObject {
public:
    using TGLSceneObject::TGLSceneObject;
    TV_KIND("dodecahedron")
    TGLBaseSceneObject* NewCopy(TComponent* owner) const override;

protected:
    void buildGeometry(TPrimitiveGeometry& g) const override;
};

class TGLIcosahedron : public TGLSceneObject {
public:
    using TGLSceneObject::TGLSceneObject;
    TV_KIND("icosahedron")
    TGLBaseSceneObject* NewCopy(TComponent* owner) const override;

protected:
    void buildGeometry(TPrimitiveGeometry& g) const override;
};

}  // namespace tv

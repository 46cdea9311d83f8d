#pragma once
// A teapot about one unit wide, standing on y = -0.4 with its spout toward +X:
// a lathed body and lid with a knob, a curved spout and a ring handle.
#include "platform/scene/primitives/scene_object.h"

namespace tv {

class TGLTeapot : public TGLSceneObject {
public:
    using TGLSceneObject::TGLSceneObject;
    TV_KIND("teapot")
    TGLBaseSceneObject* NewCopy(TComponent* owner) const override;

protected:
    void buildGeometry(TPrimitiveGeometry& g) const override;
};

}  // namespace tv

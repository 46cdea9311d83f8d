#pragma once
// A static mesh read from a model file.
#include "platform/meshes/base_mesh.h"

namespace tv {

class TGLFreeForm : public TGLBaseMesh {
public:
    using TGLBaseMesh::TGLBaseMesh;
    TV_KIND("freeform")

    TGLBaseSceneObject* NewCopy(TComponent* owner) const override {
        auto* copy = new TGLFreeForm(owner);
        copy->AssignMesh(*this);
        return copy;
    }
};

}  // namespace tv

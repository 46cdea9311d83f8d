#pragma once
// A static mesh read from a model file.
#include "platform/meshes/base_mesh.h"

namespace tv {

class TGLFreeForm : public TGLBaseMesh {
public:
    using TGLBaseMesh::TGLBaseMesh;
    TV_KIND("freeform")
};

}  // namespace tv

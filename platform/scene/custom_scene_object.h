#pragma once
// The base of every scene object that is drawn with a material: its own
// plain material plus a slot naming a library material (see
// platform/materials/material.h). The render pass applies `Material` around
// BuildList for every object of this kind.
#include "platform/materials/material.h"
#include "platform/scene/base_scene_object.h"

namespace tv {

class TGLCustomSceneObject : public TGLBaseSceneObject {
public:
    using TGLBaseSceneObject::TGLBaseSceneObject;
    TV_KIND("scene object with a material")

    TGLMaterial Material;
};

// An object that draws nothing lit or textured of its own (a grouping node);
// it keeps a material slot so that material exports work on it like on any
// other object.
class TGLImmaterialSceneObject : public TGLCustomSceneObject {
public:
    using TGLCustomSceneObject::TGLCustomSceneObject;
    TV_KIND("scene object")
};

}  // namespace tv

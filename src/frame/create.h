#pragma once
// The scene-object creation pattern: construct with the scene as owner,
// append under the scene's root, then, for a Parent handle that is not
// exactly 0, move under that parent (with the new object's subtree).
#include "platform/scene/scene.h"
#include "src/frame/handles.h"

namespace tv::frame {

// Step 3 alone: moves `obj` under the object `parent` names, if it is not 0.
inline void placeUnderParent(TGLBaseSceneObject& obj, double parent) {
    if (parent != 0) get<TGLBaseSceneObject>(parent).AddChild(&obj);
}

template <class T, class... Args>
T& createSceneObject(TGLScene& scene, double parent, Args&&... args) {
    T* obj = new T(&scene, std::forward<Args>(args)...);
    scene.Objects().AddChild(obj);
    placeUnderParent(*obj, parent);
    return *obj;
}

// The variant that skips the root: the object joins the hierarchy only under
// a non-zero parent.
template <class T, class... Args>
T& createDetachedSceneObject(TGLScene& scene, double parent, Args&&... args) {
    T* obj = new T(&scene, std::forward<Args>(args)...);
    placeUnderParent(*obj, parent);
    return *obj;
}

}  // namespace tv::frame

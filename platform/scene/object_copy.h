#pragma once
// Copying a scene object with everything below it. The copy takes the
// source's settings as a scene object (material, visibility, local matrix,
// effects), and each child of the source is re-created below the copy as an
// object of its own kind (TGLBaseSceneObject::NewCopy), copied the same way.
namespace tv {

class TGLBaseSceneObject;

// `from`'s scene-object settings onto `to`, then `from`'s children
// re-created below `to`. Children of kinds without copies are left out, and
// so are `to` and its ancestors when the copy hangs inside its own source
// (which would otherwise copy itself without end).
void CopySceneObjectTree(TGLBaseSceneObject& to, const TGLBaseSceneObject& from);

}  // namespace tv

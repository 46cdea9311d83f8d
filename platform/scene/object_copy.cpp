#include "platform/scene/object_copy.h"

#include <vector>

#include "platform/scene/custom_scene_object.h"
#include "platform/scene/object_effects.h"

namespace tv {

namespace {

void copyEffects(TGLBaseSceneObject& to, const TGLBaseSceneObject& from) {
    const TGLObjectEffects* effects = from.Effects();
    if (!effects) return;
    for (int i = 0; i < effects->Count(); ++i) {
        TGLObjectEffect* copy = (*effects)[i].NewCopy();
        if (!copy) continue;
        TGLObjectEffects& into = to.GetOrCreateEffects();
        if (into.CanAdd(*copy))
            into.Add(*copy);
        else
            delete copy;
    }
}

}  // namespace

void CopySceneObjectTree(TGLBaseSceneObject& to, const TGLBaseSceneObject& from) {
    if (&to == &from) return;
    auto* toCustom = dynamic_cast<TGLCustomSceneObject*>(&to);
    auto* fromCustom = dynamic_cast<const TGLCustomSceneObject*>(&from);
    if (toCustom && fromCustom) {
        toCustom->Material.AssignSettings(fromCustom->Material);
        toCustom->Material.SetLibMaterial(fromCustom->Material.MaterialLibrary(), fromCustom->Material.LibMaterialName());
    }
    to.Visible = from.Visible;
    to.SetLocalMatrixFrom(from.LocalMatrix());
    to.PitchAngle = from.PitchAngle, to.TurnAngle = from.TurnAngle, to.RollAngle = from.RollAngle;
    copyEffects(to, from);
    // The children as they are now: copying adds to `to`, which may be one
    // of them.
    const std::vector<TGLBaseSceneObject*> children = from.Children();
    for (const TGLBaseSceneObject* child : children) {
        if (child == &to || child->IsAncestorOf(&to)) continue;
        TGLBaseSceneObject* copy = child->NewCopy(to.Owner());
        if (!copy) continue;
        to.AddChild(copy);
        CopySceneObjectTree(*copy, *child);
    }
    to.StructureChanged();
}

}  // namespace tv

#include "platform/scene/object_effects.h"

#include <algorithm>
#include <typeinfo>

namespace tv {

TGLObjectEffect::~TGLObjectEffect() {
    beginDestroy();
    if (collection_) collection_->forget(*this);
}

TGLBaseSceneObject* TGLObjectEffect::OwnerBaseSceneObject() const {
    return collection_ ? &collection_->Object() : nullptr;
}

TGLObjectEffects::~TGLObjectEffects() {
    beginDestroy();
    // The effects go while the list they unlink themselves from still exists.
    freeOwnedComponents();
}

bool TGLObjectEffects::CanAdd(const TGLObjectEffect& effect) const {
    if (!effect.UniquePerObject()) return true;
    return std::none_of(items_.begin(), items_.end(), [&](const TGLObjectEffect* e) {
        return e != &effect && typeid(*e) == typeid(effect);
    });
}

void TGLObjectEffects::Add(TGLObjectEffect& effect) {
    if (effect.collection_) effect.collection_->forget(effect);
    items_.push_back(&effect);
    effect.collection_ = this;
    effect.setOwner(this);
}

void TGLObjectEffects::forget(TGLObjectEffect& effect) {
    auto it = std::find(items_.begin(), items_.end(), &effect);
    if (it != items_.end()) items_.erase(it);
    effect.collection_ = nullptr;
}

void TGLObjectEffects::Render(TGLRenderContextInfo& rci, const TMatrix& modelView) {
    // By index: an effect's drawing never changes the list, but stays safe
    // if it ever did.
    for (size_t i = 0; i < items_.size(); ++i) items_[i]->Render(rci, modelView);
}

}  // namespace tv

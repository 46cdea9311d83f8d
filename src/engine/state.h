#pragma once
// The five engine-wide slots every export reaches. Each drops its reference
// when the component it names is freed.
#include "platform/core/component.h"
#include "platform/materials/material.h"
#include "platform/render/memory_viewer.h"
#include "platform/scene/cadencer.h"
#include "platform/scene/scene.h"

namespace tv::engine {

class Slots : public TComponent {
public:
    TGLScene* scene = nullptr;
    TGLMaterialLibrary* activeMaterialLibrary = nullptr;  // not owned; null: none
    TGLMemoryViewer* memoryViewer = nullptr;
    TGLCadencer* cadencer = nullptr;
    TEmpty* holder = nullptr;

    template <class T>
    void set(T*& slot, T* value) {
        if (slot == value) return;
        if (slot && !isReferencedElsewhere(slot)) slot->RemoveFreeNotification(this);
        slot = value;
        if (slot) slot->FreeNotification(this);
    }

protected:
    void notifyFreed(TComponent* freed) override;

private:
    bool isReferencedElsewhere(TComponent* c) const;
};

Slots& slots();

// The live scene; fails when the engine has not been created.
TGLScene& scene();

}  // namespace tv::engine

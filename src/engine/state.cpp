#include "src/engine/state.h"

#include "platform/core/error.h"

namespace tv::engine {

Slots& slots() {
    // Never freed: the slots outlive every engine the host creates.
    static Slots* s = new Slots;
    return *s;
}

void Slots::notifyFreed(TComponent* freed) {
    if (scene == freed) scene = nullptr;
    if (activeMaterialLibrary == freed) activeMaterialLibrary = nullptr;
    if (memoryViewer == freed) memoryViewer = nullptr;
    if (cadencer == freed) cadencer = nullptr;
    if (holder == freed) holder = nullptr;
}

bool Slots::isReferencedElsewhere(TComponent* c) const {
    int n = (scene == c) + (activeMaterialLibrary == c) + (memoryViewer == c) + (cadencer == c) + (holder == c);
    return n > 1;
}

TGLScene& scene() {
    TGLScene* s = slots().scene;
    if (!s) fail("the engine is not running: call EngineCreate first");
    return *s;
}

}  // namespace tv::engine

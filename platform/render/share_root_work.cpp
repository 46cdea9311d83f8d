#include "platform/render/share_root_work.h"

#include "platform/os/gl_context.h"
#include "platform/render/software_rasteriser.h"

namespace tv {

bool workGoesToShareRoot() { return softwareRasteriser(); }

bool inShareRoot(const std::function<void()>& work) {
    void* root = os::shareRootContext();
    if (!root) return false;
    return os::withEngineContext(
        root, [](void* w) { (*static_cast<const std::function<void()>*>(w))(); },
        const_cast<std::function<void()>*>(&work));
}

}  // namespace tv

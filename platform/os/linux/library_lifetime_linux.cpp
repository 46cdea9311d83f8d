#include <dlfcn.h>

#include "platform/os/library_lifetime.h"

namespace tv::os {

void keepLibraryLoaded() {
    static const bool once = [] {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&keepLibraryLoaded), &info) || !info.dli_fname) return false;
        // Opening the loaded object again with RTLD_NODELETE marks it for
        // good; the extra reference goes back at once. The main program is
        // not found this way, and is never unloaded anyway.
        if (void* self = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(self);
        return true;
    }();
    (void)once;
}

}  // namespace tv::os

#include <windows.h>

#include "platform/os/library_lifetime.h"

namespace tv::os {

void keepLibraryLoaded() {
    static const bool once = [] {
        HMODULE self = nullptr;
        // The module holding this function, pinned: FreeLibrary no longer
        // unloads it.
        return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                  reinterpret_cast<LPCWSTR>(&keepLibraryLoaded), &self) != 0;
    }();
    (void)once;
}

}  // namespace tv::os

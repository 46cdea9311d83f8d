// Windows: the replay loads torvane.dll itself, after clearing
// TORVANE_RECORD, finds the exports by their undecorated names and calls
// them as stdcall functions; viewers go into a window of its own.
#include <windows.h>

#include <cstdint>
#include <cstdlib>

#include "replay_host.h"

namespace replay {

namespace {
HMODULE g_library = nullptr;
}

bool loadLibrary(char** /*argv*/, std::string& why) {
    // Both the C runtime's copy of the environment (which the library's
    // getenv reads) and the process's.
    _putenv("TORVANE_RECORD=");
    SetEnvironmentVariableA("TORVANE_RECORD", nullptr);
    // The usual search: the replay's own folder first, then the system's,
    // the current folder and PATH.
    g_library = LoadLibraryA("torvane.dll");
    if (!g_library) {
        why = "cannot load torvane.dll (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    return true;
}

TvAnyExport lookup(const char* name) {
    return g_library ? reinterpret_cast<TvAnyExport>(GetProcAddress(g_library, name)) : nullptr;
}

double window() {
    static HWND w = nullptr;
    if (!w)
        w = CreateWindowExA(0, "STATIC", "replay", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr,
                            nullptr, nullptr);
    return static_cast<double>(reinterpret_cast<intptr_t>(w));
}

}  // namespace replay

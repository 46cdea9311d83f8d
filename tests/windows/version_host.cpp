// The version export through the DLL, as a Windows host checks what it loaded.
#include <cstring>

#include "host_support.h"
#include "torvane.h"

int main() {
    if (!host::loadEngine()) return 1;
    auto version = host::call<host::T0>("EngineGetVersion");
    if (!version) return host::finish();
    const char* before = version();
    host::check(before && std::strcmp(before, TORVANE_VERSION_STRING) == 0,
                std::string("EngineGetVersion before EngineCreate is the header's ") + TORVANE_VERSION_STRING);
    host::call<host::R0>("EngineCreate")();
    host::check(std::strcmp(version(), TORVANE_VERSION_STRING) == 0, "and the same with an engine running");
    host::call<host::R0>("EngineDestroy")();
    host::check(version() == before, "the text is static: the same pointer after EngineDestroy");
    return host::finish();
}

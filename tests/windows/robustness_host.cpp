// A 32-bit Windows host, run under Wine: calls from a thread other than the
// engine's are refused with a message, and a recorded session
// (TORVANE_RECORD) holds the calls the engine's thread made.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "host_support.h"

namespace {

struct ThreadCall {
    host::R4 create = nullptr;
    double result = -1;
    std::string message;
};

DWORD WINAPI callFromAnotherThread(LPVOID p) {
    auto* c = static_cast<ThreadCall*>(p);
    c->result = c->create(1, 1, 1, 0);
    c->message = host::lastError();
    return 0;
}

}  // namespace

int main() {
    // Read by the library when it loads.
    std::remove("robustness.tvr");
    _putenv("TORVANE_RECORD=robustness.tvr");
    if (!host::loadEngine()) return 1;
    auto create = host::call<host::R0>("EngineCreate");
    auto destroy = host::call<host::R0>("EngineDestroy");
    auto cube = host::call<host::R4>("CubeCreate");
    auto move = host::call<host::R2>("ObjectMove");
    if (!create || !destroy || !cube || !move) return host::finish();

    host::check(create() == 1.0, "EngineCreate");
    ThreadCall c;
    c.create = cube;
    HANDLE t = CreateThread(nullptr, 0, callFromAnotherThread, &c, 0, nullptr);
    host::check(t != nullptr, "a second thread starts");
    if (t) {
        WaitForSingleObject(t, INFINITE);
        CloseHandle(t);
    }
    host::check(c.result == 0.0, "a call from another thread returns 0");
    host::check(c.message.find("thread other than the one that called EngineCreate") != std::string::npos,
                "and that thread's last error says why: " + c.message);
    const bool moveFailed = move(-1, 1) == 0.0;
    const std::string own = host::lastError();
    host::check(moveFailed && !own.empty() && own.find("thread") == std::string::npos,
                "the engine's thread keeps its own last error: " + own);
    host::check(cube(1, 1, 1, 0) != 0.0, "the engine's thread carries on");
    host::check(destroy() == 1.0, "EngineDestroy");

    // The session holds the calls of the engine's thread, in order.
    std::ifstream in("robustness.tvr", std::ios::binary);
    const std::string tvr((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    host::check(tvr.rfind("TVREC1\n", 0) == 0, "the recording starts with its signature");
    const size_t createAt = tvr.find("EngineCreate"), cubeAt = tvr.find("CubeCreate"),
                 destroyAt = tvr.find("EngineDestroy");
    host::check(createAt != std::string::npos && cubeAt > createAt && cubeAt != std::string::npos &&
                    destroyAt > cubeAt && destroyAt != std::string::npos,
                "and records EngineCreate, CubeCreate and EngineDestroy in order");
    return host::finish();
}

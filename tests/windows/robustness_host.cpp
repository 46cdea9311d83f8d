// A 32-bit Windows host, run under Wine: calls from a thread other than the
// engine's are refused with a message and change nothing, and a recorded
// session (TORVANE_RECORD) holds the calls made.
#include <windows.h>

#include <cstdio>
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
    host::check(move(-1, 1) == 0.0 && host::lastError().find("thread") == std::string::npos,
                "the engine's thread keeps its own last error: " + host::lastError());
    host::check(cube(1, 1, 1, 0) != 0.0, "the engine's thread carries on");
    host::check(destroy() == 1.0, "EngineDestroy");
    return host::finish();
}

#pragma once
// What every 32-bit Windows test host shares: loading torvane.dll by name,
// calling exports through stdcall pointers of the right shape, reporting
// checks, and a host window to put viewers in.
//
// A host file includes this, calls loadEngine() first and returns finish():
//
//     int main() {
//         if (!host::loadEngine()) return 1;
//         host::call<host::R0>("EngineCreate")();
//         host::check(..., "what was checked: " + host::lastError());
//         return host::finish();
//     }
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

inline int failures = 0;
inline HMODULE dll = nullptr;

inline void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++failures;
}

inline void* fn(const char* name) { return reinterpret_cast<void*>(GetProcAddress(dll, name)); }

using R0 = double(__stdcall*)();
using R1 = double(__stdcall*)(double);
using R2 = double(__stdcall*)(double, double);
using R3 = double(__stdcall*)(double, double, double);
using R4 = double(__stdcall*)(double, double, double, double);
using R5 = double(__stdcall*)(double, double, double, double, double);
using R6 = double(__stdcall*)(double, double, double, double, double, double);
using RText = double(__stdcall*)(const char*);
using RText2 = double(__stdcall*)(const char*, const char*);
using RHandleText = double(__stdcall*)(double, const char*);
using T0 = const char*(__stdcall*)();

// The export as a pointer of the given shape; a missing name fails the check
// and gives null, which the host must not call.
template <class F>
F call(const char* name) {
    void* p = fn(name);
    if (!p) check(false, std::string("the DLL exports ") + name);
    return reinterpret_cast<F>(p);
}

inline std::string lastError() { return call<T0>("EngineGetLastError")(); }

inline bool loadEngine() {
    dll = LoadLibraryA("torvane.dll");
    check(dll != nullptr, "torvane.dll loads by name");
    return dll != nullptr;
}

// A visible top-level window of the given client-ish size to parent viewers.
inline HWND hostWindow(int w, int h) {
    return CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr,
                           nullptr, nullptr);
}

inline double windowHandle(HWND hwnd) { return static_cast<double>(reinterpret_cast<intptr_t>(hwnd)); }

inline int finish() {
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}

}  // namespace host

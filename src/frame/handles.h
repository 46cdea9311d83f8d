#pragma once
// The handle registry: every component handed to a host gets a small positive
// id, never reused within the process, that names it until it is freed. A
// lookup names the kind it expects, so a wrong, stale or unknown handle is a
// clear failure instead of a crash.
#include <cstdint>
#include <string>
#include <typeinfo>

#include "platform/core/component.h"
#include "platform/core/error.h"

namespace tv::frame {

// Registers `c` if it is not yet, and returns its handle as a real (0 for null).
double handleOf(TComponent* c);

// The live component a handle names, or null for 0 / unknown / freed.
TComponent* resolve(double handle);

// Fails with a message saying exactly what is wrong with the handle.
[[noreturn]] void badHandle(double handle, const char* expectedKind, TComponent* found);

// The component of kind T that `handle` names; fails otherwise (0 included).
template <class T>
T& get(double handle) {
    TComponent* c = resolve(handle);
    // Most lookups name the exact class; the full cast serves base classes.
    if (c && typeid(*c) == typeid(T)) return *static_cast<T*>(c);
    if (T* t = dynamic_cast<T*>(c)) return *t;
    badHandle(handle, T::StaticKindName, c);
}

// Like get(), but a handle of exactly 0 is allowed and gives null.
template <class T>
T* getOrNull(double handle) {
    if (handle == 0) return nullptr;
    return &get<T>(handle);
}

// How many components are registered and alive (for tests and statistics).
size_t liveHandleCount();

}  // namespace tv::frame

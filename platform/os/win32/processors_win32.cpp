#include <windows.h>

#include <bit>
#include <thread>
#include <type_traits>

#include "platform/os/processors.h"

namespace tv::os {

int usableProcessors() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return std::popcount(static_cast<std::make_unsigned_t<DWORD_PTR>>(process));
    const unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? static_cast<int>(all) : 1;
}

}  // namespace tv::os

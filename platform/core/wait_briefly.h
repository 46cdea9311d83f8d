#pragma once
// Waiting for another thread's work that is about to be done, without
// sleeping: waking a sleeping thread costs the waker a system call and the
// sleeper tens of microseconds on a busy machine, more than the wait. After
// many rounds the waiter gives up the rest of its time slice instead, so
// that a thread it waits for can run even on a processor it shares.
#include <thread>

namespace tv {

inline void waitBriefly(int rounds) {
    if (rounds < 4096) {
#if defined(__i386__) || defined(__x86_64__)
        __builtin_ia32_pause();
#endif
        return;
    }
    std::this_thread::yield();
}

}  // namespace tv

#pragma once
// What every export does before its body (the generated shim in
// export_shim.cpp calls these): refuse a thread other than the engine's, and
// record the call when the host asked for a recording.
//
// The engine's thread is the one whose EngineCreate made the engine; until
// then, and after EngineDestroy, any thread may call. OpenGL contexts are
// current per thread, so a call from elsewhere would draw with no context or
// with another thread's. The check is one relaxed load and a comparison.
//
// Recording: with TORVANE_RECORD=<file> in the environment when the library
// loads, every call is written to that file (format: docs/recording.md).
// Without it, recording() is a test of one pointer.
#include <atomic>
#include <cstdint>
#include <string>

#if defined(_WIN32)
extern "C" __declspec(dllimport) unsigned long __stdcall GetCurrentThreadId(void);
#else
#include <pthread.h>
#endif

#if defined(_WIN32)
#define TV_FRAME_HIDDEN
#else
#define TV_FRAME_HIDDEN __attribute__((visibility("hidden")))
#endif

namespace tv::frame {

extern std::atomic<uintptr_t> g_engineThread;  // 0: no engine
// The engine's thread while nothing else needs a look (an engine lives and
// nothing is recorded); otherwise 1, which no thread is. One comparison
// with it lets a call straight through.
extern TV_FRAME_HIDDEN std::atomic<uintptr_t> g_fastThread;

inline uintptr_t currentThread() {
#if defined(_WIN32)
    return static_cast<uintptr_t>(GetCurrentThreadId());
#elif defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    // The thread's own control block: one register read, unique per live thread.
    return reinterpret_cast<uintptr_t>(__builtin_thread_pointer());
#else
    return static_cast<uintptr_t>(pthread_self());
#endif
}

inline bool fastPath() { return g_fastThread.load(std::memory_order_relaxed) == currentThread(); }

inline bool onEngineThread() {
    const uintptr_t owner = g_engineThread.load(std::memory_order_relaxed);
    return owner == 0 || owner == currentThread();
}

// EngineCreate and EngineDestroy, on success.
void claimEngineThread();
void releaseEngineThread();

// The result a refused call returns (0 or the empty text). The message is not
// stored where the engine's thread would read it; that thread's last error is
// its own. EngineGetLastError on another thread answers foreignThreadMessage().
double refuseForeignThread();
const char* refuseForeignThreadText();
const char* foreignThreadMessage();

class Recorder;
extern TV_FRAME_HIDDEN Recorder* g_recorder;  // null unless TORVANE_RECORD was set

inline bool recording() { return g_recorder != nullptr; }

// One call being recorded: arguments as they come, then the result; written
// to the file in one piece when finished.
class CallRecord {
public:
    CallRecord(const char* name, int argumentCount);
    void real(double v);
    void text(const char* s);
    void finish(double result);
    void finish(const char* result);

private:
    std::string bytes_;
};

}  // namespace tv::frame

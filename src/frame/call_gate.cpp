#include "src/frame/call_gate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tv::frame {

std::atomic<uintptr_t> g_engineThread{0};

void claimEngineThread() { g_engineThread.store(currentThread(), std::memory_order_relaxed); }

void releaseEngineThread() { g_engineThread.store(0, std::memory_order_relaxed); }

namespace {
constexpr const char kForeignThread[] =
    "called from a thread other than the one that called EngineCreate: the engine answers only that thread";
}  // namespace

double refuseForeignThread() { return 0.0; }

const char* refuseForeignThreadText() { return ""; }

const char* foreignThreadMessage() { return kForeignThread; }

// --- recording ---------------------------------------------------------------

class Recorder {
public:
    explicit Recorder(std::FILE* f) : file_(f) {}
    void write(const std::string& bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::fwrite(bytes.data(), 1, bytes.size(), file_);
        // A host that crashes right after still leaves every call it made.
        std::fflush(file_);
    }

private:
    std::FILE* file_;
    std::mutex mutex_;
};

namespace {

Recorder* openRecorder() {
    const char* path = std::getenv("TORVANE_RECORD");
    if (!path || !*path) return nullptr;
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return nullptr;
    std::fwrite("TVREC1\n", 1, 7, f);
    std::fflush(f);
    // Lives as long as the process: calls may come until the very end.
    return new Recorder(f);
}

void putU32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putReal(std::string& b, double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    b.push_back('r');
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

void putText(std::string& b, const char* s) {
    if (!s) {
        b.push_back('n');
        return;
    }
    const size_t n = std::strlen(s);
    b.push_back('t');
    putU32(b, static_cast<uint32_t>(n));
    b.append(s, n);
}

}  // namespace

Recorder* g_recorder = openRecorder();

// Each record: u32 length of what follows, u8 name length, the name, u8
// argument count, the arguments, the result.
CallRecord::CallRecord(const char* name, int argumentCount) {
    bytes_.assign(4, '\0');
    const size_t n = std::strlen(name);
    bytes_.push_back(static_cast<char>(n));
    bytes_.append(name, n);
    bytes_.push_back(static_cast<char>(argumentCount));
}

void CallRecord::real(double v) { putReal(bytes_, v); }

void CallRecord::text(const char* s) { putText(bytes_, s); }

namespace {
void seal(std::string& bytes) {
    const auto n = static_cast<uint32_t>(bytes.size() - 4);
    for (int i = 0; i < 4; ++i) bytes[size_t(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
    if (g_recorder) g_recorder->write(bytes);
}
}  // namespace

void CallRecord::finish(double result) {
    putReal(bytes_, result);
    seal(bytes_);
}

void CallRecord::finish(const char* result) {
    putText(bytes_, result);
    seal(bytes_);
}

}  // namespace tv::frame

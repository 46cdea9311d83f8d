#include "src/frame/call_gate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace tv::frame {

std::atomic<uintptr_t> g_engineThread{0};
std::atomic<uintptr_t> g_fastThread{1};

void claimEngineThread() {
    g_engineThread.store(currentThread(), std::memory_order_relaxed);
    // A recording sees every call, so it keeps every call off the fast path.
    g_fastThread.store(recording() ? 1 : currentThread(), std::memory_order_relaxed);
}

void releaseEngineThread() {
    g_engineThread.store(0, std::memory_order_relaxed);
    g_fastThread.store(1, std::memory_order_relaxed);
}

namespace {
constexpr const char kForeignThread[] =
    "called from a thread other than the one that called EngineCreate: the engine answers only that thread";
}  // namespace

double refuseForeignThread() { return 0.0; }

const char* refuseForeignThreadText() { return ""; }

const char* foreignThreadMessage() { return kForeignThread; }

// --- recording ---------------------------------------------------------------

// The file is opened at the first call, not when the library loads, so a
// program that only loads the library (the replay tool, before it clears the
// variable) never truncates anything.
class Recorder {
public:
    explicit Recorder(std::string path) : path_(std::move(path)) {}
    void write(const std::string& bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!file_ && !failed_) {
            file_ = std::fopen(path_.c_str(), "wb");
            failed_ = !file_;
            if (file_) std::fwrite("TVREC1\n", 1, 7, file_);
        }
        if (!file_) return;
        std::fwrite(bytes.data(), 1, bytes.size(), file_);
        // A host that crashes right after still leaves every call it made.
        std::fflush(file_);
    }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    std::mutex mutex_;
};

namespace {

Recorder* openRecorder() {
    const char* path = std::getenv("TORVANE_RECORD");
    if (!path || !*path) return nullptr;
    // Lives as long as the process: calls may come until the very end.
    return new Recorder(path);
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

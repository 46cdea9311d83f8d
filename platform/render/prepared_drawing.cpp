#include "platform/render/prepared_drawing.h"

#include <algorithm>
#include <array>
#include <thread>

#include "platform/os/processors.h"

namespace tv {

namespace {
constexpr int kMaxThreads = 16;
// Objects per thread below which another thread is not worth starting.
constexpr size_t kObjectsPerThread = 32;
}  // namespace

void PrepareDrawingsInParallel(const std::vector<TGLPreparedDrawing*>& objects) {
    static const int cores = os::usableProcessors();
    const size_t n = objects.size();
    const int threads =
        static_cast<int>(std::clamp<size_t>(n / kObjectsPerThread, 1, size_t(std::min(cores, kMaxThreads))));
    auto share = [&](int b) {
        const size_t from = n * size_t(b) / size_t(threads), to = n * size_t(b + 1) / size_t(threads);
        for (size_t i = from; i < to; ++i) objects[i]->Prepare();
    };
    // Every share but the last goes to a worker; this thread takes the last
    // one and those whose worker could not be started. All are joined
    // before returning.
    std::array<std::thread, kMaxThreads - 1> workers;
    int started = 0;
    for (; started < threads - 1; ++started) {
        try {
            workers[size_t(started)] = std::thread(share, started);
        } catch (...) {
            break;
        }
    }
    for (int b = started; b < threads; ++b) share(b);
    for (int b = 0; b < started; ++b) workers[size_t(b)].join();
}

}  // namespace tv

#include "platform/render/prepared_drawing.h"

#include <algorithm>

#include "platform/os/processors.h"

namespace tv {

namespace {
constexpr int kMaxThreads = 16;
// Objects per thread below which another thread is not worth starting.
constexpr size_t kObjectsPerThread = 32;
}  // namespace

void TGLPreparedDrawing::AwaitPreparation() noexcept {
    TPreparationRun* run = nullptr;
    bool mine = false;
    {
        // The run pointer is read under no lock only by this thread, which
        // is the only one that sets it (the run is made and ended on the
        // drawing thread too).
        run = run_;
        if (!run) return;
        std::lock_guard lock(run->m_);
        if (state_.load() == queued) {
            state_.store(preparing);
            mine = true;
        }
    }
    if (mine) {
        Prepare();
        state_.store(prepared, std::memory_order_release);
        return;
    }
    while (state_.load(std::memory_order_acquire) == preparing) std::this_thread::yield();
}

void TGLPreparedDrawing::WithdrawFromPreparation() noexcept {
    TPreparationRun* run = run_;
    if (!run) return;
    {
        std::lock_guard lock(run->m_);
        run->slots_[slot_] = nullptr;
        run_ = nullptr;
    }
    while (state_.load(std::memory_order_acquire) == preparing) std::this_thread::yield();
    state_.store(idle);
}

TPreparationRun::TPreparationRun(std::vector<TGLPreparedDrawing*> objects) : slots_(std::move(objects)) {
    for (size_t i = 0; i < slots_.size(); ++i) {
        slots_[i]->state_.store(TGLPreparedDrawing::queued);
        slots_[i]->run_ = this;
        slots_[i]->slot_ = i;
    }
    static const int cores = os::usableProcessors();
    // The drawing thread prepares what it reaches first itself, so every
    // usable processor but its own gets a worker.
    const size_t threads = std::clamp<size_t>(slots_.size() / kObjectsPerThread, 1,
                                              size_t(std::clamp(cores - 1, 1, kMaxThreads)));
    workers_.reserve(threads);
    for (size_t t = 0; t < threads; ++t) {
        try {
            workers_.emplace_back([this] { work(); });
        } catch (...) {
            break;  // no thread to be had: the objects prepare themselves as they draw
        }
    }
}

TPreparationRun::~TPreparationRun() {
    for (std::thread& w : workers_) w.join();
    std::lock_guard lock(m_);
    for (TGLPreparedDrawing* p : slots_) {
        if (!p) continue;
        p->run_ = nullptr;
        // Never drawn: its work stays (the object checks it still fits).
        int expected = TGLPreparedDrawing::queued;
        p->state_.compare_exchange_strong(expected, TGLPreparedDrawing::idle);
    }
}

TGLPreparedDrawing* TPreparationRun::claim(size_t slot) {
    std::lock_guard lock(m_);
    TGLPreparedDrawing* p = slots_[slot];
    if (!p || p->state_.load() != TGLPreparedDrawing::queued) return nullptr;
    p->state_.store(TGLPreparedDrawing::preparing);
    return p;
}

void TPreparationRun::work() {
    for (;;) {
        const size_t i = next_.fetch_add(1);
        if (i >= slots_.size()) return;
        if (TGLPreparedDrawing* p = claim(i)) {
            p->Prepare();
            // The object may be drawn or freed from here on: not touched again.
            p->state_.store(TGLPreparedDrawing::prepared, std::memory_order_release);
        }
    }
}

}  // namespace tv

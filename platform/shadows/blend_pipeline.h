#pragma once
// The parts of a shadow layer on their way into the frame. Threads make the
// layer's parts; only the thread that talks to the driver may read the
// frame's pixels under a part and write them back; blending them is work for
// any thread, best for the part's maker while the part is in its cache.
// Each part goes made -> read -> blended -> copied, one step at a time, each
// step taken by one thread. A part is known by its first row.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace tv {

class TBlendPipeline {
public:
    explicit TBlendPipeline(int rows) : state_(new std::atomic<uint8_t>[size_t(rows)]), end_(size_t(rows), 0), rows_(rows) {
        for (int y = 0; y < rows; ++y) state_[size_t(y)].store(kNone, std::memory_order_relaxed);
    }

    // By the maker of rows [y0, y1), once they and their spans are written.
    void made(int y0, int y1) {
        end_[size_t(y0)] = y1;
        state_[size_t(y0)].store(kMade, std::memory_order_release);
    }

    // By any thread: blends every part whose pixels are in and that no other
    // thread has taken; blend(y0, y1).
    template <class Blend>
    void blendReady(const Blend& blend) {
        forEachPart([&](int y0, int y1, std::atomic<uint8_t>& s) {
            uint8_t read = kRead;
            if (s.load(std::memory_order_acquire) != kRead || !s.compare_exchange_strong(read, kBlending)) return;
            blend(y0, y1);
            s.store(kBlended, std::memory_order_release);
        });
    }

    // By the driver's thread only: reads the pixels under every part made
    // since the last call and copies back every part blended since;
    // read(y0, y1), copy(y0, y1).
    template <class Read, class Copy>
    void serve(const Read& read, const Copy& copy) {
        forEachPart([&](int y0, int y1, std::atomic<uint8_t>& s) {
            const uint8_t now = s.load(std::memory_order_acquire);
            if (now == kMade) {
                read(y0, y1);
                s.store(kRead, std::memory_order_release);
            } else if (now == kBlended) {
                copy(y0, y1);
                s.store(kCopied, std::memory_order_relaxed);
            }
        });
    }

private:
    enum : uint8_t { kNone, kMade, kRead, kBlending, kBlended, kCopied };

    // Visits the parts made so far.
    template <class F>
    void forEachPart(const F& f) {
        for (int y = 0; y < rows_;) {
            std::atomic<uint8_t>& s = state_[size_t(y)];
            if (s.load(std::memory_order_acquire) == kNone) {
                ++y;
                continue;
            }
            const int end = end_[size_t(y)];
            f(y, end, s);
            y = std::max(end, y + 1);
        }
    }

    std::unique_ptr<std::atomic<uint8_t>[]> state_;
    std::vector<int> end_;
    int rows_;
};

}  // namespace tv

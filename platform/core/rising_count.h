#pragma once
// A count that one thread raises as its work comes in and other threads
// wait on until it reaches what they need. Waiting threads sleep: threads
// that yield or spin keep the raising one from running on a busy machine.
// Raising costs no system call while nobody waits.
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace tv {

class TRisingCount {
public:
    int value() const { return value_.load(std::memory_order_acquire); }

    void raise(int v) {
        value_.store(v);
        // Seen after the store: a waiter counted later sees the new value.
        if (waiters_.load() > 0) {
            std::lock_guard<std::mutex> held(lock_);
            risen_.notify_all();
        }
    }

    void waitFor(int v) {
        if (value() >= v) return;
        waiters_.fetch_add(1);
        {
            std::unique_lock<std::mutex> held(lock_);
            risen_.wait(held, [&] { return value_.load() >= v; });
        }
        waiters_.fetch_sub(1);
    }

private:
    std::atomic<int> value_{0};
    std::atomic<int> waiters_{0};
    std::mutex lock_;
    std::condition_variable risen_;
};

}  // namespace tv

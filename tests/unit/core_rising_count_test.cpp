// A count raised in steps by one thread wakes every thread waiting on it
// once it reaches what each needs, however the raises and waits interleave,
// and never before.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/rising_count.h"

namespace tv {
namespace {

TEST(RisingCount, EveryWaiterWokenOnceItsValueIsReached) {
    for (int round = 0; round < 200; ++round) {
        TRisingCount count;
        std::atomic<int> early{0};
        std::vector<std::thread> waiters;
        for (int need : {1, 7, 16, 30, 30})
            waiters.emplace_back([&, need] {
                count.waitFor(need);
                if (count.value() < need) early.fetch_add(1);
            });
        for (int v = 1; v <= 30; ++v) count.raise(v);
        for (std::thread& w : waiters) w.join();  // a lost wake-up hangs here
        EXPECT_EQ(early.load(), 0);
        count.waitFor(5);  // reached already: returns at once
    }
}

}  // namespace
}  // namespace tv

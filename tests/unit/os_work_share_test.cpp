// Work shared among the calling thread and resident helpers: every part runs
// once and is done when the call returns, also when several threads share at
// once (one of them shares, the others run their parts alone) and when calls
// follow each other faster than helpers wake; the calling thread's own work
// runs on it, once, before it takes any part, however many parts there are.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/os/work_share.h"

namespace tv {
namespace {

// Runs one call and checks that each part ran exactly once before it returned.
void expectEveryPartOnce(int parts, int threads) {
    std::vector<std::atomic<int>> runs(size_t(parts > 0 ? parts : 1));
    shareWork(parts, threads, [&](int part) { runs[size_t(part)].fetch_add(1); });
    for (int p = 0; p < parts; ++p) ASSERT_EQ(runs[size_t(p)].load(), 1) << "part " << p << " of " << parts;
}

TEST(WorkShare, EveryPartOnceBeforeTheCallReturns) {
    for (int parts : {0, 1, 7, 64})
        for (int threads : {1, 4}) expectEveryPartOnce(parts, threads);
    // Back to back: helpers still waking from one call find the next.
    for (int i = 0; i < 2000; ++i) expectEveryPartOnce(16, 4);
}

TEST(WorkShare, TheCallersOwnWorkFirstOnIt) {
    for (int parts : {0, 1, 7, 64}) {
        const std::thread::id caller = std::this_thread::get_id();
        int firstRuns = 0;
        bool firstOnCaller = false;
        std::atomic<bool> firstDone{false}, callerTookPartBefore{false};
        const std::function<void()> first = [&] {
            ++firstRuns;
            firstOnCaller = std::this_thread::get_id() == caller;
            firstDone = true;
        };
        shareWork(
            parts, 4,
            [&](int) {
                if (std::this_thread::get_id() == caller && !firstDone) callerTookPartBefore = true;
            },
            &first);
        EXPECT_EQ(firstRuns, 1) << parts << " parts";
        EXPECT_TRUE(firstOnCaller) << parts;
        EXPECT_FALSE(callerTookPartBefore) << parts;
    }
}

TEST(WorkShare, CallersOnSeveralThreadsAtOnce) {
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([] {
            for (int i = 0; i < 300; ++i) expectEveryPartOnce(12, 3);
        });
    for (std::thread& c : callers) c.join();
}

}  // namespace
}  // namespace tv

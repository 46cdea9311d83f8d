// Work shared among the calling thread and resident helpers: every part runs
// once, and the calling thread's own work runs on it, once, before it takes
// any part, however many parts there are.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/work_share.h"

namespace tv {
namespace {

TEST(WorkShare, EveryPartOnceAndTheCallersWorkFirst) {
    for (int parts : {0, 1, 7, 64}) {
        for (int threads : {1, 4}) {
            std::vector<std::atomic<int>> runs(size_t(parts > 0 ? parts : 1));
            const std::thread::id caller = std::this_thread::get_id();
            int firstRuns = 0;
            bool firstOnCaller = false, callerTookPartBefore = false;
            std::atomic<bool> firstDone{false};
            const std::function<void()> first = [&] {
                ++firstRuns;
                firstOnCaller = std::this_thread::get_id() == caller;
                firstDone = true;
            };
            shareWork(
                parts, threads,
                [&](int part) {
                    if (std::this_thread::get_id() == caller && !firstDone) callerTookPartBefore = true;
                    ++runs[size_t(part)];
                },
                &first);
            EXPECT_EQ(firstRuns, 1) << parts << " parts, " << threads << " threads";
            EXPECT_TRUE(firstOnCaller) << parts;
            EXPECT_FALSE(callerTookPartBefore) << parts;
            for (int p = 0; p < parts; ++p) EXPECT_EQ(runs[size_t(p)], 1) << "part " << p << " of " << parts;
        }
    }
}

}  // namespace
}  // namespace tv

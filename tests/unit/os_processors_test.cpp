#include <gtest/gtest.h>
#include <sched.h>

#include "platform/os/processors.h"

// Work is split by the processors the process may use, not by the machine's:
// held to one processor, it counts one; given them back, all of them again.
TEST(OsProcessors, FollowTheAffinity) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(tv::os::usableProcessors(), CPU_COUNT(&all));
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(tv::os::usableProcessors(), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(tv::os::usableProcessors(), CPU_COUNT(&all));
}

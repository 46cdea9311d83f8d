#include <gtest/gtest.h>

#include "torvane.h"

TEST(EngineApi, CreateAndDestroy) {
    EXPECT_EQ(EngineCreate(), 1.0);
    EXPECT_EQ(EngineDestroy(), 1.0);
}

// The version export against the header's macros, as a host compares them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "torvane.h"

TEST(VersionApi, TheLibraryIsTheHeadersVersionWithOrWithoutAnEngine) {
    const std::string parts = std::to_string(TORVANE_VERSION_MAJOR) + "." + std::to_string(TORVANE_VERSION_MINOR) +
                              "." + std::to_string(TORVANE_VERSION_PATCH);
    EXPECT_EQ(parts, TORVANE_VERSION_STRING);
    EXPECT_EQ(TORVANE_VERSION, TORVANE_VERSION_MAJOR * 10000 + TORVANE_VERSION_MINOR * 100 + TORVANE_VERSION_PATCH);
    // Asked before EngineCreate, during and after EngineDestroy: a host may
    // check what it loaded before it starts anything.
    EXPECT_STREQ(EngineGetVersion(), TORVANE_VERSION_STRING);
    ASSERT_EQ(EngineCreate(), 1.0);
    const char* during = EngineGetVersion();
    EXPECT_STREQ(during, TORVANE_VERSION_STRING);
    EngineDestroy();
    EXPECT_EQ(EngineGetVersion(), during);  // static text: the pointer stays valid
}

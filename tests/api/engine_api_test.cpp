// The engine exports, called exactly as a host calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/support/pak_writer.h"
#include "torvane.h"

namespace {

class EngineApi : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(EngineCreate(), 1.0); }
    void TearDown() override { EngineDestroy(); }
};

std::string lastError() { return EngineGetLastError(); }

}  // namespace

TEST_F(EngineApi, ConstantGettersBeforeAndAfterWork) {
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(TrisRendered(), 1.0);
        EXPECT_EQ(EngineGetMaxTextureUnits(), 0.0);
        EXPECT_EQ(EngineGetMaxTextureSize(), 0.0);
        EXPECT_EQ(Update(0.1), 1.0);
    }
}

TEST_F(EngineApi, ModeSettersAcceptAnyRealAndReturnOne) {
    const double codes[] = {0, 1, 2, 2.5, 3, 4, 7, -1, 1e300, -0.0, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
    for (double c : codes) {
        EXPECT_EQ(EngineSetObjectsSorting(c), 1.0) << c;
        EXPECT_EQ(EngineSetCulling(c), 1.0) << c;
    }
}

TEST_F(EngineApi, UpdateTakesAnyStep) {
    const double steps[] = {0, 0.05, -1, 1e300, std::numeric_limits<double>::quiet_NaN()};
    for (double s : steps) EXPECT_EQ(Update(s), 1.0) << s;
}

TEST_F(EngineApi, PakArchiveMountAndFailures) {
    tvtest::writeFile("api-empty.pak", {});
    EXPECT_EQ(SetPakArchive("api-empty.pak", 0), 1.0);
    EXPECT_EQ(tvtest::readFile("api-empty.pak").size(), 12u);

    tvtest::writeFile("api-bad.pak", {'N', 'O', 'P', 'E', 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(SetPakArchive("api-bad.pak", 0), 0.0);
    EXPECT_EQ(lastError(), "api-bad.pak - This is not PAK file");

    EXPECT_EQ(SetPakArchive("api-missing.pak", 0), 0.0);
    EXPECT_NE(lastError().find("api-missing.pak"), std::string::npos);
    EXPECT_EQ(SetPakArchive(nullptr, 0), 0.0);  // a null name is the empty name
}

TEST(EngineLifecycle, DestroyThenCreateGivesAWorkingEngine) {
    ASSERT_EQ(EngineCreate(), 1.0);
    tvtest::writeFile("api-cycle.pak", tvtest::makePak({{"x", "y"}}));
    EXPECT_EQ(SetPakArchive("api-cycle.pak", 0), 1.0);
    EXPECT_EQ(EngineDestroy(), 1.0);
    // The archive component was freed with the scene, closing its file, so
    // the new engine can mount the same archive again.
    ASSERT_EQ(EngineCreate(), 1.0);
    EXPECT_EQ(SetPakArchive("api-cycle.pak", 0), 1.0) << lastError();
    EXPECT_EQ(Update(0.5), 1.0);
    EXPECT_EQ(EngineDestroy(), 1.0);
}

TEST(EngineLifecycle, CallsWithoutAnEngineFailClearly) {
    EngineCreate();
    EngineDestroy();
    EXPECT_EQ(Update(1), 0.0);
    EXPECT_EQ(lastError(), "the engine is not running: call EngineCreate first");
    EXPECT_EQ(EngineSetCulling(1), 0.0);
    EXPECT_EQ(SetPakArchive("x.pak", 0), 0.0);
    EXPECT_EQ(EngineDestroy(), 0.0);
    EXPECT_EQ(TrisRendered(), 1.0);  // constant answers need no engine
}

TEST(EngineLifecycle, SecondCreateWithoutDestroyStartsFresh) {
    ASSERT_EQ(EngineCreate(), 1.0);
    tvtest::writeFile("api-second.pak", tvtest::makePak({{"x", "y"}}));
    EXPECT_EQ(SetPakArchive("api-second.pak", 0), 1.0);
    ASSERT_EQ(EngineCreate(), 1.0);  // the first scene is abandoned, not freed
    EXPECT_EQ(Update(0.1), 1.0);
    // Still held open by the abandoned scene's archive.
    EXPECT_EQ(SetPakArchive("api-second.pak", 0), 0.0);
    EXPECT_EQ(EngineDestroy(), 1.0);
}

TEST(EngineApiText, LastErrorIsNeverNull) {
    const char* e = EngineGetLastError();
    ASSERT_NE(e, nullptr);
}

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "src/frame/args.h"

using namespace tv;
using namespace tv::frame;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(FrameArgs, IntegerArgument) {
    struct Case {
        double in;
        int32_t out;
    } cases[] = {
        {0, 0},          {-0.0, 0},   {-2.7, -2},        {2.7, 2},     {4294967301.0, 5},
        {2147483648.0, -2147483647 - 1}, {4294967295.0, -1}, {1e300, 0},   {-1e300, 0},
        {kNaN, 0},       {kInf, 0},   {-kInf, 0},        {9223372036854775808.0, 0},
        {-9223372036854775808.0, 0},  // -2^63 is in range; its low 32 bits are 0
        {-4294967297.0, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(toInt(c.in), c.out) << "input " << c.in;
}

TEST(FrameArgs, FlagUsesLowestEightBits) {
    struct Case {
        double in;
        bool out;
    } cases[] = {{1, true}, {-1, true}, {0, false}, {0.5, false}, {0.9, false}, {256, false}, {257, true},
                 {kNaN, false}, {1e300, false}, {-0.0, false}};
    for (const Case& c : cases) EXPECT_EQ(toFlag(c.in), c.out) << "input " << c.in;
}

TEST(FrameArgs, SingleIsNearestFloat) {
    EXPECT_EQ(toSingle(0.1), 0.1f);
    EXPECT_TRUE(std::isnan(toSingle(kNaN)));
    EXPECT_EQ(toSingle(1e300), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::signbit(toSingle(-0.0)));
}

TEST(FrameArgs, Colour) {
    auto expectColour = [](double in, float r, float g, float b) {
        TColorVector c = toColour(in);
        EXPECT_FLOAT_EQ(c.x, r) << in;
        EXPECT_FLOAT_EQ(c.y, g) << in;
        EXPECT_FLOAT_EQ(c.z, b) << in;
        EXPECT_EQ(c.w, 1.0f) << in;
    };
    expectColour(255, 1, 0, 0);
    expectColour(16711680, 0, 0, 1);
    expectColour(16777215, 1, 1, 1);
    expectColour(0x00008000, 0, 128.0f / 255, 0);
    expectColour(0x7F0000FF, 1, 0, 0);  // bits 24-30 are ignored
    expectColour(kNaN, 0, 0, 0);
    // Negative: a system colour by the low byte (5 = window background, white).
    expectColour(-2147483648.0 + 5, 1, 1, 1);
    expectColour(-2147483648.0 + 8, 0, 0, 0);  // window text, black
}

TEST(FrameArgs, AlphaGoesIntoTheColourJustSet) {
    TColorVector c = toColour(255);
    applyAlpha(c, 0.25);
    EXPECT_EQ(c.w, 0.25f);
    applyAlpha(c, 7);  // not clamped
    EXPECT_EQ(c.w, 7.0f);
}

TEST(FrameArgs, TextInAndOut) {
    EXPECT_EQ(textIn(nullptr), "");
    char buffer[] = "name";
    std::string copy = textIn(buffer);
    buffer[0] = 'X';
    EXPECT_EQ(copy, "name");
    EXPECT_STREQ(textOut(nullptr), "");
    std::string owned = "walk";
    EXPECT_EQ(textOut(&owned), owned.c_str());
}

namespace {
enum class Mode { a, b, c };
const ModeRow<Mode> kTable[] = {{0, Mode::a}, {1, Mode::b}, {2, Mode::c}};
}  // namespace

TEST(FrameArgs, ModeTables) {
    struct Case {
        double code;
        bool realHit;
        Mode realValue;
        bool truncHit;
        Mode truncValue;
    } cases[] = {
        {1, true, Mode::b, true, Mode::b},    {1.5, false, Mode::a, true, Mode::b},
        {1.7, false, Mode::a, true, Mode::b}, {-0.5, false, Mode::a, true, Mode::a},
        {-0.0, true, Mode::a, true, Mode::a}, {3, false, Mode::a, false, Mode::a},
        {kNaN, false, Mode::a, true, Mode::a},  // NaN is the Integer argument 0
        {4294967298.0, false, Mode::a, true, Mode::c},
    };
    for (const Case& c : cases) {
        Mode m = Mode::a;
        EXPECT_EQ(matchReal(c.code, kTable, m), c.realHit) << c.code;
        EXPECT_EQ(m, c.realValue) << c.code;
        m = Mode::a;
        EXPECT_EQ(matchTruncated(c.code, kTable, m), c.truncHit) << c.code;
        EXPECT_EQ(m, c.truncValue) << c.code;
    }
}

TEST(FrameArgs, ComponentIndex) {
    TVector v{1, 2, 3, 4};
    EXPECT_EQ(component(v, 0, 3), 1.0);
    EXPECT_EQ(component(v, 1.9, 3), 2.0);
    EXPECT_EQ(component(v, 2, 3), 3.0);
    EXPECT_EQ(component(v, 3, 4), 4.0);
    EXPECT_EQ(component(v, 3, 3), 0.0);
    EXPECT_EQ(component(v, -1, 3), 0.0);
    EXPECT_EQ(component(v, kNaN, 3), 1.0);  // NaN is index 0
}

#include <gtest/gtest.h>

#include <cmath>

#include "platform/materials/material_codes.h"
#include "src/frame/args.h"

using namespace tv;

TEST(MaterialsCodes, BlendingCodesMatchExactly) {
    using B = TBlendingMode;
    struct Case {
        double code;
        bool matches;
        B mode;
    } cases[] = {
        {0, true, B::bmOpaque},
        {1, true, B::bmTransparency},
        {2, true, B::bmAdditive},
        {3, true, B::bmAlphaTest50},
        {4, true, B::bmAlphaTest100},
        {5, true, B::bmModulate},
        {-0.0, true, B::bmOpaque},
        {2.5, false, B::bmModulate},
        {6, false, B::bmModulate},
        {-1, false, B::bmModulate},
        {NAN, false, B::bmModulate},
        {INFINITY, false, B::bmModulate},
        {4294967298.0, false, B::bmModulate},  // 2^32 + 2 is not 2
    };
    for (const Case& c : cases) {
        B out = B::bmModulate;
        EXPECT_EQ(blendingModeFromCode(c.code, out), c.matches) << c.code;
        EXPECT_EQ(out, c.mode) << c.code;
    }
}

TEST(MaterialsCodes, OptionPairsReplaceTheWholeSetOrNothing) {
    using O = TMaterialOption;
    const TMaterialOptions before{O::moNoLighting};
    struct Case {
        double fog, lighting;
        bool matches;
        TMaterialOptions result;
    } cases[] = {
        {1, 1, true, {O::moIgnoreFog, O::moNoLighting}},
        {1, 0, true, {O::moIgnoreFog}},
        {0, 1, true, {O::moNoLighting}},
        {0, 0, true, {}},
        {1, 0.5, false, before},
        {2, 0, false, before},
        {NAN, 1, false, before},
        {0.9999999, 1, false, before},
    };
    for (const Case& c : cases) {
        TMaterialOptions out = before;
        EXPECT_EQ(materialOptionsFromValues(c.fog, c.lighting, out), c.matches) << c.fog << ", " << c.lighting;
        EXPECT_TRUE(out == c.result) << c.fog << ", " << c.lighting;
    }
}

TEST(MaterialsCodes, ShininessKeepsTheLowEightBitsOfTheInteger) {
    struct Case {
        double host;
        int stored;
    } cases[] = {{300, 44}, {128, 128}, {255, 255}, {256, 0}, {-1, 255}, {44.9, 44}, {NAN, 0}, {1e300, 0}};
    for (const Case& c : cases) EXPECT_EQ(shininessFromInt(frame::toInt(c.host)), c.stored) << c.host;
}

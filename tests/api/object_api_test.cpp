// Scene objects, primitives and lights through the exports, as a host calls
// them: results, the pitch read-back, handle kinds, refused hierarchies and
// bad numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "torvane.h"

namespace {

class ObjectApi : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(EngineCreate(), 1.0); }
    void TearDown() override { EngineDestroy(); }
};

std::string lastError() { return EngineGetLastError(); }

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

}  // namespace

TEST_F(ObjectApi, PitchReadBackFollowsTheLastRotation) {
    struct Case {
        double pitch, turn, roll, expected;
    };
    const Case cases[] = {
        {0, 0, 0, 0},       // a new object still reports 0
        {30, 0, 0, -30},    // the reported sign is opposite to the pitch applied
        {-45, 0, 0, 45},
        {0, 90, 0, -180},   // facing -X: carried past the vertical
        {0, 0, 90, 0},      // a roll leaves the direction alone
        {120, 0, 0, -60},   // D = (0, 0.866, -0.5): elevation 60
    };
    for (const Case& c : cases) {
        double h = DummycubeCreate(0);
        ASSERT_NE(h, 0);
        EXPECT_EQ(ObjectGetPitch(h), 0);
        EXPECT_EQ(ObjectRotate(h, c.pitch, c.turn, c.roll), 1);
        EXPECT_NEAR(ObjectGetPitch(h), c.expected, 1e-4) << c.pitch << " " << c.turn << " " << c.roll;
    }
}

TEST_F(ObjectApi, CommonOperationsWorkOnEveryKind) {
    const double objects[] = {DummycubeCreate(0), CubeCreate(1, 2, 3, 0), SphereCreate(1, 8, 8, 0),
                              LightCreate(0, 0), TeapotCreate(0)};
    for (double h : objects) {
        ASSERT_NE(h, 0) << lastError();
        EXPECT_EQ(ObjectSetPosition(h, 1, 2, 3), 1);
        EXPECT_EQ(ObjectSetPositionY(h, 3), 1);
        EXPECT_EQ(ObjectMove(h, 2), 1);
        EXPECT_EQ(ObjectStrafe(h, 2), 1);
        EXPECT_EQ(ObjectSetScale(h, 2, 3, 4), 1);
        EXPECT_EQ(ObjectExportMatrix(h, h), 1);
        EXPECT_EQ(ObjectExportAbsoluteMatrix(h, objects[0]), 1);
    }
}

TEST_F(ObjectApi, MatrixCopiesCarryTheDirection) {
    // The pitch read-back shows the direction a matrix copy gave the target.
    double source = DummycubeCreate(0), target = DummycubeCreate(0);
    ObjectRotate(source, 30, 0, 0);
    ObjectExportMatrix(source, target);
    // The copy leaves the bookkeeping alone; a zero rotation recomputes it.
    EXPECT_EQ(ObjectGetPitch(target), 0);
    ObjectRotate(target, 0, 0, 0);
    EXPECT_NEAR(ObjectGetPitch(target), -30, 1e-4);

    // Through a parent: the absolute matrix includes the parent's turn.
    double parent = DummycubeCreate(0), child = DummycubeCreate(parent), other = DummycubeCreate(0);
    ObjectRotate(parent, 30, 0, 0);
    ObjectRotate(child, 30, 0, 0);
    ObjectExportAbsoluteMatrix(child, other);
    ObjectRotate(other, 0, 0, 0);
    EXPECT_NEAR(ObjectGetPitch(other), -60, 1e-3);
}

TEST_F(ObjectApi, BadHandlesAndNumbersFailClearly) {
    double cube = CubeCreate(1, 1, 1, 0);
    double light = LightCreate(1, 0);
    double sphere = SphereCreate(1, 8, 8, 0);

    struct Case {
        const char* what;
        std::function<double()> call;
        const char* message;
    };
    const Case cases[] = {
        {"light export on a cube", [&] { return LightSetSpotCutoff(cube, 45); }, "is a cube, not a light source"},
        {"sphere export on a cube", [&] { return SphereSetAngleLimits(cube, 0, 90, 90, -90); }, "not a sphere"},
        {"dummy cube export on a light", [&] { return DummycubeSetVisible(light, 1); }, "not a dummy cube"},
        {"material on a light", [&] { return ObjectSetMaterial(light, "x"); }, "is a light source"},
        {"object export on handle 0", [&] { return ObjectMove(0, 1); }, "handle 0"},
        {"unknown handle", [&] { return ObjectRotate(1e6, 1, 1, 1); }, "names no object"},
        {"negative parent handle", [&] { return CubeCreate(1, 1, 1, -5); }, "names no object"},
        {"NaN position", [&] { return ObjectSetPosition(cube, 1, kNaN, 0); }, "finite"},
        {"infinite angle", [&] { return ObjectRotate(cube, 0, kInf, 0); }, "finite"},
        {"overflowing scale", [&] { return ObjectSetScale(cube, 1e300, 1, 1); }, "finite"},
        {"NaN move", [&] { return ObjectMove(cube, kNaN); }, "finite"},
        {"NaN radius", [&] { return SphereCreate(kNaN, 8, 8, 0); }, "finite"},
        {"infinite frustrum", [&] { return FrustrumCreate(1, 1, kInf, 1, 0); }, "finite"},
        {"sphere start above stop", [&] { return SphereSetAngleLimits(sphere, 270, 90, 0, 0); }, "start <= stop"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_NE(lastError().find(c.message), std::string::npos) << c.what << ": " << lastError();
    }
    // The failed rotations turned nothing, and calls after failures work.
    EXPECT_EQ(ObjectGetPitch(cube), 0);
    EXPECT_EQ(ObjectRotate(cube, 30, 0, 0), 1);
    EXPECT_NEAR(ObjectGetPitch(cube), -30, 1e-4);
}

TEST_F(ObjectApi, AnObjectCannotBecomeItsOwnParent) {
    // Handles are handed out in order, so a host can name the handle a
    // creator is about to return. No export moves an existing object, so
    // this is the only way a host can ask for a loop: the handle names
    // nothing yet and the parent is refused.
    double a = DummycubeCreate(0);
    double b = DummycubeCreate(a);
    ASSERT_EQ(b, a + 1);
    EXPECT_EQ(CubeCreate(1, 1, 1, b + 1), 0);
    EXPECT_FALSE(lastError().empty());
    // The scene is intact: objects under the chain still work.
    double c = SphereCreate(1, 4, 4, b);
    ASSERT_GT(c, 0) << lastError();
    EXPECT_EQ(ObjectRotate(c, 30, 0, 0), 1);
    EXPECT_EQ(Update(0.1), 1);
}

TEST_F(ObjectApi, CreatorsAcceptTheirEdgeValues) {
    // Counts that would be zero, negative or enormous are kept within limits
    // and the objects still come back.
    const double handles[] = {
        SphereCreate(1, 0, -3, 0),
        TorusCreate(0.1, 1, 1, 1, 0),
        TorusCreate(0.1, 1, -1, -1, 0),
        PlaneCreate(7, 2, 2, 3, 3, 0),
        PlaneCreate(0, 2, 2, 3.9, 1, 0),
        PlaneCreate(0, 2, 2, -4, 1e300, 0),
        CylinderCreate(0.5, 0.5, 1, 1e9, kNaN, 0, 0),
        ConeCreate(0.5, 1, 0, 0, -1, 0),
        AnnulusCreate(0.2, 1, 0.5, 16, 1, 1, 0),
        DiskCreate(0, 1, 0, 720, 0, 0, 0),
        FrustrumCreate(1, 1, 0.5, 2, 0),
        FrustrumCreate(-1, -1, -1, -1, 0),
        DodecahedronCreate(0),
        IcosahedronCreate(0),
    };
    for (double h : handles) EXPECT_GT(h, 0) << lastError();
    double cube = CubeCreate(1, 1, 1, 0);
    for (double code : {0.0, 1.0, 2.0, 0.5, -1.0}) EXPECT_EQ(CubeSetNormalDirection(cube, code), 1);
    double d = DummycubeCreate(0);
    EXPECT_EQ(DummycubeSetCameraMode(d, 1), 1);
    EXPECT_EQ(DummycubeSetCameraMode(d, 1.5), 1);
    EXPECT_EQ(DummycubeSetEdgeColor(d, 255), 1);
    EXPECT_EQ(DummycubeSetCubeSize(d, 2), 1);
    EXPECT_EQ(DummycubeSetCubeSize(d, kNaN), 0);
    EXPECT_EQ(DummycubeAmalgamate(d, 1), 1);
    double sphere = SphereCreate(0.5, 16, 16, 0);
    EXPECT_EQ(SphereSetAngleLimits(sphere, 0, 90, 90, -90), 1);
    EXPECT_EQ(SphereSetAngleLimits(sphere, 180, 270, 45, -45), 1);
}

TEST_F(ObjectApi, NineLightsAreAllCreated) {
    for (int i = 0; i < 9; ++i) {
        double l = LightCreate(i % 3, 0);
        ASSERT_GT(l, 0) << lastError();
        EXPECT_EQ(LightSetAmbientColor(l, 255), 1);
        EXPECT_EQ(LightSetDiffuseColor(l, 16777215), 1);
        EXPECT_EQ(LightSetSpecularColor(l, 0), 1);
        EXPECT_EQ(LightSetAttenuation(l, 1, 0.1, 0.01), 1);
        EXPECT_EQ(LightSetShining(l, 0), 1);
        EXPECT_EQ(LightSetSpotCutoff(l, 120), 1);  // ignored, still 1
        EXPECT_EQ(LightSetSpotExponent(l, 2), 1);
        EXPECT_EQ(LightSetSpotDirection(l, 0, 1, 0), 1);
        EXPECT_EQ(LightSetStyle(l, 7), 1);
    }
    double l = LightCreate(0, 0);
    EXPECT_EQ(LightSetAttenuation(l, kNaN, 0, 0), 0);
    EXPECT_EQ(LightSetSpotDirection(l, kInf, 0, 0), 0);
}

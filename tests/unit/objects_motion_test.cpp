// Relative motion of scene objects: rotation senses, the pitch bookkeeping,
// moves and strafes, and copying matrices between objects.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/error.h"
#include "platform/scene/scene.h"

using namespace tv;

namespace {

void expectNear(const TAffineVector& a, const TAffineVector& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

enum class Op { Roll, Turn, Pitch };

struct RotationCase {
    const char* name;
    Op op;
    float angle;
    TAffineVector direction, up;
};

}  // namespace

TEST(ObjectsMotion, RotationSensesFromTheDefaultAxes) {
    const RotationCase cases[] = {
        {"roll +90", Op::Roll, 90, {0, 0, 1}, {1, 0, 0}},
        {"roll -90", Op::Roll, -90, {0, 0, 1}, {-1, 0, 0}},
        {"turn +90", Op::Turn, 90, {-1, 0, 0}, {0, 1, 0}},
        {"turn 180", Op::Turn, 180, {0, 0, -1}, {0, 1, 0}},
        {"pitch +90", Op::Pitch, 90, {0, 1, 0}, {0, 0, -1}},
        {"pitch -90", Op::Pitch, -90, {0, -1, 0}, {0, 0, 1}},
        {"pitch 30", Op::Pitch, 30, {0, 0.5f, 0.8660254f}, {0, 0.8660254f, -0.5f}},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.name);
        TGLBaseSceneObject o(nullptr);
        o.SetPosition({1, 2, 3});
        o.SetScale({2, 2, 2});
        switch (c.op) {
            case Op::Roll: o.Roll(c.angle); break;
            case Op::Turn: o.Turn(c.angle); break;
            case Op::Pitch: o.Pitch(c.angle); break;
        }
        expectNear(o.Direction().xyz(), c.direction);
        expectNear(o.Up().xyz(), c.up);
        // Rotations never move or rescale.
        EXPECT_EQ(o.Position().xyz(), (TAffineVector{1, 2, 3}));
        EXPECT_EQ(o.Scale().xyz(), (TAffineVector{2, 2, 2}));
    }
}

TEST(ObjectsMotion, RotationsAreAboutTheCurrentAxes) {
    // After a turn of 90 the object faces -X, and a pitch tilts it about its
    // new right axis (0, 0, -1), not about the parent's X.
    TGLBaseSceneObject o(nullptr);
    o.Turn(90);
    o.Pitch(90);
    expectNear(o.Direction().xyz(), {0, 1, 0});
    expectNear(o.Up().xyz(), {1, 0, 0});
}

TEST(ObjectsMotion, PitchBookkeepingFollowsTheFormula) {
    struct Case {
        TAffineVector direction;
        float pitch;
    };
    // r = -atan2(D.y, |D.xz|); for D.x < 0: 180 - r when D.y < 0, else -180 - r.
    const Case cases[] = {
        {{0, 0, 1}, 0},
        {{0, 0.5f, 0.8660254f}, -30},
        {{0, -0.5f, 0.8660254f}, 30},
        {{-0.8660254f, 0.5f, 0}, -150},
        {{-0.8660254f, -0.5f, 0}, 150},
        {{0.8660254f, 0.5f, 0}, -30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.direction.x << "," << c.direction.y);
        TGLBaseSceneObject o(nullptr);
        // Up must be perpendicular for a zero pitch to keep the direction.
        TAffineVector side = std::fabs(c.direction.y) < 0.99f ? TAffineVector{0, 1, 0} : TAffineVector{1, 0, 0};
        TAffineVector up = normalized(cross(cross(c.direction, side), c.direction) * -1.0f);
        o.SetOrientation(c.direction, up);
        o.Pitch(0);
        EXPECT_NEAR(o.PitchAngle, c.pitch, 1e-3f);
    }
}

TEST(ObjectsMotion, TurnAndRollKeepThePitchAngle) {
    TGLBaseSceneObject o(nullptr);
    o.Pitch(30);
    EXPECT_NEAR(o.PitchAngle, -30, 1e-4f);
    o.Turn(45);
    o.Roll(10);
    EXPECT_NEAR(o.PitchAngle, -30, 1e-4f);
    EXPECT_NEAR(o.TurnAngle, 45, 1e-4f);
    EXPECT_NEAR(o.RollAngle, 10, 1e-4f);
}

TEST(ObjectsMotion, MoveAndStrafeFollowDirectionAndRightAxis) {
    TGLBaseSceneObject o(nullptr);
    o.Move(2);
    expectNear(o.Position().xyz(), {0, 0, 2});
    o.Strafe(2);
    expectNear(o.Position().xyz(), {-2, 0, 2});
    o.Turn(90);  // faces -X; right is now (0, 0, -1)
    o.Move(1);
    o.Strafe(1);
    expectNear(o.Position().xyz(), {-3, 0, 1});
}

TEST(ObjectsMotion, LongRotationChainsStayUnitAndPerpendicular) {
    TGLBaseSceneObject o(nullptr);
    for (int i = 0; i < 100000; ++i) {
        o.Roll(7.3f);
        o.Turn(11.1f);
        o.Pitch(3.7f);
    }
    EXPECT_NEAR(length(o.Direction().xyz()), 1, 1e-5f);
    EXPECT_NEAR(length(o.Up().xyz()), 1, 1e-5f);
    EXPECT_NEAR(dot(o.Direction().xyz(), o.Up().xyz()), 0, 1e-3f);
}

TEST(ObjectsMotion, NonFiniteArgumentsFailAndChangeNothing) {
    TGLBaseSceneObject o(nullptr);
    o.SetPosition({1, 2, 3});
    const float bad[] = {NAN, INFINITY, -INFINITY};
    for (float b : bad) {
        EXPECT_THROW(o.Roll(b), EngineError);
        EXPECT_THROW(o.Turn(b), EngineError);
        EXPECT_THROW(o.Pitch(b), EngineError);
        EXPECT_THROW(o.Move(b), EngineError);
        EXPECT_THROW(o.Strafe(b), EngineError);
    }
    // A finite distance that overflows the position is refused too.
    o.SetPosition({0, 0, 3e38f});
    EXPECT_THROW(o.Move(3e38f), EngineError);
    EXPECT_EQ(o.Position().xyz(), (TAffineVector{0, 0, 3e38f}));
    EXPECT_EQ(o.Direction().xyz(), (TAffineVector{0, 0, 1}));
    EXPECT_EQ(o.PitchAngle, 0);
}

TEST(ObjectsMotion, CopyingAMatrixDerivesTheTargetsProperties) {
    TGLScene scene;
    auto* parent = new TGLBaseSceneObject(&scene);
    auto* child = new TGLBaseSceneObject(&scene);
    auto* target = new TGLBaseSceneObject(&scene);
    scene.Objects().AddChild(parent);
    scene.Objects().AddChild(target);
    parent->AddChild(child);
    parent->SetPosition({0, 5, 0});
    parent->SetScale({2, 2, 2});
    child->SetPosition({1, 0, 0});
    child->SetScale({2, 3, 4});
    child->Turn(90);

    target->SetLocalMatrixFrom(child->LocalMatrix());
    expectNear(target->Scale().xyz(), {2, 3, 4});
    expectNear(target->Position().xyz(), {1, 0, 0});
    expectNear(target->Direction().xyz(), {-1, 0, 0});
    expectNear(target->Up().xyz(), {0, 1, 0});
    // The rebuilt matrix (left = Up x Direction) is the source's.
    for (int r = 0; r < 4; ++r) expectNear(target->LocalMatrix()[r].xyz(), child->LocalMatrix()[r].xyz());

    target->SetLocalMatrixFrom(child->AbsoluteMatrix());
    expectNear(target->AbsolutePosition(), {2, 5, 0});
    expectNear(target->Scale().xyz(), {4, 6, 8});

    // Onto itself: unchanged for positive scales.
    TMatrix before = child->LocalMatrix();
    child->SetLocalMatrixFrom(child->LocalMatrix());
    for (int r = 0; r < 4; ++r) expectNear(child->LocalMatrix()[r].xyz(), before[r].xyz());
}

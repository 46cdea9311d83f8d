// Camera math: property limits, projections per style, orbiting, distance
// changes, screen deltas, leveling and zooming.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/error.h"
#include "platform/scene/camera.h"
#include "platform/scene/scene.h"

namespace tv {
namespace {

constexpr float kEps = 1e-4f;

void expectVec(const TAffineVector& v, float x, float y, float z, float eps = kEps) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

class RenderCamera : public ::testing::Test {
protected:
    TGLCamera& makeCamera(TGLBaseSceneObject* parent = nullptr) {
        auto* c = new TGLCamera(&scene);
        (parent ? *parent : scene.Objects()).AddChild(c);
        return *c;
    }
    TGLBaseSceneObject& makeObject(const TAffineVector& at) {
        auto* o = new TGLBaseSceneObject(&scene);
        scene.Objects().AddChild(o);
        o->SetPosition(at);
        return *o;
    }
    TGLScene scene;
};

TEST_F(RenderCamera, DefaultsAndPropertyLimits) {
    TGLCamera& c = makeCamera();
    EXPECT_EQ(c.FocalLength(), 50);
    EXPECT_EQ(c.DepthOfView(), 100);
    EXPECT_EQ(c.NearPlaneBias(), 1);
    EXPECT_EQ(c.SceneScale(), 1);
    EXPECT_EQ(c.CameraStyle, TGLCameraStyle::csPerspective);
    EXPECT_EQ(c.NearPlane(), 0);
    expectVec(c.Direction().xyz(), 0, 0, -1);
    expectVec(c.Up().xyz(), 0, 1, 0);

    struct Case {
        float in, focal, bias, scale;
    };
    const Case cases[] = {{0, 1, 1, 1}, {-3, 1, 1, -3}, {20, 20, 20, 20}, {1e-30f, 1e-30f, 1e-30f, 1e-30f}};
    for (const Case& k : cases) {
        c.SetFocalLength(k.in);
        c.SetNearPlaneBias(k.in);
        c.SetSceneScale(k.in);
        EXPECT_EQ(c.FocalLength(), k.focal) << k.in;
        EXPECT_EQ(c.NearPlaneBias(), k.bias) << k.in;
        EXPECT_EQ(c.SceneScale(), k.scale) << k.in;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_THROW(c.SetFocalLength(nan), EngineError);
    EXPECT_THROW(c.SetDepthOfView(std::numeric_limits<float>::infinity()), EngineError);
    EXPECT_EQ(c.FocalLength(), 1e-30f);  // a refused value leaves the old one
}

// The near-plane corner of each style's view volume lands on the corner of
// clip space.
TEST_F(RenderCamera, ProjectionExtentsByStyle) {
    TGLCamera& c = makeCamera();
    c.SetNearPlaneBias(2);
    c.SetSceneScale(0.5f);
    const int w = 200, h = 100;
    const double m = 200, n = 50 * 2 * 96 / (25.4 * m) * 2;
    struct Case {
        TGLCameraStyle style;
        double halfW, halfH, near;
    };
    const Case cases[] = {
        {TGLCameraStyle::csPerspective, 2.0 * w / (2 * m * 0.5), 2.0 * h / (2 * m * 0.5), n},
        {TGLCameraStyle::csInfinitePerspective, 2.0 * w / (2 * m * 0.5), 2.0 * h / (2 * m * 0.5), n},
        {TGLCameraStyle::csOrthogonal, 100 * 2.0 * w / (2 * m * 50 * 0.5), 100 * 2.0 * h / (2 * m * 50 * 0.5), n},
    };
    for (const Case& k : cases) {
        c.CameraStyle = k.style;
        TMatrix p = c.ApplyPerspective(w, h, 96);
        EXPECT_NEAR(c.NearPlane(), k.near, 1e-5);
        TVector clip = TVector{float(k.halfW), float(k.halfH), float(-k.near), 1} * p;
        EXPECT_NEAR(clip.x / clip.w, 1, 1e-4) << int(k.style);
        EXPECT_NEAR(clip.y / clip.w, 1, 1e-4) << int(k.style);
        EXPECT_NEAR(clip.z / clip.w, -1, 1e-3) << int(k.style);
    }
    // Only the finite perspective clips at near + depth of view.
    c.CameraStyle = TGLCameraStyle::csPerspective;
    TVector far = TVector{0, 0, float(-(n + 100) * 2), 1} * c.ApplyPerspective(w, h, 96);
    EXPECT_GT(far.z / far.w, 1);
    c.CameraStyle = TGLCameraStyle::csInfinitePerspective;
    far = TVector{0, 0, -1e6f, 1} * c.ApplyPerspective(w, h, 96);
    EXPECT_LT(far.z / far.w, 1);

    c.CameraStyle = TGLCameraStyle::csOrtho2D;
    TVector corner = TVector{float(w), float(h), 0, 1} * c.ApplyPerspective(w, h, 96);
    EXPECT_NEAR(corner.x, 1, kEps);
    EXPECT_NEAR(corner.y, 1, kEps);
    EXPECT_EQ(c.NearPlane(), -1);
}

TEST_F(RenderCamera, ViewLooksAtTheTargetOrAlongTheDirection) {
    TGLCamera& c = makeCamera();
    c.SetPosition({0, 0, 5});
    TVector ahead = TVector{0, 0, 2, 1} * c.ViewMatrix();
    expectVec(ahead.xyz(), 0, 0, -3);
    TGLBaseSceneObject& t = makeObject({4, 0, 5});
    c.SetTargetObject(&t);
    TVector target = TVector{4, 0, 5, 1} * c.ViewMatrix();
    expectVec(target.xyz(), 0, 0, -4);
    EXPECT_NEAR(c.DistanceToTarget(), 4, kEps);
    expectVec(c.AbsoluteVectorToTarget(), 1, 0, 0);
    expectVec(c.AbsoluteRightVectorToTarget(), 0, 0, 1);
    expectVec(c.AbsoluteUpVectorToTarget(), 0, 1, 0);
    expectVec(c.AbsoluteEyeSpaceVector(2, 0, -1), 2, -1, 0);
    c.MoveTargetInEyeSpace(1, 0, 0);
    expectVec(t.Position().xyz(), 5, 0, 5);
    c.MoveInEyeSpace(1, 0, 0);
    expectVec(c.Position().xyz(), 1, 0, 5);

    // Freeing the target leaves the camera without one.
    delete &t;
    EXPECT_EQ(c.TargetObject(), nullptr);
    EXPECT_EQ(c.DistanceToTarget(), 1);
    expectVec(c.AbsoluteVectorToTarget(), 0, 0, -1);
}

TEST_F(RenderCamera, OrbitClampsElevationAndKeepsDistance) {
    TGLBaseSceneObject& parent = makeObject({1, 2, 3});  // moves are converted into the parent's frame
    TGLCamera& c = makeCamera(&parent);
    TGLBaseSceneObject& t = makeObject({1, 2, 3});
    c.SetPosition({0, 0, 5});

    // Without a target nothing moves.
    c.MoveAroundTarget(30, 30);
    c.AdjustDistanceToTarget(2);
    expectVec(c.Position().xyz(), 0, 0, 5);

    c.SetTargetObject(&t);
    struct Case {
        float pitch, turn;
        TAffineVector offset;  // from the target, absolute
    };
    const float below = 5 * std::cos(0.025f), side = 5 * std::sin(0.025f);
    const Case cases[] = {
        {1000, 0, {0, -below, side}},
        {-1000, 0, {0, below, side}},
        {0, 90, {5, 0, 0}},
        {0, 0, {0, 0, 5}},
    };
    for (const Case& k : cases) {
        c.SetPosition({0, 0, 5});
        c.MoveAroundTarget(k.pitch, k.turn);
        TAffineVector off = c.AbsolutePosition() - t.AbsolutePosition();
        EXPECT_NEAR(length(off), 5, 1e-3) << k.pitch << " " << k.turn;
        expectVec(off, k.offset.x, k.offset.y, k.offset.z, 2e-3f);
    }

    struct Ratio {
        float ratio, z;
    };
    for (Ratio r : {Ratio{1, 5}, Ratio{0.5f, 2.5f}, Ratio{2, 10}, Ratio{0, 0}}) {
        c.SetPosition({0, 0, 5});
        c.AdjustDistanceToTarget(r.ratio);
        expectVec(c.Position().xyz(), 0, 0, r.z);
    }
}

TEST_F(RenderCamera, ScreenDeltasToWorldVectors) {
    TGLCamera& c = makeCamera();
    // Looking down -z: no x or y part, so the XY plane gives nothing.
    expectVec(c.ScreenDeltaToVectorXY(3, 4, 2), 0, 0, 0);
    expectVec(c.ScreenDeltaToVectorXZ(2, 3, 0.5f), 1, 0, -1.5f);
    expectVec(c.ScreenDeltaToVectorYZ(2, 3, 0.5f), 0, -1, -1.5f);
    expectVec(c.ScreenDeltaToVector(2, 3, 0.5f, {0, 1, 0}), 1, 0, -1.5f);
    TGLBaseSceneObject& t = makeObject({3, 4, 0});
    c.SetTargetObject(&t);
    // v = (3, 4, 0), d = 5, k = ratio / 5.
    expectVec(c.ScreenDeltaToVectorXY(5, 0, 1), 4, -3, 0);
}

TEST_F(RenderCamera, PointInFrontAndFieldOfView) {
    TGLCamera& c = makeCamera();
    c.SetPosition({0, 0, 5});
    EXPECT_TRUE(c.PointInFront({0, 0, 4}));
    EXPECT_FALSE(c.PointInFront({7, -3, 5}));  // in the camera's plane
    EXPECT_FALSE(c.PointInFront({0, 0, 6}));
    EXPECT_NEAR(c.GetFieldOfView(100), 90, 1e-4);
    c.SetFocalLength(100);
    EXPECT_NEAR(c.GetFieldOfView(200), 90, 1e-4);
}

TEST_F(RenderCamera, AutoLevelingTurnsUpTowardTheVertical) {
    TGLCamera& c = makeCamera();
    const float a = degToRad(30);
    c.SetOrientation({0, 0, -1}, {std::sin(a), std::cos(a), 0});
    c.AutoLevel(1);
    const float angle = radToDeg(std::acos(c.Up().y));
    EXPECT_NEAR(angle, 27, 1e-2);
    EXPECT_NEAR(dot(c.Up().xyz(), c.Direction().xyz()), 0, kEps);
    EXPECT_NE(c.RollAngle, 0);
    // Within a degree of upright nothing changes.
    c.SetOrientation({0, 0, -1}, {0, 1, 0});
    c.AutoLevel(1);
    expectVec(c.Up().xyz(), 0, 1, 0);
    EXPECT_THROW(c.AutoLevel(0), EngineError);
}

TEST_F(RenderCamera, ZoomAllNeedsARender) {
    TGLCamera& c = makeCamera();
    EXPECT_THROW(c.ZoomAll(), EngineError);
    c.ApplyPerspective(100, 80, 96);
    const float n = c.NearPlane();
    c.ZoomAll();
    expectVec(c.Position().xyz(), 0, 0, n * 0.25f * 80, 1e-3f);
    expectVec(c.Direction().xyz(), 0, 0, -1);
}

}  // namespace
}  // namespace tv

// The model-view matrices the render pass gets from camera-invariant dummy
// cubes: where their local points land in eye space for a camera that has
// been moved and turned, and under a parent that has been moved and turned.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/render_context.h"
#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "platform/scene/scene.h"

using namespace tv;

namespace {

void expectNear(const TVector& got, const TVector& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
    EXPECT_NEAR(got.w, want.w, 1e-4f) << what;
}

class ObjectsCameraInvariance : public ::testing::Test {
protected:
    void SetUp() override {
        camera = new TGLCamera(&scene);
        scene.Cameras().AddChild(camera);
        camera->SetPosition({3, -2, 7});
        camera->Turn(35);
        camera->Pitch(-20);
        rci.modelViewMatrix = camera->ViewMatrix();
        rci.cameraPosition = camera->AbsolutePosition();

        parent = new TGLDummyCube(&scene);
        scene.Objects().AddChild(parent);
        parent->SetPosition({10, 4, -1});
        parent->Roll(50);
        cube = new TGLDummyCube(&scene);
        parent->AddChild(cube);
        // The cube's own transformation: moved, turned a quarter and scaled.
        cube->SetPosition({1, 2, 3});
        cube->Turn(90);  // local +Z now along the parent's -X
        cube->SetScale({2, 2, 2});
    }

    // What the render pass hands the cube: its parent's model-view composed
    // down from the camera's view matrix.
    TMatrix modelView() const {
        return cube->RenderModelView(parent->LocalMatrix() * rci.modelViewMatrix, rci);
    }
    TVector eye(const TVector& local) const { return local * modelView(); }

    TGLScene scene;
    TGLCamera* camera = nullptr;
    TGLDummyCube* parent = nullptr;
    TGLDummyCube* cube = nullptr;
    TGLRenderContextInfo rci;
};

}  // namespace

TEST_F(ObjectsCameraInvariance, NoneFollowsTheHierarchy) {
    const TVector p{0.5f, -1, 2, 1};
    expectNear(eye(p), p * cube->AbsoluteMatrix() * rci.modelViewMatrix, "a point");
}

TEST_F(ObjectsCameraInvariance, PositionPutsTheOriginAtTheCameraWithTheWorldsAxes) {
    cube->CamInvarianceMode = TGLCameraInvarianceMode::cimPosition;
    // The parent's move and roll are gone; the cube's own position is an
    // offset from the camera along the world's axes.
    const TAffineVector cam = camera->AbsolutePosition();
    expectNear(eye({0, 0, 0, 1}), TVector(cam + TAffineVector{1, 2, 3}, 1) * rci.modelViewMatrix, "the origin");
    // Its own turn and scale still apply: local +Z is world -X, twice as long.
    expectNear(eye({0, 0, 1, 0}), TVector{-2, 0, 0, 0} * rci.modelViewMatrix, "local +Z");
    expectNear(eye({0, 1, 0, 0}), TVector{0, 2, 0, 0} * rci.modelViewMatrix, "local +Y");

    // Moving the camera carries the cube along; turning it does not turn it.
    const TVector before = eye({0, 0, 1, 1});
    camera->SetPosition({-40, 9, 0.5f});
    rci.modelViewMatrix = camera->ViewMatrix();
    rci.cameraPosition = camera->AbsolutePosition();
    expectNear(eye({0, 0, 1, 1}), before, "after the camera moved");
    camera->Turn(30);
    rci.modelViewMatrix = camera->ViewMatrix();
    const TVector turned = eye({0, 0, 1, 1});
    EXPECT_GT(std::abs(turned.x - before.x) + std::abs(turned.z - before.z), 0.5f);
}

TEST_F(ObjectsCameraInvariance, OrientationPlacesTheCubeInTheCamerasFrame) {
    cube->CamInvarianceMode = TGLCameraInvarianceMode::cimOrientation;
    cube->SetOrientation({0, 0, 1}, {0, 1, 0});
    cube->SetPosition({0, 0, 3});
    // Eye space looks down -Z with +Y up: +X is right, +Y is screen down and
    // +Z straight ahead, and the cube's own position and scale apply.
    struct Case {
        const char* what;
        TVector local, eye;
    };
    const Case cases[] = {
        {"the origin", {0, 0, 0, 1}, {0, 0, -3, 1}},
        {"local +X", {1, 0, 0, 1}, {2, 0, -3, 1}},
        {"local +Y", {0, 1, 0, 1}, {0, -2, -3, 1}},
        {"local +Z", {0, 0, 1, 1}, {0, 0, -5, 1}},
    };
    for (const Case& c : cases) expectNear(eye(c.local), c.eye, c.what);

    // Neither the camera nor the parent moves it.
    camera->SetPosition({100, 100, 100});
    camera->Roll(70);
    parent->SetPosition({-5, 5, 5});
    rci.modelViewMatrix = camera->ViewMatrix();
    rci.cameraPosition = camera->AbsolutePosition();
    for (const Case& c : cases) expectNear(eye(c.local), c.eye, c.what);
}

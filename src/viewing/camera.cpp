// Cameras: projection settings, aiming and moving around a target, eye-space
// moves and the screen-to-world helpers.
#include <string>

#include "platform/scene/camera.h"
#include "src/engine/state.h"
#include "src/frame/args.h"
#include "src/frame/create.h"
#include "src/frame/guard.h"
#include "src/frame/handles.h"
#include "src/viewing/viewing_support.h"
#include "torvane.h"

using namespace tv;
using tv::frame::guard;

namespace {

const frame::ModeRow<TGLCameraStyle> kStyles[] = {
    {0, TGLCameraStyle::csPerspective},
    {1, TGLCameraStyle::csOrthogonal},
    {2, TGLCameraStyle::csOrtho2D},
    {3, TGLCameraStyle::csInfinitePerspective},
};

TGLCamera& camera(double handle) { return frame::get<TGLCamera>(handle); }

double vectorComponent(const TAffineVector& v, double index) { return frame::component(TVector{v, 0}, index, 4); }

}  // namespace

double TV_CALL CameraCreate(double parent) {
    return guard([&] { return frame::handleOf(&frame::createSceneObject<TGLCamera>(engine::scene(), parent)); });
}

double TV_CALL CameraSetStyle(double cameraHandle, double style) {
    return guard([&] {
        TGLCamera& c = camera(cameraHandle);
        frame::matchTruncated(style, kStyles, c.CameraStyle);
        return 1.0;
    });
}

double TV_CALL CameraSetFocal(double cameraHandle, double focal) {
    return guard([&] {
        camera(cameraHandle).SetFocalLength(frame::toSingle(focal));
        return 1.0;
    });
}

double TV_CALL CameraSetSceneScale(double cameraHandle, double scale) {
    return guard([&] {
        camera(cameraHandle).SetSceneScale(frame::toSingle(scale));
        return 1.0;
    });
}

double TV_CALL CameraScaleScene(double cameraHandle, double scale) {
    return guard([&] {
        TGLCamera& c = camera(cameraHandle);
        c.SetSceneScale(static_cast<float>(static_cast<double>(c.SceneScale()) + scale));
        return 1.0;
    });
}

double TV_CALL CameraSetViewDepth(double cameraHandle, double depth) {
    return guard([&] {
        camera(cameraHandle).SetDepthOfView(frame::toSingle(depth));
        return 1.0;
    });
}

double TV_CALL CameraSetTargetObject(double cameraHandle, double object) {
    return guard([&] {
        camera(cameraHandle).SetTargetObject(frame::getOrNull<TGLBaseSceneObject>(object));
        return 1.0;
    });
}

double TV_CALL CameraMoveAroundTarget(double cameraHandle, double pitch, double turn) {
    return guard([&] {
        camera(cameraHandle).MoveAroundTarget(frame::toSingle(pitch), frame::toSingle(turn));
        return 1.0;
    });
}

double TV_CALL CameraSetDistanceToTarget(double cameraHandle, double ratio) {
    return guard([&] {
        camera(cameraHandle).AdjustDistanceToTarget(frame::toSingle(ratio));
        return 1.0;
    });
}

double TV_CALL CameraGetDistanceToTarget(double cameraHandle) {
    return guard([&] { return static_cast<double>(camera(cameraHandle).DistanceToTarget()); });
}

double TV_CALL CameraCopyToTexture(double cameraHandle, const char* materialName, double width, double height) {
    return guard([&] {
        TGLCamera& c = camera(cameraHandle);
        TGLMemoryViewer* mv = engine::slots().memoryViewer;
        if (!mv) fail("The engine has no memory viewer: call EngineCreate first");
        const int w = frame::toInt(width), h = frame::toInt(height);
        mv->Width = w > 0 ? w : 1;
        mv->Height = h > 0 ? h : 1;
        mv->SetCamera(&c);
        TGLTexture& texture = viewing::textureOfMaterial(frame::textIn(materialName));
        texture.Disabled = false;
        mv->Render();
        mv->CopyToTexture(texture);
        return 1.0;
    });
}

double TV_CALL CameraGetNearPlane(double cameraHandle) {
    return guard([&] { return static_cast<double>(camera(cameraHandle).NearPlane()); });
}

double TV_CALL CameraSetNearPlaneBias(double cameraHandle, double bias) {
    return guard([&] {
        camera(cameraHandle).SetNearPlaneBias(frame::toSingle(bias));
        return 1.0;
    });
}

double TV_CALL CameraAbsoluteVectorToTarget(double cameraHandle, double index) {
    return guard([&] { return vectorComponent(camera(cameraHandle).AbsoluteVectorToTarget(), index); });
}

double TV_CALL CameraAbsoluteRightVectorToTarget(double cameraHandle, double index) {
    return guard([&] { return vectorComponent(camera(cameraHandle).AbsoluteRightVectorToTarget(), index); });
}

double TV_CALL CameraAbsoluteUpVectorToTarget(double cameraHandle, double index) {
    return guard([&] { return vectorComponent(camera(cameraHandle).AbsoluteUpVectorToTarget(), index); });
}

double TV_CALL CameraZoomAll(double cameraHandle) {
    return guard([&] {
        camera(cameraHandle).ZoomAll();
        return 1.0;
    });
}

double TV_CALL CameraScreenDeltaToVector(double cameraHandle, double dx, double dy, double ratio, double nx, double ny,
                                         double nz, double index) {
    return guard([&] {
        TAffineVector n{frame::toSingle(nx), frame::toSingle(ny), frame::toSingle(nz)};
        return vectorComponent(camera(cameraHandle)
                                   .ScreenDeltaToVector(frame::toInt(dx), frame::toInt(dy), frame::toSingle(ratio), n),
                               index);
    });
}

double TV_CALL CameraScreenDeltaToVectorXY(double cameraHandle, double dx, double dy, double ratio, double index) {
    return guard([&] {
        return vectorComponent(
            camera(cameraHandle).ScreenDeltaToVectorXY(frame::toInt(dx), frame::toInt(dy), frame::toSingle(ratio)),
            index);
    });
}

double TV_CALL CameraScreenDeltaToVectorXZ(double cameraHandle, double dx, double dy, double ratio, double index) {
    return guard([&] {
        return vectorComponent(
            camera(cameraHandle).ScreenDeltaToVectorXZ(frame::toInt(dx), frame::toInt(dy), frame::toSingle(ratio)),
            index);
    });
}

double TV_CALL CameraScreenDeltaToVectorYZ(double cameraHandle, double dx, double dy, double ratio, double index) {
    return guard([&] {
        return vectorComponent(
            camera(cameraHandle).ScreenDeltaToVectorYZ(frame::toInt(dx), frame::toInt(dy), frame::toSingle(ratio)),
            index);
    });
}

double TV_CALL CameraAbsoluteEyeSpaceVector(double cameraHandle, double forward, double right, double up,
                                            double index) {
    return guard([&] {
        return vectorComponent(camera(cameraHandle).AbsoluteEyeSpaceVector(
                                   frame::toSingle(forward), frame::toSingle(right), frame::toSingle(up)),
                               index);
    });
}

double TV_CALL CameraSetAutoLeveling(double cameraHandle, double factor) {
    return guard([&] {
        camera(cameraHandle).AutoLevel(frame::toSingle(factor));
        return 1.0;
    });
}

double TV_CALL CameraMoveInEyeSpace(double cameraHandle, double forward, double right, double up) {
    return guard([&] {
        camera(cameraHandle).MoveInEyeSpace(frame::toSingle(forward), frame::toSingle(right), frame::toSingle(up));
        return 1.0;
    });
}

double TV_CALL CameraMoveTargetInEyeSpace(double cameraHandle, double forward, double right, double up) {
    return guard([&] {
        camera(cameraHandle).MoveTargetInEyeSpace(frame::toSingle(forward), frame::toSingle(right),
                                                  frame::toSingle(up));
        return 1.0;
    });
}

double TV_CALL CameraPointInFront(double cameraHandle, double x, double y, double z) {
    return guard([&] {
        TAffineVector p{frame::toSingle(x), frame::toSingle(y), frame::toSingle(z)};
        return camera(cameraHandle).PointInFront(p) ? 1.0 : 0.0;
    });
}

double TV_CALL CameraGetFieldOfView(double cameraHandle, double dimension) {
    return guard([&] { return static_cast<double>(camera(cameraHandle).GetFieldOfView(frame::toSingle(dimension))); });
}

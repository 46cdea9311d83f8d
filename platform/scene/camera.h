#pragma once
// The camera: the scene object a viewer sees the scene through. It owns the
// projection settings and, after each render, the near-plane distance and
// viewport that render used; the moves below are in world units and degrees.
#include "platform/render/projection.h"
#include "platform/scene/base_scene_object.h"

namespace tv {

enum class TGLCameraStyle { csPerspective, csOrthogonal, csOrtho2D, csCustom, csInfinitePerspective };

class TGLCamera : public TGLBaseSceneObject {
public:
    explicit TGLCamera(TComponent* owner);
    ~TGLCamera() override;
    TV_KIND("camera")
    TGLBaseSceneObject* NewCopy(TComponent* owner) const override;

    float FocalLength() const { return focalLength_; }
    void SetFocalLength(float v);  // <= 0 becomes 1
    float DepthOfView() const { return depthOfView_; }
    void SetDepthOfView(float v);
    float NearPlaneBias() const { return nearPlaneBias_; }
    void SetNearPlaneBias(float v);  // <= 0 becomes 1
    float SceneScale() const { return sceneScale_; }
    void SetSceneScale(float v);  // exactly 0 becomes 1
    TGLCameraStyle CameraStyle = TGLCameraStyle::csPerspective;

    TGLBaseSceneObject* TargetObject() const { return target_.get(); }
    void SetTargetObject(TGLBaseSceneObject* target);

    // --- the projection of one render ---
    // Computes the near plane for a W x H viewport at `dpi` dots per inch,
    // stores it (NearPlane() until the next render) and returns the
    // projection matrix.
    TMatrix ApplyPerspective(int width, int height, float dpi);
    // World -> eye: toward the target when there is one, else along the
    // absolute direction.
    TMatrix ViewMatrix() const;
    float NearPlane() const { return nearPlane_; }
    // The viewport of the camera's last render (0 x 0 before it).
    int LastViewportWidth() const { return lastWidth_; }
    int LastViewportHeight() const { return lastHeight_; }

    // --- absolute axes ---
    TAffineVector AbsoluteDirection() const;
    TAffineVector AbsoluteUp() const;
    TAffineVector AbsoluteRight() const;  // direction x up

    // --- relative to the target (the camera's own axes without one) ---
    TAffineVector AbsoluteVectorToTarget() const;
    TAffineVector AbsoluteRightVectorToTarget() const;
    TAffineVector AbsoluteUpVectorToTarget() const;
    TAffineVector AbsoluteEyeSpaceVector(float forward, float right, float up) const;
    float DistanceToTarget() const;  // 1 without a target

    // --- moves ---
    void MoveAroundTarget(float pitchDelta, float turnDelta);
    void AdjustDistanceToTarget(float ratio);
    void MoveInEyeSpace(float forward, float right, float up);
    void MoveTargetInEyeSpace(float forward, float right, float up);
    void AutoLevel(float factor);
    // Needs a render: fails when the camera has never been rendered.
    void ZoomAll();

    // --- screen deltas to world vectors ---
    TAffineVector ScreenDeltaToVector(int dx, int dy, float ratio, const TAffineVector& planeNormal) const;
    TAffineVector ScreenDeltaToVectorXY(int dx, int dy, float ratio) const;
    TAffineVector ScreenDeltaToVectorXZ(int dx, int dy, float ratio) const;
    TAffineVector ScreenDeltaToVectorYZ(int dx, int dy, float ratio) const;

    bool PointInFront(const TAffineVector& p) const;
    float GetFieldOfView(float viewportDimension) const;

protected:
    void notifyFreed(TComponent* freed) override;

private:
    // v for the screen-delta conversions: toward the target, else the
    // direction in the parent's frame.
    TAffineVector screenDeltaAxis() const;
    // Places the camera (or `obj`) at an absolute position.
    static void setAbsolutePosition(TGLBaseSceneObject& obj, const TAffineVector& p);

    float focalLength_ = 50, depthOfView_ = 100, nearPlaneBias_ = 1, sceneScale_ = 1;
    float nearPlane_ = 0;
    int lastWidth_ = 0, lastHeight_ = 0;
    Observed<TGLBaseSceneObject> target_;
};

}  // namespace tv

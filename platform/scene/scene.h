#pragma once
// The scene: the roots of the scene graph, the eight light slots and the
// scene-wide drawing order and culling. It owns nearly every component the
// host creates; freeing it frees the graph first, then what else it owns.
#include <array>
#include <cstdint>
#include <memory>

#include "platform/scene/base_scene_object.h"

namespace tv {

class TGLCamera;

enum class TGLObjectsSorting { osInherited, osNone, osRenderFarthestFirst, osRenderBlendedLast, osRenderNearestFirst };
enum class TGLVisibilityCulling { vcInherited, vcNone, vcObjectBased, vcHierarchical };

class TGLSceneRootObject : public TGLBaseSceneObject {
public:
    using TGLBaseSceneObject::TGLBaseSceneObject;
    TV_KIND("scene root")
};

class TGLScene : public TComponent {
public:
    static constexpr int kMaxLights = 8;

    explicit TGLScene(TComponent* owner = nullptr);
    ~TGLScene() override;
    TV_KIND("scene")

    TGLBaseSceneObject& Objects() { return *objects_; }  // "ObjectRoot"
    TGLBaseSceneObject& Cameras() { return *cameras_; }  // "CameraRoot"

    TGLObjectsSorting ObjectsSorting = TGLObjectsSorting::osRenderBlendedLast;
    TGLVisibilityCulling VisibilityCulling = TGLVisibilityCulling::vcNone;

    // Light slots: a light takes the first free one when it joins the scene's
    // tree and gives it back when it leaves. -1 when all eight are taken.
    int AcquireLightSlot(TComponent* light);
    void ReleaseLightSlot(TComponent* light);
    TComponent* LightInSlot(int i) const { return lights_[i]; }

    // One progress step for every object of both roots.
    void Progress(const TProgressTimes& t);

    // What the last frame any buffer drew of this scene was drawn with: its
    // camera (null before the first, or once that camera is freed), the
    // buffer's background colour value, lighting and viewport. Objects that
    // render the scene again on their own (the blur) look through these.
    struct TRenderRecord {
        int32_t BackgroundColor = 0;
        int Width = 0, Height = 0;
        bool Lighting = true;
        TVector AmbientColor{0.2f, 0.2f, 0.2f, 1};
    };
    TGLCamera* CurrentCamera() const { return currentCamera_.get(); }
    const TRenderRecord& LastRender() const { return lastRender_; }
    void NoteRender(TGLCamera* camera, const TRenderRecord& record);

protected:
    void notifyFreed(TComponent* freed) override;

private:
    // Created with no owner and freed by the scene itself, first of all.
    std::unique_ptr<TGLSceneRootObject> objects_;
    std::unique_ptr<TGLSceneRootObject> cameras_;
    std::array<TComponent*, kMaxLights> lights_{};
    Observed<TGLCamera> currentCamera_;
    TRenderRecord lastRender_;
};

}  // namespace tv

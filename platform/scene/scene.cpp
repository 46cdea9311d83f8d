#include "platform/scene/scene.h"

#include "platform/scene/camera.h"

namespace tv {

TGLScene::TGLScene(TComponent* owner)
    : TComponent(owner),
      objects_(std::make_unique<TGLSceneRootObject>(nullptr)),
      cameras_(std::make_unique<TGLSceneRootObject>(nullptr)) {
    objects_->Name = "ObjectRoot";
    cameras_->Name = "CameraRoot";
    objects_->setSceneRecursive(this);
    cameras_->setSceneRecursive(this);
}

TGLScene::~TGLScene() {
    beginDestroy();
    // The graph first (each object frees its children), then every other
    // component the scene owns.
    objects_.reset();
    cameras_.reset();
    freeOwnedComponents();
}

int TGLScene::AcquireLightSlot(TComponent* light) {
    for (int i = 0; i < kMaxLights; ++i)
        if (lights_[i] == light) return i;
    for (int i = 0; i < kMaxLights; ++i)
        if (!lights_[i]) {
            lights_[i] = light;
            return i;
        }
    return -1;
}

void TGLScene::ReleaseLightSlot(TComponent* light) {
    for (auto& slot : lights_)
        if (slot == light) slot = nullptr;
}

void TGLScene::Progress(const TProgressTimes& t) {
    objects_->ProgressTree(t);
    cameras_->ProgressTree(t);
}

void TGLScene::NoteRender(TGLCamera* camera, const TRenderRecord& record) {
    if (destroying()) return;
    currentCamera_.set(this, camera);
    lastRender_ = record;
}

void TGLScene::notifyFreed(TComponent* freed) { currentCamera_.drop(freed); }

}  // namespace tv

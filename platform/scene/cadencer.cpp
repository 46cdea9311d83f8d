#include "platform/scene/cadencer.h"

#include <algorithm>

#include "platform/os/timer.h"
#include "platform/scene/scene.h"

namespace tv {

TGLCadencer::TGLCadencer(TComponent* owner) : TComponent(owner) { Reset(); }

TGLCadencer::~TGLCadencer() {
    beginDestroy();
    scene_.set(this, nullptr);
    for (TGLCadencedComponent* c : subscribers_) c->RemoveFreeNotification(this);
    subscribers_.clear();
}

double TGLCadencer::now() const { return os::performanceCounterSeconds(); }

void TGLCadencer::Subscribe(TGLCadencedComponent* c) {
    if (!c || std::find(subscribers_.begin(), subscribers_.end(), c) != subscribers_.end()) return;
    subscribers_.push_back(c);
    c->FreeNotification(this);
}

void TGLCadencer::UnSubscribe(TGLCadencedComponent* c) {
    auto it = std::find(subscribers_.begin(), subscribers_.end(), c);
    if (it == subscribers_.end()) return;
    subscribers_.erase(it);
    c->RemoveFreeNotification(this);
}

void TGLCadencer::notifyFreed(TComponent* freed) {
    scene_.drop(freed);
    auto it = std::find(subscribers_.begin(), subscribers_.end(), freed);
    if (it != subscribers_.end()) subscribers_.erase(it);
}

void TGLCadencer::Reset() {
    origin_ = lastTime_ = now();
    currentTime_ = 0;
    justReset_ = true;
}

void TGLCadencer::Progress() {
    if (!Enabled) return;
    double t = now();
    double delta = justReset_ ? 0.0 : (t - lastTime_) * TimeMultiplier;
    justReset_ = false;
    if (FixedDeltaTime > 0) delta = FixedDeltaTime;
    if (MaxDeltaTime > 0 && delta > MaxDeltaTime) delta = MaxDeltaTime;
    if (MinDeltaTime > 0 && delta < MinDeltaTime) return;  // too short: wait for more
    lastTime_ = t;
    currentTime_ += delta;
    TProgressTimes step{delta, currentTime_};
    if (delta != 0 && scene_) scene_->Progress(step);
    // A subscriber may unsubscribe (or be freed) while stepping: walk a copy.
    std::vector<TGLCadencedComponent*> subs = subscribers_;
    for (TGLCadencedComponent* c : subs)
        if (std::find(subscribers_.begin(), subscribers_.end(), c) != subscribers_.end()) c->DoProgress(step);
}

}  // namespace tv

/*
 * Turns an animation name and a ratio into the two frames and the blend fraction that an actor
 * adds to its pose. The link runs both ways: this object observes the actor and is registered with
 * it, so replacing the actor and destroying the blender both undo the registration.
 */
#include "platform/meshes/animation_controler.h"

#include <cmath>

#include "platform/meshes/actor.h"

namespace tv {

TGLAnimationControler::TGLAnimationControler(TComponent* owner) : TComponent(owner) {}

TGLAnimationControler::~TGLAnimationControler() {
    beginDestroy();
    if (TGLActor* a = actor_.get()) {
        a->UnRegisterControler(this);
        actor_.set(this, nullptr);
    }
}

void TGLAnimationControler::notifyFreed(TComponent* freed) { actor_.drop(freed); }

void TGLAnimationControler::SetActor(TGLActor* actor) {
    if (actor == actor_.get()) return;
    if (TGLActor* old = actor_.get()) old->UnRegisterControler(this);
    actor_.set(this, actor);
    if (actor) actor->RegisterControler(this);
}

void TGLAnimationControler::SetAnimationName(const std::string& name) {
    if (name == animationName_) return;
    animationName_ = name;
}

void TGLAnimationControler::SetRatio(float r) {
    // Written as a negated test because NaN fails every comparison and so lands here too.
    if (!(r > 0)) r = 0;
    if (r > 1) r = 1;
    if (r == ratio_) return;
    ratio_ = r;
}

bool TGLAnimationControler::FramePair(int& a, int& b, float& t) const {
    const TGLActor* actor = actor_.get();
    if (!Enabled || !actor) return false;
    const int i = actor->AnimationIndexByName(animationName_);
    if (i < 0) return false;
    const TActorAnimation& anim = actor->Animations[static_cast<size_t>(i)];
    const int s = anim.StartFrame(), e = anim.EndFrame();
    // Each end names one frame twice; at ratio 1 the formula below would make b the frame after
    // the last.
    if (ratio_ == 0) {
        a = b = s, t = 0;
    } else if (ratio_ == 1) {
        a = b = e, t = 0;
    } else {
        // With frames 10 to 20 and ratio 0.25, p is 12.5, giving a = 12, b = 13 and t = 0.5.
        const float p = static_cast<float>(s) + static_cast<float>(e - s) * ratio_;
        const float whole = std::floor(p);
        a = static_cast<int>(whole);
        b = a + 1;
        t = p - whole;
    }
    return true;
}

}  // namespace tv

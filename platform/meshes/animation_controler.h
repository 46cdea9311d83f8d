#pragma once
// Animation blenders: a blender names an animation of an actor and a place
// in it (a ratio from 0 to 1); when the actor is drawn with its skeleton,
// the blender's pose is added on top of the actor's own. Actors pose
// themselves at every drawing, so a change here shows at the next one.
#include <string>

#include "platform/core/component.h"
#include "platform/core/kind.h"

namespace tv {

class TGLActor;

class TGLAnimationControler : public TComponent {
public:
    explicit TGLAnimationControler(TComponent* owner);
    ~TGLAnimationControler() override;
    TV_KIND("animation blender")

    bool Enabled = true;

    TGLActor* Actor() const { return actor_.get(); }
    // Registers with the actor, leaving the previous one; null detaches.
    void SetActor(TGLActor* actor);
    const std::string& AnimationName() const { return animationName_; }
    void SetAnimationName(const std::string& name);
    float Ratio() const { return ratio_; }
    // Kept between 0 and 1 (NaN is 0).
    void SetRatio(float r);

    // The frame pair this blender adds for its actor: false when it adds
    // nothing (disabled, no actor, or a name that finds no animation).
    bool FramePair(int& a, int& b, float& t) const;

protected:
    void notifyFreed(TComponent* freed) override;

private:
    Observed<TGLActor> actor_;
    std::string animationName_;
    float ratio_ = 0;
};

}  // namespace tv

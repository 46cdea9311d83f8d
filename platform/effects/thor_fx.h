#pragma once
// Lightning: a manager holds one bolt's shape and look and rebuilds the bolt
// at every step the cadencer gives it; any number of effects draw that bolt,
// each from the object that carries it.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/kind.h"
#include "platform/scene/cadencer.h"
#include "platform/scene/object_effects.h"

namespace tv {

class TGLBThorFX;

class TGLThorFXManager : public TGLCadencedComponent {
public:
    explicit TGLThorFXManager(TComponent* owner);
    ~TGLThorFXManager() override;
    TV_KIND("Thor effect manager")

    // No bolt holds more points than this: the storage is sized by it.
    static constexpr int kMaxPoints = 1 << 20;

    // The bolt's end, in the frame of the object carrying the effect; it
    // starts at that object's origin.
    TAffineVector Target() const { return target_; }
    void SetTarget(const TAffineVector& t);  // finite values only
    // Points along the bolt; counts below 1 are 1, and counts above
    // kMaxPoints fail. The storage is resized at once; the new count shapes
    // the bolt from the next step on.
    int Maxpoints() const { return maxpoints_; }
    void SetMaxpoints(int n);
    float GlowSize() const { return glowSize_; }
    void SetGlowSize(float v);  // finite values only
    float Vibrate() const { return vibrate_; }
    void SetVibrate(float v);
    float Wildness() const { return wildness_; }
    void SetWildness(float v);

    TColorVector InnerColor{1, 1, 1, 1};
    TColorVector OuterColor{0, 0, 1, 0};
    TColorVector CoreColor{1, 1, 1, 1};
    bool Core = true;
    bool Glow = true;
    // While set, steps leave the bolt as it is.
    bool Disabled = false;

    TGLCadencer* Cadencer() const { return cadencer_.get(); }
    void SetCadencer(TGLCadencer* cadencer);

    // The bolt as last built, never more points than the storage holds now.
    const TAffineVector* Points() const { return points_.data(); }
    int PointCount() const { return std::min(built_, static_cast<int>(points_.size())); }
    const std::vector<TGLBThorFX*>& Effects() const { return effects_; }

    void DoProgress(const TProgressTimes& t) override;

    // Seeds the manager's own generator (each manager has one; no bolt draws
    // from a generator shared with anything else).
    void Seed(uint64_t seed) { random_ = seed; }

protected:
    void notifyFreed(TComponent* freed) override;

private:
    friend class TGLBThorFX;
    void registerEffect(TGLBThorFX* fx);
    void unregisterEffect(TGLBThorFX* fx);
    // Uniform in [-0.5, 0.5).
    float centred();
    void wander(int lo, int hi, float length);

    TAffineVector target_{0, 1, 0};
    int maxpoints_ = 64;
    float glowSize_ = 0.2f, vibrate_ = 0, wildness_ = 1;
    Observed<TGLCadencer> cadencer_;
    std::vector<TAffineVector> points_;
    std::vector<float> sideU_, sideV_;  // sideways offsets along the bolt
    int built_ = 0;
    uint64_t random_;
    std::vector<TGLBThorFX*> effects_;
};

class TGLBThorFX : public TGLObjectEffect {
public:
    explicit TGLBThorFX(TComponent* owner);
    ~TGLBThorFX() override;
    TV_KIND("Thor effect")

    TGLThorFXManager* Manager() const { return manager_.get(); }
    void SetManager(TGLThorFXManager* manager);
    // Draws its manager's bolt from the copy's object too.
    TGLObjectEffect* NewCopy() const override;

    void Render(TGLRenderContextInfo& rci, const TMatrix& modelView) override;

protected:
    void notifyFreed(TComponent* freed) override;

private:
    Observed<TGLThorFXManager> manager_;
    std::vector<float> vertices_, colours_;  // scratch for drawing
};

}  // namespace tv

#pragma once
// The cadencer: steps a scene and the components subscribed to it. In manual
// mode (the only one the engine drives) it moves only when Progress() is
// called; nothing runs on a timer or a thread.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/kind.h"
#include "platform/scene/progress.h"

namespace tv {

class TGLScene;

enum class TGLCadencerMode { cmManual, cmASAP, cmApplicationIdle };
enum class TGLCadencerTimeReference { cmRTC, cmPerformanceCounter, cmExternal };

// A component that the cadencer gives a progress step.
class TGLCadencedComponent : public TComponent {
public:
    using TComponent::TComponent;
    virtual void DoProgress(const TProgressTimes& t) = 0;
};

class TGLCadencer : public TComponent {
public:
    explicit TGLCadencer(TComponent* owner = nullptr);
    ~TGLCadencer() override;
    TV_KIND("cadencer")

    TGLScene* Scene() const { return scene_.get(); }
    void SetScene(TGLScene* s) { scene_.set(this, s); }

    TGLCadencerMode Mode = TGLCadencerMode::cmManual;
    TGLCadencerTimeReference TimeReference = TGLCadencerTimeReference::cmPerformanceCounter;
    double TimeMultiplier = 1;
    bool Enabled = true;
    int SleepLength = -1;
    double MinDeltaTime = 0, MaxDeltaTime = 0, FixedDeltaTime = 0;

    void Subscribe(TGLCadencedComponent* c);
    void UnSubscribe(TGLCadencedComponent* c);
    const std::vector<TGLCadencedComponent*>& Subscribers() const { return subscribers_; }

    // Elapsed time becomes 0 and the time origin the present moment.
    void Reset();
    // One step from the last one (or the reset) to now: the scene, when the
    // step is not zero, then each subscriber once. The first step after a
    // reset is exactly zero long, so that stepping a scene stays
    // deterministic whatever the clock does between the two calls.
    void Progress();
    double CurrentTime() const { return currentTime_; }

protected:
    void notifyFreed(TComponent* freed) override;

private:
    double now() const;

    Observed<TGLScene> scene_;
    std::vector<TGLCadencedComponent*> subscribers_;
    double origin_ = 0;       // counter value at the reset
    double lastTime_ = 0;     // counter value at the last step
    double currentTime_ = 0;  // elapsed time since the reset, multiplied
    bool justReset_ = true;
};

}  // namespace tv

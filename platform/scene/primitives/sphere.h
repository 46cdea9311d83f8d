#pragma once
// A sphere, or a band of it between two latitudes and two longitudes.
#include "platform/scene/primitives/scene_object.h"

namespace tv {

class TGLSphere : public TGLQuadricObject {
public:
    using TGLQuadricObject::TGLQuadricObject;
    TV_KIND("sphere")
    TGLBaseSceneObject* NewCopy(TComponent* owner) const override;

    float Radius() const { return radius_; }
    void SetRadius(float v);
    // Divisions around and from pole to pole, kept within 1..kMaxTessellation.
    int Slices() const { return slices_; }
    int Stacks() const { return stacks_; }
    void SetSlices(long long n);
    void SetStacks(long long n);

    // Latitude limits in whole degrees, kept within -90..90. No rule ties
    // them: Top may lie below Bottom.
    int Top() const { return top_; }
    int Bottom() const { return bottom_; }
    void SetTop(long long v);
    void SetBottom(long long v);
    // Longitude sweep in whole degrees, kept within 0..360, with Start <=
    // Stop at all times: a value that would break it is refused.
    int Start() const { return start_; }
    int Stop() const { return stop_; }
    void SetStart(long long v);
    void SetStop(long long v);
    // Start and Stop in the order that keeps Start <= Stop after each
    // assignment, then Top, then Bottom. A pair with start above stop is
    // refused before anything changes.
    void SetAngleLimits(long long start, long long stop, long long top, long long bottom);

protected:
    void buildGeometry(TPrimitiveGeometry& g) const override;

private:
    float radius_ = 0.5f;
    int slices_ = 16, stacks_ = 16;
    int top_ = 90, bottom_ = -90;
    int start_ = 0, stop_ = 360;
};

}  // namespace tv

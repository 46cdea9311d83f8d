#pragma once
// A flat disk, ring or sector in the local XY plane, facing +Z. Angles run
// clockwise from +Y, in degrees.
#include "platform/scene/primitives/scene_object.h"

namespace tv {

class TGLDisk : public TGLQuadricObject {
public:
    using TGLQuadricObject::TGLQuadricObject;
    TV_KIND("disk")
    TGLBaseSceneObject* NewCopy(TComponent* owner) const override;

    float InnerRadius() const { return innerRadius_; }
    float OuterRadius() const { return outerRadius_; }
    float StartAngle() const { return startAngle_; }
    float SweepAngle() const { return sweepAngle_; }
    void SetInnerRadius(float v);
    void SetOuterRadius(float v);
    void SetStartAngle(float v);
    void SetSweepAngle(float v);
    // Kept within 1..kMaxTessellation.
    int Slices() const { return slices_; }
    int Loops() const { return loops_; }
    void SetSlices(long long n);
    void SetLoops(long long n);

protected:
    void buildGeometry(TPrimitiveGeometry& g) const override;

private:
    float innerRadius_ = 0, outerRadius_ = 0.5f, startAngle_ = 0, sweepAngle_ = 360;
    int slices_ = 16, loops_ = 2;
};

}  // namespace tv

#pragma once
// A ring in the local XY plane around the Z axis.
#include "platform/scene/primitives/scene_object.h"

namespace tv {

class TGLTorus : public TGLSceneObject {
public:
    using TGLSceneObject::TGLSceneObject;
    TV_KIND("torus")
    TGLBaseSceneObject* NewCopy(TComponent* owner) const override;

    float MinorRadius() const { return minorRadius_; }  // the tube
    float MajorRadius() const { return majorRadius_; }  // the ring
    void SetMinorRadius(float v);
    void SetMajorRadius(float v);
    // Kept within 2..kMaxTessellation and 3..kMaxTessellation.
    int Rings() const { return rings_; }
    int Sides() const { return sides_; }
    void SetRings(long long n);
    void SetSides(long long n);

protected:
    void buildGeometry(TPrimitiveGeometry& g) const override;

private:
    float minorRadius_ = 0.1f, majorRadius_ = 0.4f;
    int rings_ = 25, sides_ = 15;
};

}  // namespace tv

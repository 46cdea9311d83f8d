#pragma once
// A pyramid over a BaseWidth x BaseDepth rectangle with its apex at
// ApexHeight, cut at Height. The base sits at y = 0 and the cut face at
// y = Height, centred on the Y axis.
#include "platform/scene/primitives/scene_object.h"

namespace tv {

enum class TFrustrumPart { fpTop, fpBottom, fpFront, fpBack, fpLeft, fpRight };

class TGLFrustrum : public TGLSceneObject {
public:
    using TGLSceneObject::TGLSceneObject;
    TV_KIND("frustrum")
    TGLBaseSceneObject* NewCopy(TComponent* owner) const override;

    // Negative values are ignored; Height <= ApexHeight always holds.
    float BaseWidth() const { return baseWidth_; }
    float BaseDepth() const { return baseDepth_; }
    float ApexHeight() const { return apexHeight_; }
    float Height() const { return height_; }
    void SetBaseWidth(float v);
    void SetBaseDepth(float v);
    void SetApexHeight(float v);  // lowering it below Height lowers Height
    void SetHeight(float v);      // raising it above ApexHeight raises the apex

    TNormalDirection NormalDirection() const { return normalDirection_; }
    void SetNormalDirection(TNormalDirection d);
    bool HasPart(TFrustrumPart p) const { return (parts_ >> static_cast<unsigned>(p)) & 1u; }
    void SetPart(TFrustrumPart p, bool on);

protected:
    void buildGeometry(TPrimitiveGeometry& g) const override;

private:
    float baseWidth_ = 1, baseDepth_ = 1, apexHeight_ = 1, height_ = 0.5f;
    TNormalDirection normalDirection_ = TNormalDirection::ndOutside;
    unsigned parts_ = 0x3F;
};

}  // namespace tv

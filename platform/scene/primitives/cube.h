/*
 * Declares a box held as three lengths, a normal direction and a bit mask of its six faces, which
 * the buildGeometry override takes no arguments for beyond the mesh to fill, so the members here
 * are its input.
 */
#pragma once
// An axis-aligned box centred on the origin.
#include "platform/scene/primitives/scene_object.h"

namespace tv {

enum class TCubePart { cpTop, cpBottom, cpFront, cpBack, cpLeft, cpRight };

class TGLCube : public TGLSceneObject {
public:
    using TGLSceneObject::TGLSceneObject;
    TV_KIND("cube")
    TGLBaseSceneObject* NewCopy(TComponent* owner) const override;

    float CubeWidth() const { return width_; }
    float CubeHeight() const { return height_; }
    float CubeDepth() const { return depth_; }
    void SetCubeWidth(float v);
    void SetCubeHeight(float v);
    void SetCubeDepth(float v);

    TNormalDirection NormalDirection() const { return normalDirection_; }
    void SetNormalDirection(TNormalDirection d);

    // The enum value is the bit position, so the order of TCubePart fixes the mask layout: cpBack
    // is 3 and tests 1u << 3, or 8.
    bool HasPart(TCubePart p) const { return (parts_ & (1u << static_cast<unsigned>(p))) != 0; }
    void SetPart(TCubePart p, bool on);

protected:
    void buildGeometry(TPrimitiveGeometry& g) const override;

private:
    float width_ = 1, height_ = 1, depth_ = 1;
    TNormalDirection normalDirection_ = TNormalDirection::ndOutside;
    // Bits 0 to 5 set, so a new cube has its six faces on.
    unsigned parts_ = 0x3F;
};

}  // namespace tv

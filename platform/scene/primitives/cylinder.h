#pragma once
// Solids of revolution about the local Y axis: the cylinder (two radii, so
// also truncated cones), the cone and the annulus (a thick-walled tube).
#include "platform/scene/primitives/scene_object.h"

namespace tv {

class TGLCylinderBase : public TGLQuadricObject {
public:
    using TGLQuadricObject::TGLQuadricObject;
    TV_KIND("scene object")

    float BottomRadius() const { return bottomRadius_; }
    float Height() const { return height_; }
    void SetBottomRadius(float v);
    void SetHeight(float v);
    // Divisions around and along the axis, kept within 1..kMaxTessellation.
    int Slices() const { return slices_; }
    int Stacks() const { return stacks_; }
    void SetSlices(long long n);
    void SetStacks(long long n);
    // Rings of the end caps; a value below 1 is ignored.
    int Loops() const { return loops_; }
    void SetLoops(long long n);

protected:
    // The settings every kind of cylinder shares.
    void assignCylinderBase(const TGLCylinderBase& from);
    // The side wall from radius rb at y0 to rt at y1; normals point away
    // from the axis (or toward it with `inward`).
    void addSide(TPrimitiveGeometry& g, float rb, float rt, float y0, float y1, bool inward) const;
    // A flat ring between two radii at height y, facing +Y or -Y.
    void addCap(TPrimitiveGeometry& g, float inner, float outer, float y, bool up) const;

    float bottomRadius_ = 0.5f, height_ = 1;
    int slices_ = 16, stacks_ = 4, loops_ = 1;
};

enum class TCylinderPart { cySides, cyBottom, cyTop };
enum class TCylinderAlignment { caCenter, caTop, caBottom };

class TGLCylinder : public TGLCylinderBase {
public:
    using TGLCylinderBase::TGLCylinderBase;
    TV_KIND("cylinder")
    TGLBaseSceneObject* NewCopy(TComponent* owner) const override;

    float TopRadius() const { return topRadius_; }
    void SetTopRadius(float v);
    bool HasPart(TCylinderPart p) const { return (parts_ >> static_cast<unsigned>(p)) & 1u; }
    void SetPart(TCylinderPart p, bool on);
    // caCenter: centred on the origin; caTop: the top at the origin;
    // caBottom: the bottom at the origin.
    TCylinderAlignment Alignment() const { return alignment_; }
    void SetAlignment(TCylinderAlignment a);

protected:
    void buildGeometry(TPrimitiveGeometry& g) const override;

private:
    float topRadius_ = 0.5f;
    unsigned parts_ = 0x7;
    TCylinderAlignment alignment_ = TCylinderAlignment::caCenter;
};

enum class TConePart { coSides, coBottom };

class TGLCone : public TGLCylinderBase {
public:
    using TGLCylinderBase::TGLCylinderBase;
    TV_KIND("cone")
    TGLBaseSceneObject* NewCopy(TComponent* owner) const override;

    bool HasPart(TConePart p) const { return (parts_ >> static_cast<unsigned>(p)) & 1u; }
    void SetPart(TConePart p, bool on);

protected:
    void buildGeometry(TPrimitiveGeometry& g) const override;

private:
    unsigned parts_ = 0x3;
};

enum class TAnnulusPart { anInnerSides, anOuterSides, anBottom, anTop };

class TGLAnnulus : public TGLCylinderBase {
public:
    using TGLCylinderBase::TGLCylinderBase;
    TV_KIND("annulus")
    TGLBaseSceneObject* NewCopy(TComponent* owner) const override;

    float TopRadius() const { return topRadius_; }
    float BottomInnerRadius() const { return bottomInnerRadius_; }
    float TopInnerRadius() const { return topInnerRadius_; }
    void SetTopRadius(float v);
    void SetBottomInnerRadius(float v);
    void SetTopInnerRadius(float v);
    bool HasPart(TAnnulusPart p) const { return (parts_ >> static_cast<unsigned>(p)) & 1u; }
    void SetPart(TAnnulusPart p, bool on);

protected:
    void buildGeometry(TPrimitiveGeometry& g) const override;

private:
    float topRadius_ = 0.5f, bottomInnerRadius_ = 0.3f, topInnerRadius_ = 0.3f;
    unsigned parts_ = 0xF;
};

}  // namespace tv

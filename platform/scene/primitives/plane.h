/*
 * Declares a plane whose tile counts serve both as grid divisions and as texture repeats, with a
 * small set of style flags choosing between those uses. The set is passed and stored by value, so
 * changing a plane's style means building a new set and giving it to SetStyle.
 */
#pragma once
// A rectangle in the local XY plane, centred, facing +Z.
#include "platform/scene/primitives/scene_object.h"

namespace tv {

enum class TPlaneStyle { psSingleQuad, psTileTexture };

// A set of flags in one integer, the enum value being the bit position. It has no call to add or
// remove a flag after construction.
class TPlaneStyles {
public:
    constexpr TPlaneStyles() = default;
    constexpr TPlaneStyles(std::initializer_list<TPlaneStyle> styles) {
        // Bits are combined with OR, so order and repeats do not matter: both styles in either
        // order give 3, and an empty list gives 0.
        for (TPlaneStyle s : styles) bits_ |= 1u << static_cast<unsigned>(s);
    }
    constexpr bool contains(TPlaneStyle s) const { return (bits_ & (1u << static_cast<unsigned>(s))) != 0; }
    constexpr bool operator==(const TPlaneStyles&) const = default;

private:
    unsigned bits_ = 0;
};

class TGLPlane : public TGLSceneObject {
public:
    using TGLSceneObject::TGLSceneObject;
    TV_KIND("plane")
    TGLBaseSceneObject* NewCopy(TComponent* owner) const override;

    float Width() const { return width_; }
    float Height() const { return height_; }
    void SetWidth(float v);
    void SetHeight(float v);
    // Kept within 1..kMaxTessellation.
    int XTiles() const { return xTiles_; }
    int YTiles() const { return yTiles_; }
    void SetXTiles(long long n);
    void SetYTiles(long long n);
    TPlaneStyles Style() const { return style_; }
    void SetStyle(TPlaneStyles s);

protected:
    void buildGeometry(TPrimitiveGeometry& g) const override;

private:
    float width_ = 1, height_ = 1;
    int xTiles_ = 1, yTiles_ = 1;
    // Starts with both flags, which is one quad with the texture repeated by the tile counts.
    TPlaneStyles style_{TPlaneStyle::psSingleQuad, TPlaneStyle::psTileTexture};
};

}  // namespace tv

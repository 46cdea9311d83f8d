#pragma once
// Solid 3D text: the outlines of a system font's letters, curves flattened,
// faces filled by tessellation and the sides extruded along -Z.
#include <memory>
#include <string>
#include <vector>

#include "platform/fonts/windows_bitmap_font.h"
#include "platform/scene/custom_scene_object.h"

namespace tv {

namespace fonts {
class TFontFace;
}

enum class TSpaceTextCharRange { stcrDefault, stcrAlphaNum, stcrNumbers, stcrAll };

// Triangles with one normal per corner, in the text's own frame: one unit
// per em (whatever the font's height: outlines come in the em square), the
// first line's baseline on y = 0, the front face on z = 0.
struct TOutlineMesh {
    std::vector<float> positions;  // 3 per corner
    std::vector<float> normals;    // 3 per corner
    size_t triangleCount() const { return positions.size() / 9; }
    // Smallest and largest coordinates (zeros when empty).
    void bounds(TAffineVector& lo, TAffineVector& hi) const;
};

// Builds the letters of `text` (codes of the Windows Latin-1 page; 13 starts
// a line, other codes below 32 are skipped) from `face`, extruded by
// `extrusion` (0: the front face alone). Letters that would take the mesh
// past kMaxOutlineTriangles are left out, so any string has bounded memory.
inline constexpr size_t kMaxOutlineTriangles = size_t(1) << 19;
void buildOutlineText(fonts::TFontFace& face, const std::string& text, float extrusion, TOutlineMesh& out);

class TGLSpaceText : public TGLCustomSceneObject {
public:
    explicit TGLSpaceText(TComponent* owner);
    ~TGLSpaceText() override;
    TV_KIND("space text")
    TGLBaseSceneObject* NewCopy(TComponent* owner) const override;

    // The system font whose outlines make the letters ("Arial" at first).
    const TFontDesc& Font() const { return font_; }
    void SetFontName(const std::string& name);
    void SetFontHeight(int height);
    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);
    // Depth of the letters; a negative value is taken as 0.
    float Extrusion() const { return extrusion_; }
    void SetExtrusion(float extrusion);
    TSpaceTextCharRange CharacterRange = TSpaceTextCharRange::stcrAll;

    // The letters, rebuilt first if the text, font or extrusion changed.
    const TOutlineMesh& Mesh();
    void BuildList(TGLRenderContextInfo& rci) override;
    float BoundingSphereRadius() const override;

private:
    void meshChanged();

    TFontDesc font_;
    std::string text_;
    float extrusion_ = 0;
    TOutlineMesh mesh_;
    bool meshValid_ = false;
    float radius_ = 0;
};

}  // namespace tv

// Copies of texts, for the copy exports: the font is shared, everything
// laid out or built from it is made anew by the copy when first drawn.
#include "platform/fonts/bitmap_text.h"
#include "platform/fonts/space_text.h"

namespace tv {

void TGLBitmapTextBase::assignText(const TGLBitmapTextBase& from) {
    SetBitmapFont(from.BitmapFont());
    SetText(from.Text());
    ModulateColor = from.ModulateColor;
    Alignment = from.Alignment;
    Layout = from.Layout;
}

TGLBaseSceneObject* TGLHUDText::NewCopy(TComponent* owner) const {
    auto* c = new TGLHUDText(owner);
    c->assignText(*this);
    c->SetRotation(Rotation());
    return c;
}

TGLBaseSceneObject* TGLFlatText::NewCopy(TComponent* owner) const {
    auto* c = new TGLFlatText(owner);
    c->assignText(*this);
    c->TwoSided = TwoSided;
    return c;
}

TGLBaseSceneObject* TGLSpaceText::NewCopy(TComponent* owner) const {
    auto* c = new TGLSpaceText(owner);
    c->SetFontName(Font().Name);
    c->SetFontHeight(Font().Height);
    c->SetText(Text());
    c->SetExtrusion(Extrusion());
    c->CharacterRange = CharacterRange;
    return c;
}

}  // namespace tv

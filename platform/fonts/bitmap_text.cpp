#include "platform/fonts/bitmap_text.h"

#include <cmath>

#include "platform/render/gl.h"
#include "platform/render/render_context.h"
#include "platform/render/render_stats.h"

namespace tv {

void TGLBitmapTextBase::SetBitmapFont(TGLCustomBitmapFont* font) {
    font_.set(this, font);
    layoutValid_ = false;
    StructureChanged();
}

void TGLBitmapTextBase::SetText(const std::string& text) {
    text_ = text;
    layoutValid_ = false;
    StructureChanged();
}

void TGLBitmapTextBase::notifyFreed(TComponent* freed) {
    if (font_.drop(freed)) layoutValid_ = false;
    TGLImmaterialSceneObject::notifyFreed(freed);
}

const std::vector<TGlyphQuad>& TGLBitmapTextBase::Quads() {
    TGLCustomBitmapFont* font = font_.get();
    if (!font) {
        quads_.clear();
        layoutValid_ = false;
        return quads_;
    }
    // Laying out may redraw a system font's glyphs, which moves its revision:
    // compare after.
    const bool exact = drawnPixelExact();
    if (!layoutValid_ || laidOutFont_ != font || laidOutRevision_ != font->Revision() || laidOutExact_ != exact) {
        font->LayOut(text_, quads_, !exact);
        laidOutExact_ = exact;
        laidOutFont_ = font;
        laidOutRevision_ = font->Revision();
        layoutValid_ = true;
        positions_.clear();
        texCoords_.clear();
        positions_.reserve(quads_.size() * 8);
        texCoords_.reserve(quads_.size() * 8);
        // Top-left, bottom-left, bottom-right, top-right: counter-clockwise
        // once y points up.
        for (const TGlyphQuad& q : quads_) {
            positions_.insert(positions_.end(), {q.x0, q.y0, q.x0, q.y1, q.x1, q.y1, q.x1, q.y0});
            texCoords_.insert(texCoords_.end(), {q.s0, q.t0, q.s0, q.t1, q.s1, q.t1, q.s1, q.t0});
        }
    }
    return quads_;
}

void TGLBitmapTextBase::drawQuads(TGLRenderContextInfo& rci, bool cullBack) {
    if (rci.selecting) {
        // Picking needs only the letters' area.
        Quads();
        if (positions_.empty()) return;
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, positions_.data());
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(positions_.size() / 2));
        countDraw(GL_QUADS, positions_.size() / 2);
        glPopClientAttrib();
        return;
    }
    if (!font_) return;
    Quads();
    if (positions_.empty()) return;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT);
    if (setTextState(cullBack)) {
        glColor4f(ModulateColor.x, ModulateColor.y, ModulateColor.z, ModulateColor.w);
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, positions_.data());
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords_.data());
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(positions_.size() / 2));
        countDraw(GL_QUADS, positions_.size() / 2);
        glPopClientAttrib();
    }
    glPopAttrib();
}

bool TGLBitmapTextBase::setTextState(bool cullBack) {
    TGLCustomBitmapFont* font = font_.get();
    if (!font || !font->BindTexture()) return false;
    glDisable(GL_LIGHTING);
    // Fully transparent texels leave colour and depth alone: a flat text's
    // empty cell corners must not hide what is drawn behind them later.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (cullBack) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
    } else {
        glDisable(GL_CULL_FACE);
    }
    return true;
}

void TGLHUDText::SetRotation(float degrees) {
    requireFinite(degrees, "a text rotation");
    rotation_ = degrees;
    StructureChanged();
}

TMatrix TGLHUDText::OverlayModelView(const TGLRenderContextInfo& rci) const {
    // Glyph pixels -> window pixels: scaled, turned counter-clockwise on
    // screen about the start (y points down, so the turn's sine flips), then
    // moved to the start; then window pixels -> device coordinates.
    const float k = rci.renderDPI > 0 ? rci.renderDPI / 96 : 1;
    const float a = rotation_ * 3.14159265358979323846f / 180;
    const float c = std::cos(a), s = std::sin(a);
    const float sx = Scale().x * k, sy = Scale().y * k;
    const float x = Position().x * k, y = Position().y * k;
    pixelExact_ = sx == 1 && sy == 1 && rotation_ == 0 && x == std::floor(x) && y == std::floor(y);
    TMatrix m = TMatrix::identity();
    m[0] = {c * sx, -s * sx, 0, 0};
    m[1] = {s * sy, c * sy, 0, 0};
    m[3] = {x, y, Position().z, 1};
    return m * pixelToDeviceMatrix(rci);
}

void TGLHUDText::BuildList(TGLRenderContextInfo& rci) { drawQuads(rci, false); }

void TGLHUDText::AppendToBatch(TQuadBatch& batch, const TMatrix& mv) {
    const std::vector<float>& p = QuadCorners();
    const std::vector<float>& t = QuadTexCoords();
    const float rgba[4] = {ModulateColor.x, ModulateColor.y, ModulateColor.z, ModulateColor.w};
    // Pixel-exact letters lie on whole pixels with their texels: the run
    // may sample them nearest if all its texts do.
    batch.texelPerPixel = (batch.empty() || batch.texelPerPixel) && pixelExact_;
    // Affine: each corner is the start plus its x and y along two axes.
    batch.addCorners(p.data(), t.data(), p.size() / 2, mv[3].xyz(), mv[0].xyz(), mv[1].xyz(), rgba);
}

bool TGLHUDText::PrepareBatchState() { return setTextState(false); }

void TGLFlatText::BuildList(TGLRenderContextInfo& rci) {
    glPushMatrix();
    glScalef(1, -1, 1);
    drawQuads(rci, !TwoSided);
    glPopMatrix();
}

}  // namespace tv

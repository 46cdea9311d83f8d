#include "platform/fonts/bitmap_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
        // Letters advance along a line, each clear of the one before, and a
        // letter left of its predecessor starts a new line, which with
        // VSpace >= 0 lies below every line before it. Letters trimmed to
        // their ink differ in height, so lines are told apart by the pen,
        // not by tops.
        lettersApart_ = !quads_.empty() && font->VSpace() >= 0;
        float linesBottom = -1e30f, lineBottom = -1e30f, prevX1 = -1e30f;
        for (const TGlyphQuad& q : quads_) {
            if (q.x0 < prevX1) {
                linesBottom = std::max(linesBottom, lineBottom);
                lineBottom = -1e30f;
            }
            if (q.y0 < linesBottom) lettersApart_ = false;
            lineBottom = std::max(lineBottom, q.y1);
            prevX1 = q.x1;
        }
        if (!quads_.empty()) {
            float x0 = quads_[0].x0, y0 = quads_[0].y0, x1 = quads_[0].x1, y1 = quads_[0].y1;
            for (const TGlyphQuad& q : quads_) {
                x0 = std::min(x0, q.x0), y0 = std::min(y0, q.y0);
                x1 = std::max(x1, q.x1), y1 = std::max(y1, q.y1);
            }
            // Beyond what an int holds a strip is out of the question anyway.
            const float limit = 1 << 30;
            if (!(x0 > -limit && y0 > -limit && x1 < limit && y1 < limit)) lettersApart_ = false;
            else inkX0_ = int(x0), inkY0_ = int(y0), inkX1_ = int(x1), inkY1_ = int(y1);
        }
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

bool TGLBitmapTextBase::LettersApart(int& x0, int& y0, int& x1, int& y1) {
    Quads();
    x0 = inkX0_, y0 = inkY0_, x1 = inkX1_, y1 = inkY1_;
    return layoutValid_ && lettersApart_;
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

const void* TGLHUDText::BatchKey() const {
    TGLCustomBitmapFont* font = BitmapFont();
    stripped_ = false;
    if (!font) return nullptr;
    // Laying out is a cache: asking for it changes nothing the text shows.
    auto* self = const_cast<TGLHUDText*>(this);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // A strip pays for its copy and upload by the letter quads it saves; a
    // text of a few letters saves too little and keeps its quads.
    if (pixelExact_ && self->LettersApart(x0, y0, x1, y1) && self->Quads().size() >= kMinStripLetters &&
        font->Strips().usable())
        stripped_ = font->Strips().fits(x1 - x0, y1 - y0);
    return stripped_ ? static_cast<const void*>(&font->Strips()) : font;
}

void TGLHUDText::appendStrip(TQuadBatch& batch, const TMatrix& mv) {
    TGLCustomBitmapFont* font = BitmapFont();
    TTextStrips& strips = font->Strips();
    if (batch.empty()) strips.restart();
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, sx = 0, sy = 0;
    LettersApart(x0, y0, x1, y1);
    // BatchKey saw the room for it.
    if (!strips.place(x1 - x0, y1 - y0, sx, sy)) return;
    const TPicture& texels = font->GlyphTexels();
    for (const TGlyphQuad& q : Quads()) {
        const int w = int(q.x1 - q.x0), dx = sx + int(q.x0) - x0, dy = sy + int(q.y0) - y0;
        for (int r = 0; r < int(q.y1 - q.y0); ++r) {
            const size_t from = (size_t(q.texelY + r) * size_t(texels.Width) + size_t(q.texelX)) * 4;
            std::memcpy(strips.texel(dx, dy + r), texels.RGBA.data() + from, size_t(w) * 4);
        }
    }
    const float fx0 = float(x0), fy0 = float(y0), fx1 = float(x1), fy1 = float(y1);
    const float s0 = float(sx) / TTextStrips::kWidth, t0 = float(sy) / TTextStrips::kHeight;
    const float s1 = float(sx + x1 - x0) / TTextStrips::kWidth, t1 = float(sy + y1 - y0) / TTextStrips::kHeight;
    // Top-left, bottom-left, bottom-right, top-right, as the letters go.
    const float xy[8] = {fx0, fy0, fx0, fy1, fx1, fy1, fx1, fy0};
    const float st[8] = {s0, t0, s0, t1, s1, t1, s1, t0};
    const float rgba[4] = {ModulateColor.x, ModulateColor.y, ModulateColor.z, ModulateColor.w};
    batch.texelPerPixel = true;
    batch.addCorners(xy, st, 4, mv[3].xyz(), mv[0].xyz(), mv[1].xyz(), rgba);
}

void TGLHUDText::AppendToBatch(TQuadBatch& batch, const TMatrix& mv) {
    if (stripped_) return appendStrip(batch, mv);
    const std::vector<float>& p = QuadCorners();
    const std::vector<float>& t = QuadTexCoords();
    const float rgba[4] = {ModulateColor.x, ModulateColor.y, ModulateColor.z, ModulateColor.w};
    // Pixel-exact letters lie on whole pixels with their texels: the run
    // may sample them nearest if all its texts do.
    batch.texelPerPixel = (batch.empty() || batch.texelPerPixel) && pixelExact_;
    // Affine: each corner is the start plus its x and y along two axes.
    batch.addCorners(p.data(), t.data(), p.size() / 2, mv[3].xyz(), mv[0].xyz(), mv[1].xyz(), rgba);
}

bool TGLHUDText::PrepareBatchState() {
    const bool ready = setTextState(false);
    if (!stripped_) return ready;
    // The strips of the run go up now; the next run starts them afresh.
    TTextStrips& strips = BitmapFont()->Strips();
    if (!ready) {
        strips.restart();
        return false;
    }
    return strips.bind();
}

void TGLFlatText::BuildList(TGLRenderContextInfo& rci) {
    glPushMatrix();
    glScalef(1, -1, 1);
    drawQuads(rci, !TwoSided);
    glPopMatrix();
}

}  // namespace tv

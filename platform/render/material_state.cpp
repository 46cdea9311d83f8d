#include "platform/render/material_state.h"

#include <algorithm>

namespace tv {

namespace {

bool sameColour(const TColorVector& a, const TColorVector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

float glShininess(uint8_t s) {
    // GL refuses exponents above 128 (and would ignore the whole call).
    return static_cast<float>(std::min<int>(s, 128));
}

void setEnabled(GLenum cap, bool on) {
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

}  // namespace

void applyFaceProperties(const TGLFaceProperties& p) {
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &p.Ambient.x);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &p.Diffuse.x);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &p.Specular.x);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &p.Emission.x);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, glShininess(p.Shininess));
    // Unlit drawing takes the current colour: make it the diffuse one.
    glColor4fv(&p.Diffuse.x);
}

void applyBlending(TBlendingMode mode) {
    switch (mode) {
        case TBlendingMode::bmOpaque:
            glDisable(GL_BLEND);
            glDisable(GL_ALPHA_TEST);
            break;
        case TBlendingMode::bmTransparency:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GREATER, 0.0f);
            break;
        case TBlendingMode::bmAdditive:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GREATER, 0.0f);
            break;
        case TBlendingMode::bmAlphaTest50:
            glDisable(GL_BLEND);
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GEQUAL, 0.5f);
            break;
        case TBlendingMode::bmAlphaTest100:
            glDisable(GL_BLEND);
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GEQUAL, 1.0f);
            break;
        case TBlendingMode::bmModulate:
            glEnable(GL_BLEND);
            glBlendFunc(GL_DST_COLOR, GL_ZERO);
            glDisable(GL_ALPHA_TEST);
            break;
    }
}

bool TMaterialStateRun::suits(const TGLMaterial& m) { return !m.LibMaterial() && !m.Texture.Enabled(); }

void TMaterialStateRun::apply(const TGLMaterial& m) {
    const TGLFaceProperties& p = m.FrontProperties;
    if (!active_) {
        glPushAttrib(kMaterialStateBits);
        active_ = true;
        lighting_ = baseLighting_ = glIsEnabled(GL_LIGHTING) == GL_TRUE;
        fog_ = baseFog_ = glIsEnabled(GL_FOG) == GL_TRUE;
        face_ = p;
        blending_ = m.BlendingMode;
        applyFaceProperties(p);
        applyBlending(m.BlendingMode);
        if (gl::has(gl::Group::Multitexture)) gl::ActiveTexture(GL_TEXTURE0);
        glDisable(GL_TEXTURE_2D);
    } else {
        if (!sameColour(p.Ambient, face_.Ambient)) glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &p.Ambient.x);
        if (!sameColour(p.Diffuse, face_.Diffuse)) {
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &p.Diffuse.x);
            glColor4fv(&p.Diffuse.x);
        }
        if (!sameColour(p.Specular, face_.Specular)) glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &p.Specular.x);
        if (!sameColour(p.Emission, face_.Emission)) glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &p.Emission.x);
        if (glShininess(p.Shininess) != glShininess(face_.Shininess))
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, glShininess(p.Shininess));
        face_ = p;
        if (m.BlendingMode != blending_) applyBlending(blending_ = m.BlendingMode);
    }
    // Options only ever switch off what the run found on.
    const bool lighting = baseLighting_ && !m.MaterialOptions.contains(TMaterialOption::moNoLighting);
    const bool fog = baseFog_ && !m.MaterialOptions.contains(TMaterialOption::moIgnoreFog);
    if (lighting != lighting_) setEnabled(GL_LIGHTING, lighting_ = lighting);
    if (fog != fog_) setEnabled(GL_FOG, fog_ = fog);
}

void TMaterialStateRun::end() {
    if (!active_) return;
    glPopAttrib();
    active_ = false;
}

}  // namespace tv

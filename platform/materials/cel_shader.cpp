#include "platform/materials/cel_shader.h"

#include <algorithm>
#include <cmath>

#include "platform/materials/material.h"
#include "platform/materials/phong_shader.h"

namespace tv {

namespace {

constexpr int kShadeUnit = 2;

const char* const kFragmentHead = "#version 120\n";
const char* const kFragment = R"(
varying vec3 vEye;
varying vec3 vNormal;
uniform sampler1D shade;
uniform sampler2D tex0;
uniform int light;     // -1: a light at the eye
uniform int textured;
uniform int lit;
void main() {
    vec3 N = normalize(vNormal);
    vec3 L = normalize(-vEye);
    if (light >= 0) {
        vec4 P = gl_LightSource[light].position;
        L = normalize(P.w == 0.0 ? P.xyz : P.xyz / P.w - vEye);
    }
    vec4 base = lit != 0 ? gl_FrontMaterial.diffuse : gl_Color;
    float s = texture1D(shade, clamp(dot(N, L), 0.0, 1.0)).r;
    vec4 colour = vec4(base.rgb * s, base.a);
    if (textured != 0) colour *= texture2D(tex0, gl_TexCoord[0].st);
    gl_FragColor = fogged(colour, vEye);
}
)";

int firstEnabledLight() {
    if (!glIsEnabled(GL_LIGHTING)) return -1;
    for (int i = 0; i < 8; ++i)
        if (glIsEnabled(GLenum(GL_LIGHT0 + i))) return i;
    return -1;
}

}  // namespace

std::array<uint8_t, TGLCelShader::kShadeTexels> TGLCelShader::shadeTexels() {
    std::array<uint8_t, kShadeTexels> t{};
    for (int i = 0; i < kShadeTexels; ++i) {
        // Texel i covers intensities i/32 .. (i+1)/32; its middle decides.
        const float intensity = (float(i) + 0.5f) / kShadeTexels;
        const float shade = intensity < 0.2f ? 0.35f : intensity < 0.55f ? 0.65f : 1.0f;
        t[size_t(i)] = static_cast<uint8_t>(std::lround(shade * 255));
    }
    return t;
}

void TGLCelShader::DoApply(TGLRenderContextInfo&, TGLLibMaterial& material) {
    pass_ = 1;
    const TShaderDriver d = currentShaderDriver();
    if (refused_ || !d.glsl || !d.multitexture || d.textureUnits <= kShadeUnit) return;
    if (!program_.ready() && !program_.build(kGlslEyeSpaceVertex, std::string(kFragmentHead) + kGlslFog + kFragment)) {
        refused_ = true;
        reportShaderFailure("The cel shader's program did not compile: " + program_.error(), false);
        return;
    }
    const bool textured = CelShaderOptions.contains(TGLCelShaderOption::csoTextured) &&
                          material.Material.Texture.Enabled() && glIsEnabled(GL_TEXTURE_2D);
    glPushAttrib(GL_TEXTURE_BIT);
    pushed_ = true;
    gl::ActiveTexture(GL_TEXTURE0 + kShadeUnit);
    if (!shade_) {
        glBindTexture(GL_TEXTURE_1D, shade_.create());
        const auto texels = shadeTexels();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage1D(GL_TEXTURE_1D, 0, GL_LUMINANCE8, kShadeTexels, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, texels.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    glBindTexture(GL_TEXTURE_1D, shade_.name());
    // Nearest texels keep the bands' edges hard.
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::ActiveTexture(GL_TEXTURE0);
    use_.begin(program_.name());
    gl::Uniform1i(program_.uniform("shade"), kShadeUnit);
    gl::Uniform1i(program_.uniform("tex0"), 0);
    gl::Uniform1i(program_.uniform("light"), firstEnabledLight());
    gl::Uniform1i(program_.uniform("textured"), textured ? 1 : 0);
    gl::Uniform1i(program_.uniform("lit"), glIsEnabled(GL_LIGHTING) ? 1 : 0);
    gl::Uniform1i(program_.uniform("fogOn"), glIsEnabled(GL_FOG) ? 1 : 0);
}

bool TGLCelShader::DoUnApply(TGLRenderContextInfo&) {
    use_.end();
    if (pushed_) {
        glPopAttrib();
        pushed_ = false;
    }
    if (pass_ == 1 && CelShaderOptions.contains(TGLCelShaderOption::csoOutlines)) {
        // The outline pass: back faces as wide lines, which stand out only
        // beyond the silhouette where no front face covers them.
        pass_ = 2;
        glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT |
                     GL_TEXTURE_BIT);
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        const TShaderDriver d = currentShaderDriver();
        for (int u = d.multitexture ? d.textureUnits - 1 : 0; u >= 0; --u) {
            if (d.multitexture) gl::ActiveTexture(GLenum(GL_TEXTURE0 + u));
            glDisable(GL_TEXTURE_1D);
            glDisable(GL_TEXTURE_2D);
        }
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        glPolygonMode(GL_BACK, GL_LINE);
        GLfloat range[2] = {1, 1};
        glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
        const float w = OutlineWidth;
        glLineWidth(std::isfinite(w) ? std::clamp(w, std::max(range[0], 0.01f), std::max(range[1], 1.0f)) : 1.0f);
        glDepthFunc(GL_LEQUAL);
        glColor4fv(&OutlineColor.x);
        return true;
    }
    if (pass_ == 2) glPopAttrib();
    pass_ = 0;
    return false;
}

}  // namespace tv

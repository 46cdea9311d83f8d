#include "platform/materials/phong_shader.h"

#include <memory>
#include <string>

#include "platform/core/error.h"
#include "platform/materials/material.h"

namespace tv {

const char* const kGlslEyeSpaceVertex = R"(#version 120
varying vec3 vEye;
varying vec3 vNormal;
void main() {
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    vEye = eye.xyz / eye.w;
    vNormal = gl_NormalMatrix * gl_Normal;
    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
    gl_Position = ftransform();
}
)";

const char* const kGlslFog = R"(
uniform int fogOn;
// Linear fog by the eye-plane distance, as fixed-function drawing has it.
vec4 fogged(vec4 c, vec3 eye) {
    if (fogOn == 0) return c;
    float span = gl_Fog.end - gl_Fog.start;
    float f = span != 0.0 ? clamp((gl_Fog.end - abs(eye.z)) / span, 0.0, 1.0) : 1.0;
    return vec4(mix(gl_Fog.color.rgb, c.rgb, f), c.a);
}
)";

const char* const kGlslLighting = R"(
// Adds light i at the eye-space point `eye` with normal N, seen along V.
// phong: reflection-vector highlights; otherwise the half vector.
void lightAt(int i, vec3 eye, vec3 N, vec3 V, bool phong, bool attenuate,
             inout vec4 diffuse, inout vec4 specular) {
    vec4 P = gl_LightSource[i].position;
    vec3 L;
    float att = 1.0;
    if (P.w == 0.0) {
        L = normalize(P.xyz);
    } else {
        vec3 d = P.xyz / P.w - eye;
        float dist = length(d);
        L = dist > 0.0 ? d / dist : N;
        if (attenuate)
            att = 1.0 / max(gl_LightSource[i].constantAttenuation + gl_LightSource[i].linearAttenuation * dist +
                                gl_LightSource[i].quadraticAttenuation * dist * dist, 1e-6);
        if (gl_LightSource[i].spotCutoff <= 90.0) {
            float s = dot(-L, normalize(gl_LightSource[i].spotDirection));
            att *= s < gl_LightSource[i].spotCosCutoff ? 0.0 : pow(max(s, 0.0), gl_LightSource[i].spotExponent);
        }
    }
    float nl = max(dot(N, L), 0.0);
    diffuse += att * (gl_FrontLightProduct[i].ambient + nl * gl_FrontLightProduct[i].diffuse);
    if (nl > 0.0) {
        float base = phong ? max(dot(reflect(-L, N), V), 0.0) : max(dot(normalize(L + V), N), 0.0);
        float k = gl_FrontMaterial.shininess > 0.0 ? pow(base, gl_FrontMaterial.shininess) : 1.0;
        specular += att * k * gl_FrontLightProduct[i].specular;
    }
}
)";

namespace {

const char* const kFragmentHead = R"(#version 120
varying vec3 vEye;
varying vec3 vNormal;
uniform int lit;
uniform int texMode;  // 0 none, 1 modulate, 2 decal, 3 replace
uniform sampler2D tex0;
)";

const char* const kFragmentMain = R"(
void main() {
    vec4 colour = gl_Color;
    vec4 highlights = vec4(0.0);
    if (lit != 0) {
        vec3 N = normalize(vNormal);
        vec3 V = normalize(-vEye);
        vec4 d = gl_FrontLightModelProduct.sceneColor;
        LIGHT_CALLS
        colour = vec4(d.rgb, gl_FrontMaterial.diffuse.a);
    }
    if (texMode != 0) {
        vec4 t = texture2D(tex0, gl_TexCoord[0].st);
        if (texMode == 1) colour *= t;
        else if (texMode == 2) colour = vec4(mix(colour.rgb, t.rgb, t.a), colour.a);
        else colour = t;
    }
    gl_FragColor = fogged(vec4(min(colour.rgb + highlights.rgb, vec3(1.0)), colour.a), vEye);
}
)";

int texModeOf(const TGLLibMaterial& m) {
    // The material has bound its texture on unit 0 only if it has pixels.
    if (!m.Material.Texture.Enabled() || !glIsEnabled(GL_TEXTURE_2D)) return 0;
    switch (m.Material.Texture.TextureMode) {
        case TGLTextureMode::tmDecal: return 2;
        case TGLTextureMode::tmReplace: return 3;
        default: return 1;
    }
}

}  // namespace

unsigned enabledLights() {
    unsigned mask = 0;
    for (int i = 0; i < 8; ++i)
        if (glIsEnabled(GLenum(GL_LIGHT0 + i))) mask |= 1u << i;
    return mask;
}


namespace {

// A program per set of enabled lights: each evaluates only its lights, which
// a software rasteriser would otherwise run for all eight at every pixel.
std::string fragmentFor(unsigned lights) {
    std::string calls = "#define LIGHT_CALLS";
    for (int i = 0; i < 8; ++i)
        if ((lights >> i) & 1u) {
            calls += " lightAt(";
            calls += char('0' + i);
            calls += ", vEye, N, V, true, true, d, highlights);";
        }
    calls += "\n";
    std::string s = kFragmentHead;
    s += calls;
    s += kGlslFog;
    s += kGlslLighting;
    s += kFragmentMain;
    return s;
}

}  // namespace

void TGLPhongShader::DoApply(TGLRenderContextInfo&, TGLLibMaterial& material) {
    const TShaderDriver d = currentShaderDriver();
    if (!d.multitexture) {
        Enabled = false;
        fail("This shader requires GL_ARB_multitexture.");
    }
    if (d.textureUnits < 3) {
        Enabled = false;
        fail("This shader requires 3 or more texture units.");
    }
    if (refused_ || !d.glsl) return;  // drawn by the material alone
    const bool lit = glIsEnabled(GL_LIGHTING) == GL_TRUE;
    const unsigned lights = lit ? enabledLights() : 0u;
    std::unique_ptr<Variant>& v = variants_[lights];
    if (!v) {
        v = std::make_unique<Variant>();
        if (!v->program.build(kGlslEyeSpaceVertex, fragmentFor(lights))) {
            refused_ = true;
            reportShaderFailure("The Phong shader's program did not compile: " + v->program.error(), false);
            v.reset();
            return;
        }
    }
    // A program keeps its uniforms: only what differs from the last object
    // drawn with it is sent again, which for a run of objects in one scene
    // is nothing.
    const Uniforms now{lit ? 1 : 0, texModeOf(material), glIsEnabled(GL_FOG) ? 1 : 0, true};
    Uniforms& sent = v->sent;
    use_.begin(v->program.name());
    if (!sent.valid) gl::Uniform1i(v->program.uniform("tex0"), 0);
    if (!sent.valid || now.lit != sent.lit) gl::Uniform1i(v->program.uniform("lit"), now.lit);
    if (!sent.valid || now.texMode != sent.texMode) gl::Uniform1i(v->program.uniform("texMode"), now.texMode);
    if (!sent.valid || now.fog != sent.fog) gl::Uniform1i(v->program.uniform("fogOn"), now.fog);
    sent = now;
}

bool TGLPhongShader::DoUnApply(TGLRenderContextInfo&) {
    use_.end();
    return false;
}

}  // namespace tv

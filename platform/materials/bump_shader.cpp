#include "platform/materials/bump_shader.h"

#include "platform/core/error.h"
#include "platform/materials/material.h"
#include "platform/materials/phong_shader.h"

namespace tv {

namespace {

const char* const kVertex = R"(
varying vec3 vEye;
varying vec3 vNormal;
varying vec3 vTangent;
varying vec3 vBinormal;
varying vec3 vLight0;  // first light's direction, per vertex (DOT3)
void main() {
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    vEye = eye.xyz / eye.w;
    vNormal = gl_NormalMatrix * gl_Normal;
    vTangent = gl_NormalMatrix * gl_MultiTexCoord1.xyz;
    vBinormal = gl_NormalMatrix * gl_MultiTexCoord2.xyz;
    vec4 P = gl_LightSource[LIGHT0].position;
    vLight0 = P.w == 0.0 ? P.xyz : P.xyz / P.w - vEye;
    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
    gl_TexCoord[1] = gl_TextureMatrix[1] * (SECONDARY ? gl_MultiTexCoord1 : gl_MultiTexCoord0);
    gl_FrontColor = gl_Color;
    gl_Position = ftransform();
}
)";

const char* const kFragment = R"(
varying vec3 vEye;
varying vec3 vNormal;
varying vec3 vTangent;
varying vec3 vBinormal;
varying vec3 vLight0;
uniform sampler2D normalMap;
uniform sampler2D diffuseMap;
uniform float parallax;
uniform int lit;

// The tangent frame from the surface's derivatives: tangent along +u,
// binormal along +v of the normal map.
mat3 derivedFrame(vec3 N, vec2 uv) {
    vec3 dp1 = dFdx(vEye), dp2 = dFdy(vEye);
    vec2 du1 = dFdx(uv), du2 = dFdy(uv);
    vec3 p2 = cross(dp2, N), p1 = cross(N, dp1);
    vec3 T = p2 * du1.x + p1 * du2.x;
    vec3 B = p2 * du1.y + p1 * du2.y;
    float s = max(dot(T, T), dot(B, B));
    if (!(s > 0.0)) return mat3(vec3(1.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0), N);
    s = inversesqrt(s);
    return mat3(T * s, B * s, N);
}

void main() {
    vec3 N0 = normalize(vNormal);
    vec3 V = normalize(-vEye);
    vec2 uv = gl_TexCoord[0].st;
    vec3 n;
    if (SPACE == 0) {
        n = normalize(gl_NormalMatrix * (texture2D(normalMap, uv).rgb * 2.0 - 1.0));
    } else {
        mat3 tbn;
        if (SPACE == 1 && dot(vTangent, vTangent) > 1e-12 && dot(vBinormal, vBinormal) > 1e-12)
            tbn = mat3(normalize(vTangent), normalize(vBinormal), N0);
        else
            tbn = derivedFrame(N0, uv);
        if (PARALLAX) {
            vec3 Vt = V * tbn;  // the eye direction in tangent space
            float h = texture2D(normalMap, uv).a;
            uv += (h * parallax - parallax * 0.5) * Vt.xy;
        }
        n = normalize(tbn * (texture2D(normalMap, uv).rgb * 2.0 - 1.0));
    }
    vec4 diffuse = gl_FrontLightModelProduct.sceneColor;
    vec4 highlights = vec4(0.0);
    if (lit == 0) {
        diffuse = gl_Color;
    } else if (DOT3) {
        if (HAS_LIGHT0) {
            vec3 L = normalize(vLight0);
            diffuse += gl_FrontLightProduct[LIGHT0].ambient +
                       max(dot(n, L), 0.0) * gl_FrontLightProduct[LIGHT0].diffuse;
        }
    } else {
        LIGHT_CALLS
    }
    vec4 colour = vec4(diffuse.rgb, gl_FrontMaterial.diffuse.a);
    if (DIFFUSE2) colour *= texture2D(diffuseMap, gl_TexCoord[1].st);
    if (SPECULAR == 0) highlights = vec4(0.0);
    gl_FragColor = fogged(vec4(min(colour.rgb + highlights.rgb, vec3(1.0)), colour.a), vEye);
}
)";

// The key's bits 16..23 are the enabled lights: a program evaluates only
// those (the first of them for the dot-product method).
std::string defines(uint32_t key) {
    const unsigned lights = (key >> 16) & 0xFFu;
    int light0 = -1;
    std::string calls;
    for (int i = 0; i < 8; ++i)
        if ((lights >> i) & 1u) {
            if (light0 < 0) light0 = i;
            calls += " lightAt(";
            calls += char('0' + i);
            calls += ", vEye, n, V, SPECULAR == 2, ATTENUATE, diffuse, highlights);";
        }
    // Appended piece by piece: concatenated temporaries trip a false alarm
    // of one compiler's overlap check.
    std::string s = "#version 120\n";
    auto define = [&](const char* name, const std::string& value) {
        s += "#define ";
        s += name;
        s += ' ';
        s += value;
        s += '\n';
    };
    auto flag = [&](int bit) { return std::string((key >> bit) & 1u ? "true" : "false"); };
    define("SPACE", std::to_string(key & 3u));
    define("SPECULAR", std::to_string((key >> 2) & 3u));
    define("DOT3", flag(4));
    define("DIFFUSE2", flag(5));
    define("SECONDARY", flag(6));
    define("ATTENUATE", flag(7));
    define("PARALLAX", flag(8));
    define("LIGHT0", std::to_string(light0 < 0 ? 0 : light0));
    define("HAS_LIGHT0", light0 < 0 ? "false" : "true");
    define("LIGHT_CALLS", calls);
    return s;
}

}  // namespace

const char* TGLBumpShader::unitShortage(int units) const {
    const bool fp = BumpMethod == TBumpMethod::bmBasicARBFP;
    if (units < 3 && (fp || BumpSpace == TBumpSpace::bsTangentExternal))
        return "The current shader settings require 3 or more texture units.";
    if (units < 4 && fp && BumpOptions.contains(TBumpOption::boUseSecondaryTexCoords) &&
        SpecularMode != TSpecularMode::smOff)
        return "The current shader settings require 4 or more texture units.";
    return nullptr;
}

uint32_t TGLBumpShader::settingsKey() const {
    const bool tangent = BumpSpace != TBumpSpace::bsObject;
    const bool dot3 = BumpMethod == TBumpMethod::bmDot3TexCombiner;
    uint32_t k = uint32_t(BumpSpace);
    k |= uint32_t(dot3 ? 0u : unsigned(SpecularMode)) << 2;
    k |= (dot3 ? 1u : 0u) << 4;
    k |= (BumpOptions.contains(TBumpOption::boDiffuseTexture2) ? 1u : 0u) << 5;
    k |= (BumpOptions.contains(TBumpOption::boUseSecondaryTexCoords) ? 1u : 0u) << 6;
    k |= (BumpOptions.contains(TBumpOption::boLightAttenuation) ? 1u : 0u) << 7;
    k |= (tangent && BumpOptions.contains(TBumpOption::boParallaxMapping) ? 1u : 0u) << 8;
    return k;
}

void TGLBumpShader::DoApply(TGLRenderContextInfo& rci, TGLLibMaterial& material) {
    const TShaderDriver d = currentShaderDriver();
    if (!d.multitexture) {
        Enabled = false;
        fail("This shader requires GL_ARB_multitexture.");
    }
    if (const char* shortage = unitShortage(d.textureUnits)) {
        Enabled = false;
        fail(shortage);
    }
    // Without a normal map there is nothing to bump: the material draws as
    // it is.
    if (!d.glsl || !material.Material.Texture.Enabled() || !glIsEnabled(GL_TEXTURE_2D)) return;
    const unsigned lights = glIsEnabled(GL_LIGHTING) ? enabledLights() : 0u;
    uint32_t key = settingsKey() | uint32_t(lights) << 16;
    // The diffuse texture comes from the second texture the material bound;
    // without one the option would only darken the surface.
    TGLLibMaterial* second = material.resolveTexture2();
    if (!second || !second->Material.Texture.Enabled() || !second->Material.Texture.Handle()) key &= ~(1u << 5);
    if (refused_.count(key)) return;
    std::unique_ptr<TGLSLProgram>& program = programs_[key];
    if (!program) {
        // Settings that change now and then build a handful of programs;
        // a host cycling through many keeps at most kMaxPrograms.
        if (programs_.size() > kMaxPrograms) {
            programs_.clear();
            return DoApply(rci, material);
        }
        program = std::make_unique<TGLSLProgram>();
        const std::string head = defines(key);
        if (!program->build(head + kVertex, head + kGlslFog + kGlslLighting + kFragment)) {
            refused_.insert(key);
            reportShaderFailure("The bump shader's program did not compile: " + program->error(), false);
            programs_.erase(key);
            return;
        }
    }
    use_.begin(program->name());
    gl::Uniform1i(program->uniform("normalMap"), 0);
    gl::Uniform1i(program->uniform("diffuseMap"), 1);
    gl::Uniform1f(program->uniform("parallax"), ParallaxOffset);
    gl::Uniform1i(program->uniform("lit"), glIsEnabled(GL_LIGHTING) ? 1 : 0);
    gl::Uniform1i(program->uniform("fogOn"), glIsEnabled(GL_FOG) ? 1 : 0);
}

bool TGLBumpShader::DoUnApply(TGLRenderContextInfo&) {
    use_.end();
    return false;
}

}  // namespace tv

#include "platform/meshes/actor_gpu.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/render/gl_loader.h"
#include "platform/render/software_rasteriser.h"

namespace tv::actor_gpu {

namespace {

constexpr GLuint kPosA = 0, kPosB = 1, kNrmA = 2, kNrmB = 3;
// The skinning program's bone slots and weights share the second frame's
// attribute places.
constexpr GLuint kBones = 1, kWeights = 3;

// The lighting state a program is made for: lighting on, and per light
// whether it is on, positional and a spot. Programs are specialised on it,
// as drivers do for the fixed-function stage: a loop over eight lights
// with branches costs a software rasteriser several times the vertex work.
uint32_t lightingKey() {
    if (glIsEnabled(GL_LIGHTING) != GL_TRUE) return 0;
    uint32_t key = 1;
    for (int i = 0; i < 8; ++i) {
        const GLenum light = static_cast<GLenum>(GL_LIGHT0 + i);
        if (glIsEnabled(light) != GL_TRUE) continue;
        GLfloat pos[4] = {0, 0, 0, 0}, cutoff = 180;
        glGetLightfv(light, GL_POSITION, pos);
        glGetLightfv(light, GL_SPOT_CUTOFF, &cutoff);
        key |= 1u << (1 + 3 * i);
        if (pos[3] != 0) key |= 1u << (2 + 3 * i);
        if (cutoff != 180) key |= 1u << (3 + 3 * i);
    }
    return key;
}

// The fixed-function vertex stage for the state the engine draws with:
// per-vertex lighting of the front material (local viewer off, one-sided,
// colour material off), texture unit 0's coordinates through its matrix,
// and the eye depth as the fog coordinate.
// The vertex program for the lighting state `key`: blending two morph
// frames, or, with `bones` above 0, skinning the bind pose by up to four
// weighted bones whose bind-to-pose matrices come as three columns each.
std::string vertexSource(uint32_t key, int bones) {
    std::string s = "#version 120\n";
    if (bones == 0) {
        s += R"(attribute vec3 posA;
attribute vec3 posB;
attribute vec3 nrmA;
attribute vec3 nrmB;
uniform float blend;

void main() {
    vec4 p = vec4(posA + (posB - posA) * blend, 1.0);
    vec3 n = nrmA + (nrmB - nrmA) * blend;
)";
    } else {
        s += "attribute vec3 posA;\nattribute vec3 nrmA;\nattribute vec4 bones;\nattribute vec4 weights;\n";
        s += "uniform vec4 skin[" + std::to_string(3 * bones) + "];\n";
        s += R"(vec3 pos;
vec3 nrm;
float used;

void add(float w, float slot) {
    if (w <= 0.0) return;
    int k = int(slot) * 3;
    vec4 b = vec4(posA, 1.0);
    pos += w * vec3(dot(b, skin[k]), dot(b, skin[k + 1]), dot(b, skin[k + 2]));
    nrm += w * vec3(dot(nrmA, skin[k].xyz), dot(nrmA, skin[k + 1].xyz), dot(nrmA, skin[k + 2].xyz));
    used += w;
}

void main() {
    pos = vec3(0.0);
    nrm = vec3(0.0);
    used = 0.0;
    add(weights.x, bones.x);
    add(weights.y, bones.y);
    add(weights.z, bones.z);
    add(weights.w, bones.w);
    if (used <= 0.0) {
        pos = posA;
        nrm = nrmA;
    }
    vec4 p = vec4(pos, 1.0);
    vec3 n = nrm;
)";
    }
    s += R"(    vec4 eye = gl_ModelViewMatrix * p;
    gl_Position = gl_ModelViewProjectionMatrix * p;
    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
    gl_FogFragCoord = abs(eye.z);
)";
    if (!(key & 1)) return s + "    gl_FrontColor = gl_Color;\n    gl_BackColor = gl_Color;\n}\n";
    s += R"(    vec3 N = normalize(gl_NormalMatrix * n);
    vec4 c = gl_FrontLightModelProduct.sceneColor;
    vec3 L;
    float att, nl;
)";
    for (int i = 0; i < 8; ++i) {
        if (!(key & (1u << (1 + 3 * i)))) continue;
        const std::string l = "gl_LightSource[" + std::to_string(i) + "]";
        const std::string prod = "gl_FrontLightProduct[" + std::to_string(i) + "]";
        if (key & (1u << (2 + 3 * i))) {
            s += "    L = " + l + ".position.xyz - eye.xyz;\n";
            s += "    { float d = length(L); L /= d; att = 1.0 / (" + l + ".constantAttenuation + " + l +
                 ".linearAttenuation * d + " + l + ".quadraticAttenuation * d * d); }\n";
        } else {
            s += "    L = normalize(" + l + ".position.xyz);\n    att = 1.0;\n";
        }
        if (key & (1u << (3 + 3 * i)))
            s += "    { float sd = dot(-L, normalize(" + l + ".spotDirection)); att = sd < " + l +
                 ".spotCosCutoff ? 0.0 : att * pow(sd, " + l + ".spotExponent); }\n";
        s += "    nl = max(dot(N, L), 0.0);\n";
        s += "    c += att * (" + prod + ".ambient + nl * " + prod + ".diffuse);\n";
        s += "    if (nl > 0.0) c += att * pow(max(dot(N, normalize(L + vec3(0.0, 0.0, 1.0))), 0.0), "
             "gl_FrontMaterial.shininess) * " + prod + ".specular;\n";
    }
    return s + "    gl_FrontColor = clamp(vec4(c.rgb, gl_FrontMaterial.diffuse.a), 0.0, 1.0);\n"
               "    gl_BackColor = gl_FrontColor;\n}\n";
}

struct Variant {
    gl::Program program;
    GLint blend = -1, skin = -1;
};

// Null when the driver refuses the source (it is then not asked again).
std::unique_ptr<Variant> build(uint32_t key, int bones) {
    const std::string source = vertexSource(key, bones);
    const char* text = source.c_str();
    gl::Shader vs;
    vs.adopt(gl::CreateShader(GL_VERTEX_SHADER));
    if (!vs) return nullptr;
    gl::ShaderSource(vs.name(), 1, &text, nullptr);
    gl::CompileShader(vs.name());
    GLint ok = 0;
    gl::GetShaderiv(vs.name(), GL_COMPILE_STATUS, &ok);
    if (!ok) return nullptr;
    auto v = std::make_unique<Variant>();
    v->program.adopt(gl::CreateProgram());
    if (!v->program) return nullptr;
    const GLuint p = v->program.name();
    gl::AttachShader(p, vs.name());
    gl::BindAttribLocation(p, kPosA, "posA");
    gl::BindAttribLocation(p, kPosB, "posB");
    gl::BindAttribLocation(p, kNrmA, "nrmA");
    gl::BindAttribLocation(p, kNrmB, "nrmB");
    gl::BindAttribLocation(p, kBones, "bones");
    gl::BindAttribLocation(p, kWeights, "weights");
    gl::LinkProgram(p);
    gl::GetProgramiv(p, GL_LINK_STATUS, &ok);
    gl::DetachShader(p, vs.name());
    if (!ok) return nullptr;
    v->blend = gl::GetUniformLocation(p, "blend");
    v->skin = gl::GetUniformLocation(p, "skin");
    return v;
}

}  // namespace

class MorphProgram {
public:
    // Programs by lighting state and bone count (0: morph blending); a
    // state whose program failed holds null.
    std::map<uint64_t, std::unique_ptr<Variant>> variants;
    const Variant* variant(uint32_t key, int bones) {
        const uint64_t k = uint64_t(key) | uint64_t(bones) << 32;
        auto found = variants.find(k);
        if (found == variants.end()) found = variants.emplace(k, build(key, bones)).first;
        return found->second.get();
    }
};

bool preferred() {
    // Measured on Mesa's llvmpipe with 1,000 sydney.md2 actors: the shader
    // path costs twice the processor's frame there (switching programs
    // between objects revalidates the whole software pipeline, and its
    // fixed-function vertex stage is better specialised than ours).
    return !softwareRasteriser() && gl::has(gl::Group::Shaders) && gl::has(gl::Group::Buffers);
}

std::shared_ptr<MorphProgram> program() {
    // Held by the actors that draw with it: the last one freed gives the
    // programs back.
    static std::weak_ptr<MorphProgram> shared;
    if (auto p = shared.lock()) return p;
    if (!gl::has(gl::Group::Shaders) || !gl::has(gl::Group::Buffers)) return nullptr;
    auto p = std::make_shared<MorphProgram>();
    shared = p;
    return p;
}

MorphFrames* framesOf(const TMorphTargets& targets, size_t n) {
    std::shared_ptr<void>& cache = targets.DrawingCache();
    if (cache) {
        auto* f = static_cast<MorphFrames*>(cache.get());
        return f->vertexCount == n && f->buffer ? f : nullptr;
    }
    auto frames = std::make_shared<MorphFrames>();
    frames->vertexCount = n;
    frames->frameCount = targets.size();
    bool fits = n > 0 && gl::has(gl::Group::Buffers);
    for (const TMeshMorphTarget& t : targets) fits = fits && t.Vertices.size() == n && t.Normals.size() == n;
    if (fits) {
        std::vector<TAffineVector> data;
        data.reserve(2 * n * targets.size());
        for (const TMeshMorphTarget& t : targets)
            for (size_t i = 0; i < n; ++i) data.push_back(t.Vertices[i]), data.push_back(t.Normals[i]);
        gl::BindBuffer(GL_ARRAY_BUFFER, frames->buffer.create());
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(TAffineVector)), data.data(),
                       GL_STATIC_DRAW);
        gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    }
    cache = frames;  // kept even when unfit, so the check is made once
    return frames->buffer ? frames.get() : nullptr;
}

bool begin(MorphProgram& p, const MorphFrames& f, size_t a, size_t b, float t) {
    const Variant* v = p.variant(lightingKey(), 0);
    if (!v) return false;
    gl::UseProgram(v->program.name());
    gl::Uniform1f(v->blend, t);
    const size_t stride = 2 * sizeof(TAffineVector), frameBytes = f.vertexCount * stride;
    const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    gl::BindBuffer(GL_ARRAY_BUFFER, f.buffer.name());
    gl::VertexAttribPointer(kPosA, 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), at(a * frameBytes));
    gl::VertexAttribPointer(kPosB, 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), at(b * frameBytes));
    gl::VertexAttribPointer(kNrmA, 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), at(a * frameBytes + 12));
    gl::VertexAttribPointer(kNrmB, 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), at(b * frameBytes + 12));
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    for (GLuint i : {kPosA, kPosB, kNrmA, kNrmB}) gl::EnableVertexAttribArray(i);
    return true;
}

void end(MorphProgram&) {
    for (GLuint i : {kPosA, kPosB, kNrmA, kNrmB}) gl::DisableVertexAttribArray(i);
    gl::UseProgram(0);
}

std::unique_ptr<SkinBuffer> skinBufferOf(const TMeshObject& m, const std::vector<int>& slotOfBoneId) {
    const size_t n = m.Vertices.size();
    if (n == 0 || m.Normals.size() != n || m.BoneWeights.size() != n || !gl::has(gl::Group::Buffers)) return nullptr;
    std::vector<float> data;
    data.reserve(n * 14);
    for (size_t i = 0; i < n; ++i) {
        if (m.BoneWeights[i].size() > 4) return nullptr;
        float slots[4] = {0, 0, 0, 0}, weights[4] = {0, 0, 0, 0};
        for (size_t k = 0; k < m.BoneWeights[i].size(); ++k) {
            const TVertexBoneWeight& w = m.BoneWeights[i][k];
            // A bone the skeleton lacks adds nothing, as on the processor.
            if (w.BoneID < 0 || static_cast<size_t>(w.BoneID) >= slotOfBoneId.size() ||
                slotOfBoneId[static_cast<size_t>(w.BoneID)] < 0)
                continue;
            slots[k] = static_cast<float>(slotOfBoneId[static_cast<size_t>(w.BoneID)]);
            weights[k] = w.Weight;
        }
        const TAffineVector &v = m.Vertices[i], &nv = m.Normals[i];
        data.insert(data.end(), {v.x, v.y, v.z, nv.x, nv.y, nv.z});
        data.insert(data.end(), slots, slots + 4);
        data.insert(data.end(), weights, weights + 4);
    }
    auto b = std::make_unique<SkinBuffer>();
    b->vertexCount = n;
    gl::BindBuffer(GL_ARRAY_BUFFER, b->buffer.create());
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    return b->buffer ? std::move(b) : nullptr;
}

int maxSkinBones() {
    static const int most = [] {
        GLint components = 0;
        glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &components);
        // Twelve components a bone, and room for the built-in state.
        return std::max(0, std::min(128, (components - 256) / 12));
    }();
    return most;
}

bool beginSkin(MorphProgram& p, const SkinBuffer& b, const std::vector<float>& columns) {
    const int bones = static_cast<int>(columns.size() / 12);
    if (bones <= 0) return false;
    const Variant* v = p.variant(lightingKey(), bones);
    if (!v || v->skin < 0) return false;
    gl::UseProgram(v->program.name());
    gl::Uniform4fv(v->skin, 3 * bones, columns.data());
    const GLsizei stride = 14 * sizeof(float);
    const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    gl::BindBuffer(GL_ARRAY_BUFFER, b.buffer.name());
    gl::VertexAttribPointer(kPosA, 3, GL_FLOAT, GL_FALSE, stride, at(0));
    gl::VertexAttribPointer(kNrmA, 3, GL_FLOAT, GL_FALSE, stride, at(12));
    gl::VertexAttribPointer(kBones, 4, GL_FLOAT, GL_FALSE, stride, at(24));
    gl::VertexAttribPointer(kWeights, 4, GL_FLOAT, GL_FALSE, stride, at(40));
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    for (GLuint i : {kPosA, kNrmA, kBones, kWeights}) gl::EnableVertexAttribArray(i);
    return true;
}

}  // namespace tv::actor_gpu

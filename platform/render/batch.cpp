#include "platform/render/batch.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/materials/material.h"
#include "platform/render/gl.h"
#include "platform/render/render_stats.h"
#include "platform/render/software_rasteriser.h"

namespace tv {

namespace {

// --- interned shapes ---

uint64_t mix(uint64_t h, const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

template <class T>
bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool sameGeometry(const TPrimitiveGeometry& a, const TPrimitiveGeometry& b) {
    return sameBytes(a.vertices, b.vertices) && sameBytes(a.normals, b.normals) &&
           sameBytes(a.texCoords, b.texCoords) && sameBytes(a.indices, b.indices);
}

uint64_t hashGeometry(const TPrimitiveGeometry& g) {
    uint64_t h = 14695981039346656037ull;
    const size_t counts[4] = {g.vertices.size(), g.normals.size(), g.texCoords.size(), g.indices.size()};
    h = mix(h, counts, sizeof counts);
    h = mix(h, g.vertices.data(), g.vertices.size() * sizeof(TAffineVector));
    h = mix(h, g.normals.data(), g.normals.size() * sizeof(TAffineVector));
    h = mix(h, g.texCoords.data(), g.texCoords.size() * sizeof(TTexPoint));
    return mix(h, g.indices.data(), g.indices.size() * sizeof(uint32_t));
}

// Never destroyed: shapes may be released during static destruction, after
// a pool with a destructor would be gone.
std::unordered_multimap<uint64_t, std::weak_ptr<const TBatchShape>>& shapePool() {
    static auto* pool = new std::unordered_multimap<uint64_t, std::weak_ptr<const TBatchShape>>();
    return *pool;
}

struct PackedVertex {
    float p[3], n[3], t[2];
};

// --- the instancing programs ---

// What the vertex stage depends on beyond uniforms: whether lighting is on
// and, per light, whether it is off, directional, positional or a spot;
// whether fog or a user clip plane needs its output. Each combination gets
// its own program with only that in it, as the driver's fixed-function
// stage specialises itself: a loop over eight lights with uniform switches
// costs every vertex all eight on a software rasteriser, and every output
// costs clipping and binning.
enum LightKind : uint32_t { kOff = 0, kDirectional = 1, kPositional = 2, kSpot = 3 };
constexpr uint32_t kLit = 1u, kFog = 1u << 17, kClip = 1u << 18;
// No program: a texture is on, which runs never draw with (their materials
// have none), so whatever left it on is drawn one by one as before.
constexpr uint32_t kNoProgram = ~0u;

uint32_t currentKey() {
    for (GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP})
        if (glIsEnabled(target)) return kNoProgram;
    uint32_t key = 0;
    if (glIsEnabled(GL_FOG)) key |= kFog;
    for (int i = 0; i < 6; ++i)
        if (glIsEnabled(static_cast<GLenum>(GL_CLIP_PLANE0 + i))) key |= kClip;
    if (!glIsEnabled(GL_LIGHTING)) return key;
    key |= kLit;
    for (int i = 0; i < 8; ++i) {
        const auto light = static_cast<GLenum>(GL_LIGHT0 + i);
        if (!glIsEnabled(light)) continue;
        GLfloat pos[4] = {0, 0, 1, 0}, cutoff = 180;
        glGetLightfv(light, GL_POSITION, pos);
        glGetLightfv(light, GL_SPOT_CUTOFF, &cutoff);
        const uint32_t kind = pos[3] == 0 ? kDirectional : cutoff != 180 ? kSpot : kPositional;
        key |= kind << (1 + 2 * i);
    }
    return key;
}

// The fixed-function vertex stage for the engine's light model: non-local
// viewer, one-sided, no separate specular, normals normalised (the pass
// enables GL_NORMALIZE), fog distance the eye-plane depth. The model-view
// comes per instance as four rows (the engine's row-vector matrices: a point
// is x * row0 + y * row1 + z * row2 + w * row3); normals go through its
// inverse transpose, the cofactor rows divided by the determinant (only its
// sign matters once normalised). Texturing is never on (see kNoProgram) and
// two-sided colour never asked for, so neither coordinates nor back colours
// are written.
std::string vertexSource(uint32_t key) {
    std::string s = R"(#version 120
attribute vec4 tvRow0;
attribute vec4 tvRow1;
attribute vec4 tvRow2;
attribute vec4 tvRow3;
void main() {
    vec4 eye = gl_Vertex.x * tvRow0 + gl_Vertex.y * tvRow1 + gl_Vertex.z * tvRow2 + gl_Vertex.w * tvRow3;
    gl_Position = gl_ProjectionMatrix * eye;
)";
    if (key & kClip) s += "    gl_ClipVertex = eye;\n";
    if (key & kFog) s += "    gl_FogFragCoord = abs(eye.z);\n";
    if (!(key & kLit)) {
        s += "    gl_FrontColor = gl_Color;\n}\n";
        return s;
    }
    s += R"(    vec3 c0 = cross(tvRow1.xyz, tvRow2.xyz);
    vec3 c1 = cross(tvRow2.xyz, tvRow0.xyz);
    vec3 c2 = cross(tvRow0.xyz, tvRow1.xyz);
    vec3 n = gl_Normal.x * c0 + gl_Normal.y * c1 + gl_Normal.z * c2;
    if (dot(tvRow0.xyz, c0) < 0.0) n = -n;
    n = normalize(n);
    vec4 colour = gl_FrontLightModelProduct.sceneColor;
    vec3 l;
    float att;
    float nl;
)";
    for (int i = 0; i < 8; ++i) {
        const uint32_t kind = (key >> (1 + 2 * i)) & 3;
        if (kind == kOff) continue;
        const std::string L = "gl_LightSource[" + std::to_string(i) + "]";
        const std::string P = "gl_FrontLightProduct[" + std::to_string(i) + "]";
        s += "    {\n";
        if (kind == kDirectional) {
            s += "        l = normalize(" + L + ".position.xyz);\n        att = 1.0;\n";
        } else {
            s += "        vec3 d = " + L + ".position.xyz / " + L + ".position.w - eye.xyz;\n";
            s += "        float dist = length(d);\n        l = d / dist;\n";
            s += "        att = 1.0 / (" + L + ".constantAttenuation + " + L + ".linearAttenuation * dist + " + L +
                 ".quadraticAttenuation * dist * dist);\n";
            if (kind == kSpot) {
                s += "        float sd = dot(-l, normalize(" + L + ".spotDirection));\n";
                s += "        float se = " + L + ".spotExponent;\n";
                s += "        att *= sd < " + L + ".spotCosCutoff ? 0.0 : (se > 0.0 ? pow(max(sd, 0.0), se) : 1.0);\n";
            }
        }
        s += "        colour += att * " + P + ".ambient;\n";
        s += "        nl = dot(n, l);\n";
        s += "        if (nl > 0.0) {\n";
        s += "            colour += (att * nl) * " + P + ".diffuse;\n";
        s += "            float nh = max(dot(n, normalize(l + vec3(0.0, 0.0, 1.0))), 0.0);\n";
        s += "            float shine = gl_FrontMaterial.shininess;\n";
        s += "            colour += (att * (shine > 0.0 ? pow(nh, shine) : 1.0)) * " + P + ".specular;\n";
        s += "        }\n    }\n";
    }
    s += R"(    colour.a = gl_FrontMaterial.diffuse.a;
    gl_FrontColor = clamp(colour, 0.0, 1.0);
}
)";
    return s;
}

struct InstanceProgram {
    bool ok = false;
    gl::Program program;
    GLint rows[4] = {-1, -1, -1, -1};
};

struct InstancePrograms {
    std::unordered_map<uint32_t, InstanceProgram> byKey;
    gl::Buffer instances;  // the members' matrices, written at each batched draw
};

InstancePrograms& instancePrograms() {
    // Lives as long as the share root that holds its names: the process.
    static auto* p = new InstancePrograms();
    return *p;
}

// Parts a large batch is handed over in on a software rasteriser. Each
// hand-over lets the rasteriser's workers fill one part while this thread
// sets up and bins the next, and costs a round of waking every worker and
// waiting for the last. A few workers fill slower than this thread bins, so
// parts pay; many fill a small part in less time than its hand-over takes,
// above all on a busy machine. So a part carries work for every worker.
// Measured with llvmpipe on 15 processors under load, parts interleaved
// frame by frame: 1,000 cubes took 10-20 % less time in four parts than in
// one with 2 or 4 workers, but 8-15 % more with 8 or 15; 10,000 cubes took
// a third less in four parts with any number of workers.
constexpr size_t kTrianglesPerWorker = 1000, kMaxParts = 4;

bool g_instancingAllowed = true;
unsigned long long g_instancesDrawn = 0;

bool driverHasInstancing() {
    return gl::has(gl::Group::Shaders) && gl::has(gl::Group::Buffers) && gl::has(gl::Group::Instancing);
}

bool build(InstanceProgram& p, uint32_t key) {
    gl::Shader shader;
    shader.adopt(gl::CreateShader(GL_VERTEX_SHADER));
    if (!shader) return false;
    const std::string source = vertexSource(key);
    const char* src = source.c_str();
    gl::ShaderSource(shader.name(), 1, &src, nullptr);
    gl::CompileShader(shader.name());
    GLint status = 0;
    gl::GetShaderiv(shader.name(), GL_COMPILE_STATUS, &status);
    if (!status) return false;
    p.program.adopt(gl::CreateProgram());
    if (!p.program) return false;
    gl::AttachShader(p.program.name(), shader.name());
    gl::LinkProgram(p.program.name());
    gl::DetachShader(p.program.name(), shader.name());
    gl::GetProgramiv(p.program.name(), GL_LINK_STATUS, &status);
    if (!status) {
        p.program.reset();
        return false;
    }
    const char* rowNames[4] = {"tvRow0", "tvRow1", "tvRow2", "tvRow3"};
    for (int k = 0; k < 4; ++k) {
        p.rows[k] = gl::GetAttribLocation(p.program.name(), rowNames[k]);
        if (p.rows[k] < 0) {
            p.program.reset();
            return false;
        }
    }
    return true;
}

// The program for the current light state; null when instancing is off,
// unavailable, or its program did not build (then it is not tried again).
InstanceProgram* readyProgram() {
    if (!g_instancingAllowed || !driverHasInstancing()) return nullptr;
    InstancePrograms& all = instancePrograms();
    if (!all.instances && !all.instances.create()) return nullptr;
    const uint32_t key = currentKey();
    if (key == kNoProgram) return nullptr;
    auto [it, added] = all.byKey.try_emplace(key);
    if (added) it->second.ok = build(it->second, key);
    return it->second.ok ? &it->second : nullptr;
}

}  // namespace

bool TBatchShape::bind() const {
    if (!gl::has(gl::Group::Buffers)) return false;
    if (!uploaded_) {
        if (!vertices_.create() || !indices_.create()) return false;
        std::vector<PackedVertex> packed(geometry_.vertices.size());
        for (size_t i = 0; i < packed.size(); ++i) {
            const TAffineVector& v = geometry_.vertices[i];
            const TAffineVector n = i < geometry_.normals.size() ? geometry_.normals[i] : TAffineVector{0, 0, 1};
            const TTexPoint t = i < geometry_.texCoords.size() ? geometry_.texCoords[i] : TTexPoint{};
            packed[i] = {{v.x, v.y, v.z}, {n.x, n.y, n.z}, {t.s, t.t}};
        }
        gl::BindBuffer(GL_ARRAY_BUFFER, vertices_.name());
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.size() * sizeof(PackedVertex)),
                       packed.data(), GL_STATIC_DRAW);
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.name());
        if (geometry_.vertices.size() <= 65536) {
            std::vector<uint16_t> small(geometry_.indices.begin(), geometry_.indices.end());
            gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(small.size() * sizeof(uint16_t)),
                           small.data(), GL_STATIC_DRAW);
            indexType_ = GL_UNSIGNED_SHORT;
        } else {
            gl::BufferData(GL_ELEMENT_ARRAY_BUFFER,
                           static_cast<GLsizeiptr>(geometry_.indices.size() * sizeof(uint32_t)),
                           geometry_.indices.data(), GL_STATIC_DRAW);
            indexType_ = GL_UNSIGNED_INT;
        }
        uploaded_ = true;
    }
    gl::BindBuffer(GL_ARRAY_BUFFER, vertices_.name());
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.name());
    const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    glVertexPointer(3, GL_FLOAT, sizeof(PackedVertex), at(offsetof(PackedVertex, p)));
    glNormalPointer(GL_FLOAT, sizeof(PackedVertex), at(offsetof(PackedVertex, n)));
    glTexCoordPointer(2, GL_FLOAT, sizeof(PackedVertex), at(offsetof(PackedVertex, t)));
    return true;
}

std::shared_ptr<const TBatchShape> internShape(const TPrimitiveGeometry& g) {
    if (g.vertices.size() > kMaxBatchVertices || g.indices.empty()) return nullptr;
    auto& pool = shapePool();
    const uint64_t h = hashGeometry(g);
    auto [first, last] = pool.equal_range(h);
    for (auto it = first; it != last; ++it)
        if (auto shape = it->second.lock(); shape && sameGeometry(shape->geometry(), g)) return shape;
    // The last holder takes the shape out of the pool as it goes.
    std::shared_ptr<const TBatchShape> shape(new TBatchShape(g, h), [](const TBatchShape* s) {
        auto& owners = shapePool();
        auto [from, to] = owners.equal_range(s->hash());
        for (auto it = from; it != to; ++it)
            if (it->second.expired()) {
                owners.erase(it);
                break;
            }
        delete s;
    });
    pool.emplace(h, shape);
    return shape;
}

size_t liveShapeCount() { return shapePool().size(); }

bool sameRunState(const TGLMaterial& a, const TGLMaterial& b) {
    if (&a == &b) return true;
    const TGLFaceProperties& p = a.FrontProperties;
    const TGLFaceProperties& q = b.FrontProperties;
    auto same = [](const TColorVector& x, const TColorVector& y) {
        return x.x == y.x && x.y == y.y && x.z == y.z && x.w == y.w;
    };
    return same(p.Ambient, q.Ambient) && same(p.Diffuse, q.Diffuse) && same(p.Specular, q.Specular) &&
           same(p.Emission, q.Emission) && std::min<int>(p.Shininess, 128) == std::min<int>(q.Shininess, 128) &&
           a.BlendingMode == b.BlendingMode && a.MaterialOptions == b.MaterialOptions;
}

void TInstanceBatch::setInstancingAllowed(bool allowed) { g_instancingAllowed = allowed; }

bool TInstanceBatch::instancingAllowed() { return g_instancingAllowed; }

unsigned long long TInstanceBatch::instancesDrawn() { return g_instancesDrawn; }

void TInstanceBatch::add(TGLBaseSceneObject& obj, const TBatchShape* shape, const TGLMaterial& m,
                         const TMatrix& modelView) {
    if (objects_.empty()) {
        shape_ = shape;
        material_ = &m;
    }
    objects_.push_back(&obj);
    modelViews_.push_back(modelView);
}

void TInstanceBatch::clear() {
    objects_.clear();
    modelViews_.clear();
    shape_ = nullptr;
    material_ = nullptr;
}

bool TInstanceBatch::drawInstanced() {
    if (objects_.size() < kMinInstances || !shape_ || shape_->indexCount() == 0) return false;
    InstanceProgram* p = readyProgram();
    if (!p || !shape_->bind()) return false;
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    gl::UseProgram(p->program.name());
    gl::BindBuffer(GL_ARRAY_BUFFER, instancePrograms().instances.name());
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(modelViews_.size() * sizeof(TMatrix)),
                   modelViews_.data(), GL_STREAM_DRAW);
    for (int k = 0; k < 4; ++k) {
        const auto row = static_cast<GLuint>(p->rows[k]);
        gl::EnableVertexAttribArray(row);
        gl::VertexAttribDivisor(row, 1);
    }
    // A software rasteriser sets up and bins triangles on this thread and
    // fills them on its workers only once it is flushed; a large batch
    // handed over in parts lets the workers fill one part while the next is
    // being binned. A GPU gets the batch whole.
    const size_t count = objects_.size();
    size_t parts = 1;
    if (softwareRasteriser() && rasteriserWorkers() > 0) {
        const size_t triangles = count * static_cast<size_t>(shape_->indexCount() / 3);
        parts = std::clamp<size_t>(triangles / (kTrianglesPerWorker * rasteriserWorkers()), 1, kMaxParts);
    }
    const size_t perPart = (count + parts - 1) / parts;
    for (size_t first = 0; first < count; first += perPart) {
        const size_t n = std::min(perPart, count - first);
        for (int k = 0; k < 4; ++k) {
            const size_t offset = first * sizeof(TMatrix) + static_cast<size_t>(k) * 4 * sizeof(float);
            gl::VertexAttribPointer(static_cast<GLuint>(p->rows[k]), 4, GL_FLOAT, GL_FALSE, sizeof(TMatrix),
                                    reinterpret_cast<const void*>(offset));
        }
        gl::DrawElementsInstanced(GL_TRIANGLES, shape_->indexCount(), shape_->indexType(), nullptr,
                                  static_cast<GLsizei>(n));
        countDraw(GL_TRIANGLES, shape_->indexCount(), n);
        if (first + n < count) glFlush();
    }
    for (int k = 0; k < 4; ++k) {
        const auto row = static_cast<GLuint>(p->rows[k]);
        gl::VertexAttribDivisor(row, 0);
        gl::DisableVertexAttribArray(row);
    }
    gl::UseProgram(static_cast<GLuint>(previous));
    g_instancesDrawn += objects_.size();
    return true;
}

}  // namespace tv

/*
 * Holds the triangle mesh that the primitives fill, fixes its winding, measures it and draws it.
 * Vertices go in through addVertex, whose returned index is then used for triangles and quads.
 * Drawing reads either the mesh arrays in memory or a packed copy in buffer objects.
 * TGeometryBuffers makes that copy when it is marked stale and falls back to the arrays when
 * buffers are unavailable or the upload fails.
 */
#include "platform/scene/primitives/primitive_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/os/gl_context.h"
#include "platform/render/gl.h"
#include "platform/render/render_stats.h"

namespace tv {

// The limits are tested on the wide type before narrowing, so a huge request becomes
// kMaxTessellation and does not wrap round in the cast.
int clampCount(long long n, int minimum) {
    if (n < minimum) return minimum;
    if (n > kMaxTessellation) return kMaxTessellation;
    return static_cast<int>(n);
}

void TPrimitiveGeometry::clear() {
    vertices.clear();
    normals.clear();
    texCoords.clear();
    indices.clear();
}

// Grows the three arrays together, so one index addresses the position, normal and texture point
// of a vertex. The first call on an empty mesh returns 0.
uint32_t TPrimitiveGeometry::addVertex(const TAffineVector& p, const TAffineVector& n, float s, float t) {
    vertices.push_back(p);
    normals.push_back(n);
    texCoords.push_back({s, t});
    return static_cast<uint32_t>(vertices.size() - 1);
}

void TPrimitiveGeometry::addTriangle(uint32_t a, uint32_t b, uint32_t c) {
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
}

// The corners must follow the outline, as the quad is split along the diagonal from a to c. Both
// halves then wind the same way.
void TPrimitiveGeometry::addQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    addTriangle(a, b, c);
    addTriangle(a, c, d);
}

bool faceAgainstNormals(const TAffineVector& a, const TAffineVector& b, const TAffineVector& c,
                        const TAffineVector& n) {
    // In double precision: edges of solids near the float limit would
    // overflow a single-precision cross product.
    double ux = static_cast<double>(b.x) - a.x, uy = static_cast<double>(b.y) - a.y, uz = static_cast<double>(b.z) - a.z;
    double vx = static_cast<double>(c.x) - a.x, vy = static_cast<double>(c.y) - a.y, vz = static_cast<double>(c.z) - a.z;
    double fx = uy * vz - uz * vy, fy = uz * vx - ux * vz, fz = ux * vy - uy * vx;
    // Only the sign matters, so neither vector is normalised. Corners (0,0,0), (1,0,0), (0,1,0)
    // face +Z, and a normal of (0,0,-1) gives -1 and true. A triangle without area gives 0 and is
    // left as it is.
    return fx * n.x + fy * n.y + fz * n.z < 0;
}

// Makes each triangle's winding agree with the sum of its three vertex normals. Swapping the last
// two indices reverses the winding without touching the vertices.
void TPrimitiveGeometry::orientToNormals() {
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        if (faceAgainstNormals(vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]],
                               normals[indices[i]] + normals[indices[i + 1]] + normals[indices[i + 2]]))
            std::swap(indices[i + 1], indices[i + 2]);
    }
}

// Normals and winding are reversed together, so they still agree afterwards. A second call
// restores the mesh.
void TPrimitiveGeometry::invert() {
    for (TAffineVector& n : normals) n = -n;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) std::swap(indices[i + 1], indices[i + 2]);
}

TAffineVector TPrimitiveGeometry::minExtent() const {
    if (vertices.empty()) return {};
    // Starting from a real vertex avoids including the origin by accident: a mesh lying wholly at
    // x above 2 keeps its minimum above 2.
    TAffineVector m = vertices[0];
    for (const TAffineVector& v : vertices)
        for (int k = 0; k < 3; ++k) m[k] = std::min(m[k], v[k]);
    return m;
}

TAffineVector TPrimitiveGeometry::maxExtent() const {
    if (vertices.empty()) return {};
    TAffineVector m = vertices[0];
    for (const TAffineVector& v : vertices)
        for (int k = 0; k < 3; ++k) m[k] = std::max(m[k], v[k]);
    return m;
}

TAffineVector safeNormal(double x, double y, double z, const TAffineVector& fallback) {
    // Scale by the largest component first so that squaring cannot overflow.
    double m = std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
    // A zero or infinite largest component gives no usable direction, so the fallback is returned
    // exactly as passed, without normalising.
    if (!(m > 0) || !std::isfinite(m)) return fallback;
    x /= m;
    y /= m;
    z /= m;
    // The largest component is now 1 in size, so the length lies between 1 and the square root of
    // 3 and cannot be zero. For (3, 0, 4) the scaled vector is (0.75, 0, 1), its length 1.25 and
    // the result (0.6, 0, 0.8).
    double l = std::sqrt(x * x + y * y + z * z);
    return {static_cast<float>(x / l), static_cast<float>(y / l), static_cast<float>(z / l)};
}

void drawGeometry(const TPrimitiveGeometry& g) {
    if (g.indices.empty()) return;
    // Saves the array switches and pointers, so the caller gets its own back at the matching pop.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, g.vertices.data());
    glNormalPointer(GL_FLOAT, 0, g.normals.data());
    glTexCoordPointer(2, GL_FLOAT, 0, g.texCoords.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(g.indices.size()), GL_UNSIGNED_INT, g.indices.data());
    countDraw(GL_TRIANGLES, g.indices.size());
    glPopClientAttrib();
}

namespace {

// One vertex as the buffer holds it: interleaved, so a vertex is one fetch.
struct PackedVertex {
    // Eight floats, 32 bytes: the normal starts at byte 12 and the texture point at 24.
    float p[3], n[3], t[2];
};

}  // namespace

TGeometryBuffers::~TGeometryBuffers() { release(); }

// Marking the copy stale makes the next draw upload again instead of using the dropped buffers.
void TGeometryBuffers::release() {
    vertexBuffer_.reset();
    indexBuffer_.reset();
    indexCount_ = 0;
    stale_ = true;
}

// Copies the mesh into the two buffers and returns whether that worked. The buffer bindings found
// on entry are put back before a successful return.
bool TGeometryBuffers::upload(const TPrimitiveGeometry& g) {
    // If either buffer cannot be made, both are dropped. The copy stays stale, so draw uses the
    // arrays this time and tries the upload again on its next call.
    if (!vertexBuffer_.create() || !indexBuffer_.create()) {
        release();
        return false;
    }
    std::vector<PackedVertex> packed(g.vertices.size());
    for (size_t i = 0; i < packed.size(); ++i) {
        const TAffineVector& v = g.vertices[i];
        // A mesh with fewer normals than positions gets +Z for the rest, and missing texture
        // points get the default, so the packing never reads past an array.
        const TAffineVector n = i < g.normals.size() ? g.normals[i] : TAffineVector{0, 0, 1};
        const TTexPoint t = i < g.texCoords.size() ? g.texCoords[i] : TTexPoint{};
        packed[i] = {{v.x, v.y, v.z}, {n.x, n.y, n.z}, {t.s, t.t}};
    }
    GLint oldArray = 0, oldIndex = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &oldArray);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &oldIndex);
    gl::BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_.name());
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.size() * sizeof(PackedVertex)), packed.data(),
                   GL_STATIC_DRAW);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_.name());
    // Small meshes (nearly all) take half the index memory.
    if (g.vertices.size() <= 65536) {
        // With 65536 vertices the highest index is 65535, the largest value 16 bits can hold, so
        // no index is cut off.
        std::vector<uint16_t> small(g.indices.begin(), g.indices.end());
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(small.size() * sizeof(uint16_t)),
                       small.data(), GL_STATIC_DRAW);
        // Remembered for draw, which must read the indices at the width they were stored in.
        indexType_ = GL_UNSIGNED_SHORT;
    } else {
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.indices.size() * sizeof(uint32_t)),
                       g.indices.data(), GL_STATIC_DRAW);
        indexType_ = GL_UNSIGNED_INT;
    }
    gl::BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(oldArray));
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(oldIndex));
    indexCount_ = static_cast<int>(g.indices.size());
    // Cleared only once both buffers are filled.
    stale_ = false;
    return true;
}

// Pass arraysReady when the three client arrays are already enabled. In that case nothing is saved
// or restored here, and the pointers and buffer bindings set below remain after the call.
void TGeometryBuffers::draw(const TPrimitiveGeometry& g, bool arraysReady) {
    if (g.indices.empty()) return;
    // The mesh is not compared with the buffered copy. While stale_ is false the earlier upload is
    // drawn, so a changed mesh shows only after the copy has been marked stale.
    const bool buffered = gl::has(gl::Group::Buffers) && (!stale_ || upload(g));
    if (!arraysReady) {
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (buffered) {
        gl::BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_.name());
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_.name());
        // With a buffer bound, the pointer arguments are read as byte offsets into it, hence the
        // cast from a number.
        const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
        glVertexPointer(3, GL_FLOAT, sizeof(PackedVertex), at(offsetof(PackedVertex, p)));
        glNormalPointer(GL_FLOAT, sizeof(PackedVertex), at(offsetof(PackedVertex, n)));
        glTexCoordPointer(2, GL_FLOAT, sizeof(PackedVertex), at(offsetof(PackedVertex, t)));
        // The null pointer is offset 0 in the bound index buffer.
        glDrawElements(GL_TRIANGLES, indexCount_, indexType_, nullptr);
        countDraw(GL_TRIANGLES, static_cast<uint64_t>(indexCount_));
    } else {
        // A buffer left bound would make the memory addresses below be taken as offsets, so both
        // are unbound first.
        if (gl::has(gl::Group::Buffers)) {
            gl::BindBuffer(GL_ARRAY_BUFFER, 0);
            gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
        glVertexPointer(3, GL_FLOAT, 0, g.vertices.data());
        glNormalPointer(GL_FLOAT, 0, g.normals.data());
        glTexCoordPointer(2, GL_FLOAT, 0, g.texCoords.data());
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(g.indices.size()), GL_UNSIGNED_INT, g.indices.data());
        countDraw(GL_TRIANGLES, g.indices.size());
    }
    // The bindings belong to the saved client state and come back with it.
    if (!arraysReady) glPopClientAttrib();
}

}  // namespace tv

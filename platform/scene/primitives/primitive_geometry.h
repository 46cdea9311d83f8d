#pragma once
// The CPU side of every primitive: positions, normals, texture coordinates
// and a triangle index list, built once from the primitive's properties; and
// the GL buffers it is drawn from.
#include <cstdint>
#include <vector>

#include "platform/core/vector_math.h"
#include "platform/render/gl_object.h"

namespace tv {

// Tessellation counts are kept within [minimum, kMaxTessellation]: a host
// that passes 1e9 slices gets a dense but bounded mesh, never a giant
// allocation (1024 x 1024 cells is about 1M vertices).
constexpr int kMaxTessellation = 1024;
int clampCount(long long n, int minimum);

enum class TNormalDirection { ndInside, ndOutside };

struct TTexPoint {
    float s = 0, t = 0;
};

struct TPrimitiveGeometry {
    std::vector<TAffineVector> vertices;
    std::vector<TAffineVector> normals;
    std::vector<TTexPoint> texCoords;
    std::vector<uint32_t> indices;  // triangles

    void clear();
    size_t vertexCount() const { return vertices.size(); }
    size_t triangleCount() const { return indices.size() / 3; }

    uint32_t addVertex(const TAffineVector& p, const TAffineVector& n, float s, float t);
    void addTriangle(uint32_t a, uint32_t b, uint32_t c);
    // A quad a-b-c-d as two triangles.
    void addQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);

    // A (nu + 1) x (nv + 1) lattice of vertices from `at(u, v)` (u, v in
    // [0, 1]) joined into nu x nv quads.
    template <class F>
    void addGrid(int nu, int nv, F&& at) {
        uint32_t base = static_cast<uint32_t>(vertices.size());
        for (int j = 0; j <= nv; ++j)
            for (int i = 0; i <= nu; ++i) {
                float u = static_cast<float>(i) / static_cast<float>(nu);
                float v = static_cast<float>(j) / static_cast<float>(nv);
                at(u, v, *this);
            }
        uint32_t row = static_cast<uint32_t>(nu + 1);
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i) {
                uint32_t a = base + static_cast<uint32_t>(j) * row + static_cast<uint32_t>(i);
                addQuad(a, a + 1, a + row + 1, a + row);
            }
    }

    // Turns every triangle so that its front face (counter-clockwise) looks
    // the way its vertex normals point, which lets builders emit faces in
    // whatever order is natural and still cull correctly.
    void orientToNormals();
    // Points every normal the other way and turns every triangle with it.
    void invert();

    // Smallest and largest vertex coordinates (zeros when empty).
    TAffineVector minExtent() const;
    TAffineVector maxExtent() const;
};

// The unit vector of (x, y, z) computed in double precision, or `fallback`
// when the vector has no length or does not fit: huge primitive sizes must
// not turn normals into NaN.
TAffineVector safeNormal(double x, double y, double z, const TAffineVector& fallback);

// True when the triangle a-b-c, counter-clockwise, faces away from `n`.
bool faceAgainstNormals(const TAffineVector& a, const TAffineVector& b, const TAffineVector& c,
                        const TAffineVector& n);

// Draws the triangles from client arrays with the current GL state; a
// context must be current.
void drawGeometry(const TPrimitiveGeometry& g);

// One geometry's copy in GL buffer objects, uploaded at the first draw after
// each change and drawn from there, so a frame sends no vertex data. All the
// engine's contexts share buffer names, so whichever context is current
// uploads, draws and frees them. Without buffer objects it draws from client
// arrays instead.
class TGeometryBuffers {
public:
    TGeometryBuffers() = default;
    ~TGeometryBuffers();
    TGeometryBuffers(const TGeometryBuffers&) = delete;
    TGeometryBuffers& operator=(const TGeometryBuffers&) = delete;

    // The geometry changed: upload it again at the next draw.
    void invalidate() { stale_ = true; }
    // Draws `g`, the geometry these buffers hold (or are to hold). With
    // `arraysReady` the caller has saved the client state and enabled the
    // vertex, normal and texture-coordinate arrays, and restores them itself.
    void draw(const TPrimitiveGeometry& g, bool arraysReady = false);

private:
    bool upload(const TPrimitiveGeometry& g);
    void release();

    gl::Buffer vertexBuffer_, indexBuffer_;
    unsigned indexType_ = 0;  // GL_UNSIGNED_SHORT or GL_UNSIGNED_INT
    int indexCount_ = 0;
    bool stale_ = true;
};

}  // namespace tv

/*
 * Derives both solids from one icosahedron table that is computed on first use and shared by later
 * builds. The icosahedron emits one triangle per face of the table, while the dodecahedron turns
 * each vertex into a pentagon whose corners come from the surrounding faces. Both give every face
 * its own vertices and a single normal, so edges stay sharp.
 */
#include "platform/scene/primitives/polyhedra.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tv {

namespace {

struct Icosahedron {
    std::array<TAffineVector, 12> vertices;
    std::vector<std::array<int, 3>> faces;  // 20
};

// The twelve vertices (0, +-1, +-phi) and their cyclic permutations; faces
// are the triples whose three edges all have the shortest length, 2. Deriving
// them keeps a hand-typed table from hiding a wrong face.
const Icosahedron& icosahedron() {
    // A function-local static is initialised once, even with several threads calling, and is
    // read-only afterwards.
    static const Icosahedron ico = [] {
        Icosahedron r;
        const float phi = (1 + std::sqrt(5.0f)) / 2;
        int k = 0;
        for (float a : {-1.0f, 1.0f})
            for (float b : {-phi, phi}) {
                // The loops make four passes of three vertices each, filling the 12 slots exactly.
                r.vertices[k++] = {0, a, b};
                r.vertices[k++] = {a, b, 0};
                r.vertices[k++] = {b, 0, a};
            }
        // The next larger distance between vertices is 2 * phi, about 3.236, so the tolerance only
        // has to absorb rounding.
        auto edge = [&](int i, int j) { return std::fabs(length(r.vertices[i] - r.vertices[j]) - 2) < 1e-3f; };
        // Ascending i, j, l finds each face once. The stored order is therefore by index and is
        // not a winding order.
        for (int i = 0; i < 12; ++i)
            for (int j = i + 1; j < 12; ++j)
                for (int l = j + 1; l < 12; ++l)
                    if (edge(i, j) && edge(j, l) && edge(i, l)) r.faces.push_back({i, j, l});
        // Must follow the face search, which expects edges of length 2; on the unit sphere they
        // shrink to about 1.051.
        for (TAffineVector& v : r.vertices) v = normalized(v);
        return r;
    }();
    return ico;
}

// The average lies inside the sphere, so callers normalise it. Because the solid is centred on the
// origin, its direction is also the outward normal of the face.
TAffineVector faceCentre(const Icosahedron& ico, const std::array<int, 3>& f) {
    return (ico.vertices[f[0]] + ico.vertices[f[1]] + ico.vertices[f[2]]) * (1.0f / 3);
}

}  // namespace

void TGLIcosahedron::buildGeometry(TPrimitiveGeometry& g) const {
    const Icosahedron& ico = icosahedron();
    for (const auto& f : ico.faces) {
        TAffineVector n = normalized(faceCentre(ico, f));
        uint32_t a = g.addVertex(ico.vertices[f[0]], n, 0, 0);
        uint32_t b = g.addVertex(ico.vertices[f[1]], n, 1, 0);
        uint32_t c = g.addVertex(ico.vertices[f[2]], n, 0.5f, 1);
        g.addTriangle(a, b, c);
    }
}

// The dual: one pentagon per icosahedron vertex, its corners the directions
// of the five faces around that vertex, in order around it.
void TGLDodecahedron::buildGeometry(TPrimitiveGeometry& g) const {
    const Icosahedron& ico = icosahedron();
    for (int v = 0; v < 12; ++v) {
        TAffineVector axis = ico.vertices[v];
        // The helper axis must not be nearly parallel to the vertex direction, or the cross
        // product below would be close to zero.
        TAffineVector ref = std::fabs(axis.x) < 0.9f ? TAffineVector{1, 0, 0} : TAffineVector{0, 1, 0};
        // e1 and e2 span the plane across the axis. The second needs no normalising, as it is the
        // product of two perpendicular unit vectors.
        TAffineVector e1 = normalized(cross(axis, ref)), e2 = cross(axis, e1);
        std::vector<std::pair<float, TAffineVector>> ring;
        for (const auto& f : ico.faces)
            if (f[0] == v || f[1] == v || f[2] == v) {
                TAffineVector c = normalized(faceCentre(ico, f));
                ring.push_back({std::atan2(dot(c, e2), dot(c, e1)), c});
            }
        // Faces arrive in search order, so the corners are sorted by angle; otherwise the fan
        // below would cross itself.
        std::sort(ring.begin(), ring.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Taken before the corners are added, so it is the index of the first of them.
        uint32_t first = static_cast<uint32_t>(g.vertexCount());
        for (const auto& [angle, c] : ring)
            g.addVertex(c, axis, 0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::sin(angle));
        // A fan from the first corner: five corners give the triangles 0-1-2, 0-2-3 and 0-3-4.
        for (uint32_t i = 1; i + 1 < ring.size(); ++i) g.addTriangle(first, first + i, first + i + 1);
    }
}

// The class declares no settings of its own, so there are none to copy here.
TGLBaseSceneObject* TGLDodecahedron::NewCopy(TComponent* owner) const { return new TGLDodecahedron(owner); }

TGLBaseSceneObject* TGLIcosahedron::NewCopy(TComponent* owner) const { return new TGLIcosahedron(owner); }

}  // namespace tv

#include "platform/meshes/readers/reader_support.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/meshes/readers/text_tokenizer.h"

namespace tv::readers {

TAffineVector polygonNormal(const std::vector<TAffineVector>& pts, const uint32_t* poly, size_t count) {
    TAffineVector n;
    if (count == 0) return n;
    const TAffineVector* prev = &pts[poly[count - 1]];
    for (size_t i = 0; i < count; ++i) {
        const TAffineVector* cur = &pts[poly[i]];
        n = n + cross(*prev, *cur);
        prev = cur;
    }
    return n;
}

TAffineVector polygonNormal(const std::vector<TAffineVector>& pts, const std::vector<uint32_t>& poly) {
    return polygonNormal(pts, poly.data(), poly.size());
}

namespace {

using Point2 = std::array<float, 2>;

// The polygon seen down the axis its normal points along most, turned so
// that its front side's counter-clockwise turns measure positive.
struct PlaneView {
    const std::vector<TAffineVector>& pts;
    const uint32_t* poly;
    int u = 0, v = 0;
    float sign = 1;

    PlaneView(const std::vector<TAffineVector>& p, const uint32_t* c, const TAffineVector& normal)
        : pts(p), poly(c) {
        const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
        const int drop = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
        u = (drop + 1) % 3;
        v = (drop + 2) % 3;
        sign = normal[drop] < 0 ? -1.0f : 1.0f;
    }
    Point2 at(size_t i) const { return {pts[poly[i]][u], pts[poly[i]][v]}; }
    float area2(const Point2& a, const Point2& b, const Point2& c) const {
        return sign * ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]));
    }
};

// Four floats, or four lanes of a comparison: the width every x86-64
// processor has. GCC's generic vectors compile to those instructions, or to
// scalar code where there are none, doing lane by lane what the scalar
// expression does.
constexpr size_t kBlock = 4;
typedef float Floats4 __attribute__((vector_size(4 * kBlock)));
typedef int32_t Lanes4 __attribute__((vector_size(4 * kBlock)));

// The ring position (below k) of the first corner that blocks the ear
// (a, b, c): one in the closed triangle that is not at one of its
// corners' places; k when none does. A corner repeated by a bridge edge (a
// hole joined to the outline) sits on the candidate and does not block it,
// and the ear's own corners are at its corners' places. The places past k
// are NaN and never block. The sums are area2's, term for term.
size_t firstBlocker(const PlaneView& view, const float* xs, const float* ys, size_t k, const Point2& a,
                    const Point2& b, const Point2& c) {
    const float s = view.sign;
    const float abx = b[0] - a[0], aby = b[1] - a[1], bcx = c[0] - b[0], bcy = c[1] - b[1];
    const float cax = a[0] - c[0], cay = a[1] - c[1];
    for (size_t j0 = 0; j0 < k; j0 += kBlock) {
        Floats4 px, py;
        std::memcpy(&px, xs + j0, sizeof px);
        std::memcpy(&py, ys + j0, sizeof py);
        const Lanes4 inside = (s * (abx * (py - a[1]) - aby * (px - a[0])) >= 0) &
                              (s * (bcx * (py - b[1]) - bcy * (px - b[0])) >= 0) &
                              (s * (cax * (py - c[1]) - cay * (px - c[0])) >= 0);
        const Lanes4 apart = ((px != a[0]) | (py != a[1])) & ((px != b[0]) | (py != b[1])) &
                             ((px != c[0]) | (py != c[1]));
        const Lanes4 blocks = inside & apart;
        uint64_t any[2];
        std::memcpy(any, &blocks, sizeof any);
        if ((any[0] | any[1]) == 0) continue;
        for (size_t l = 0; l < kBlock; ++l)
            if (blocks[l]) return j0 + l;
    }
    return k;
}

}  // namespace

std::vector<size_t> triangulate(const std::vector<TAffineVector>& pts, const std::vector<uint32_t>& poly,
                                const TAffineVector& normal, uint64_t& budget) {
    std::vector<size_t> tris, ring;
    triangulate(pts, poly.data(), poly.size(), normal, budget, tris, ring);
    return tris;
}

void triangulate(const std::vector<TAffineVector>& pts, const uint32_t* poly, size_t n, const TAffineVector& normal,
                 uint64_t& budget, std::vector<size_t>& tris, std::vector<size_t>& ring) {
    tris.clear();
    if (n < 3) return;
    if (n == 3) {
        tris.push_back(0);
        tris.push_back(1);
        tris.push_back(2);
        return;
    }
    const PlaneView view(pts, poly, normal);
    if (n == 4 && budget > 0) {
        // The loop below, for its commonest case: a quad whose first corner
        // tried (0, between 3 and 1) is an ear. It costs the budget the
        // same five steps and gives the same triangles; any other quad
        // takes the loop.
        const Point2 a = view.at(3), b = view.at(0), c = view.at(1), p = view.at(2);
        bool ear = view.area2(a, b, c) > 0;
        if (ear && !(p == a || p == b || p == c))
            ear = !(view.area2(a, b, p) >= 0 && view.area2(b, c, p) >= 0 && view.area2(c, a, p) >= 0);
        if (ear) {
            budget = budget > 5 ? budget - 5 : 0;
            static constexpr size_t kQuad[6] = {3, 0, 1, 1, 2, 3};
            tris.assign(kQuad, kQuad + 6);
            return;
        }
    }
    // The corners left, the first k of `ring` in ring order, and their
    // places in the plane in `xs` and `ys` in the same order, so that the
    // containment test runs over plain floats a block at a time. Past the
    // k-th the places are NaN, which lies in no triangle.
    const size_t padded = (n + kBlock - 1) / kBlock * kBlock;
    float smallPlaces[2 * 32];
    std::vector<float> largePlaces;
    float* xs = smallPlaces;
    if (padded > 32) {
        largePlaces.resize(2 * padded);
        xs = largePlaces.data();
    }
    float* ys = xs + padded;
    ring.resize(n);
    size_t* rg = ring.data();
    for (size_t i = 0; i < n; ++i) {
        const Point2 p = view.at(i);
        rg[i] = i, xs[i] = p[0], ys[i] = p[1];
    }
    for (size_t i = n; i < padded; ++i) xs[i] = ys[i] = std::numeric_limits<float>::quiet_NaN();
    size_t k = n;
    size_t misses = 0, i = 0;
    while (k > 3 && misses < k && budget > 0) {
        // Corners that are no ear cost a step too: an outline of mostly
        // reflex corners would otherwise be walked round for free.
        --budget;
        const size_t pa = i == 0 ? k - 1 : i - 1, pc = i + 1 == k ? 0 : i + 1;
        const Point2 a{xs[pa], ys[pa]}, b{xs[i], ys[i]}, c{xs[pc], ys[pc]};
        bool ear = view.area2(a, b, c) > 0;
        if (ear) {
            // Every corner tested costs a step, up to and with the first
            // that blocks the ear.
            const size_t blocker = firstBlocker(view, xs, ys, k, a, b, c);
            const uint64_t tested = blocker < k ? blocker + 1 : k;
            budget = budget > tested ? budget - tested : 0;
            ear = blocker >= k;
        }
        if (ear) {
            tris.push_back(rg[pa]);
            tris.push_back(rg[i]);
            tris.push_back(rg[pc]);
            std::memmove(rg + i, rg + i + 1, (k - i - 1) * sizeof(size_t));
            std::memmove(xs + i, xs + i + 1, (k - i - 1) * sizeof(float));
            std::memmove(ys + i, ys + i + 1, (k - i - 1) * sizeof(float));
            --k;
            xs[k] = ys[k] = std::numeric_limits<float>::quiet_NaN();
            misses = 0;
            if (i >= k) i = 0;
        } else {
            ++misses;
            i = i + 1 == k ? 0 : i + 1;
        }
    }
    for (size_t j = 1; j + 1 < k; ++j) {
        tris.push_back(rg[0]);
        tris.push_back(rg[j]);
        tris.push_back(rg[j + 1]);
    }
}

bool isConvexPolygon(const std::vector<TAffineVector>& pts, const std::vector<uint32_t>& poly,
                     const TAffineVector& normal) {
    const size_t n = poly.size();
    if (n < 3) return false;
    const PlaneView view(pts, poly.data(), normal);
    // Every turn to the left is not enough: a star turns left at every
    // corner too, but goes round more than once. Going round once, the
    // edges' direction along u changes sign exactly twice.
    int flips = 0, firstSign = 0, lastSign = 0;
    Point2 prev = view.at(n - 2), cur = view.at(n - 1);
    for (size_t i = 0; i < n; ++i) {
        const Point2 next = view.at(i);
        if (!(view.area2(prev, cur, next) > 0)) return false;
        const float du = next[0] - cur[0];
        if (du != 0) {
            const int sign = du > 0 ? 1 : -1;
            if (!lastSign) firstSign = sign;
            else if (sign != lastSign) ++flips;
            lastSign = sign;
        }
        prev = cur;
        cur = next;
    }
    if (lastSign != firstSign) ++flips;  // the turn from the last edge back to the first
    return flips <= 2;
}

bool joinContinuedLines(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    using tokenizer_detail::classOf;
    using tokenizer_detail::kBlank;
    using tokenizer_detail::kLineEnd;
    const char* d = reinterpret_cast<const char*>(in.data());
    const size_t n = in.size();
    // Most files have no backslash at all: find that out at memchr speed.
    bool any = false;
    for (const void* hit = n ? std::memchr(d, '\\', n) : nullptr; hit && !any;) {
        size_t p = static_cast<size_t>(static_cast<const char*>(hit) - d) + 1;
        while (p < n && classOf(d[p]) == kBlank) ++p;
        any = p == n || classOf(d[p]) == kLineEnd;
        hit = p < n ? std::memchr(d + p, '\\', n - p) : nullptr;
    }
    if (!any) return false;

    std::vector<uint8_t> joined;
    joined.reserve(n);
    auto append = [&](size_t from, size_t to) { joined.insert(joined.end(), in.begin() + long(from), in.begin() + long(to)); };
    size_t moved = 0;  // line ends taken out of the logical line being joined
    bool continuing = false, comment = false;
    for (size_t i = 0; i < n;) {
        size_t end = i;
        while (end < n && classOf(d[end]) != kLineEnd) ++end;
        size_t next = end;
        if (next < n) next += (d[next] == '\r' && next + 1 < n && d[next + 1] == '\n') ? 2 : 1;
        if (!continuing) {
            size_t first = i;
            if (i == 0 && n >= 3 && std::memcmp(d, "\xEF\xBB\xBF", 3) == 0) first = 3;  // byte-order mark
            while (first < end && classOf(d[first]) == kBlank) ++first;
            comment = first < end && d[first] == '#';
        }
        size_t last = end;
        while (last > i && classOf(d[last - 1]) == kBlank) --last;
        if (!comment && last > i && d[last - 1] == '\\') {
            append(i, last - 1);
            joined.push_back(' ');
            ++moved;
            continuing = true;
        } else {
            append(i, next);
            // A lone CR followed by LF would read as one line end.
            const char pad = next - end == 1 && d[end] == '\r' ? '\r' : '\n';
            joined.insert(joined.end(), moved, static_cast<uint8_t>(pad));
            moved = 0;
            continuing = false;
        }
        i = next;
    }
    out = std::move(joined);
    return true;
}

std::string besideModel(const std::string& modelFile, const std::string& name) {
    bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'));
    size_t slash = modelFile.find_last_of("/\\");
    if (absolute || slash == std::string::npos) return name;
    return modelFile.substr(0, slash + 1) + name;
}

TFaceGroup& triangleGroupFor(TMeshObject& mesh, const std::string& material) {
    for (TFaceGroup& fg : mesh.FaceGroups)
        if (fg.Mode == TFaceGroupMeshMode::fgmmTriangles && fg.MaterialName == material) return fg;
    TFaceGroup& fg = mesh.FaceGroups.emplace_back();
    fg.MaterialName = material;
    return fg;
}

namespace {
void addTriangle(std::vector<TAffineVector>& n, const std::vector<TAffineVector>& v, uint32_t a, uint32_t b,
                 uint32_t c) {
    if (a >= v.size() || b >= v.size() || c >= v.size()) return;
    TAffineVector f = cross(v[b] - v[a], v[c] - v[a]);
    n[a] = n[a] + f;
    n[b] = n[b] + f;
    n[c] = n[c] + f;
}
}  // namespace

void computeNormals(TMeshObject& mesh) {
    const std::vector<TAffineVector>& v = mesh.Vertices;
    std::vector<TAffineVector> n(v.size(), TAffineVector{0, 0, 0});
    auto each = [&](const std::vector<uint32_t>& idx, TFaceGroupMeshMode mode) {
        switch (mode) {
            case TFaceGroupMeshMode::fgmmTriangles:
            case TFaceGroupMeshMode::fgmmFlatTriangles:
                for (size_t i = 0; i + 2 < idx.size(); i += 3) addTriangle(n, v, idx[i], idx[i + 1], idx[i + 2]);
                break;
            case TFaceGroupMeshMode::fgmmTriangleStrip:
                for (size_t i = 0; i + 2 < idx.size(); ++i) {
                    if (i % 2 == 0) addTriangle(n, v, idx[i], idx[i + 1], idx[i + 2]);
                    else addTriangle(n, v, idx[i + 1], idx[i], idx[i + 2]);
                }
                break;
            case TFaceGroupMeshMode::fgmmTriangleFan:
                for (size_t i = 1; i + 1 < idx.size(); ++i) addTriangle(n, v, idx[0], idx[i], idx[i + 1]);
                break;
            case TFaceGroupMeshMode::fgmmQuads:
                for (size_t i = 0; i + 3 < idx.size(); i += 4) {
                    addTriangle(n, v, idx[i], idx[i + 1], idx[i + 2]);
                    addTriangle(n, v, idx[i], idx[i + 2], idx[i + 3]);
                }
                break;
        }
    };
    switch (mesh.Mode) {
        case TMeshObjectMode::momTriangles:
            for (uint32_t i = 0; i + 2 < v.size(); i += 3) addTriangle(n, v, i, i + 1, i + 2);
            break;
        case TMeshObjectMode::momTriangleStrip: {
            std::vector<uint32_t> idx(v.size());
            for (uint32_t i = 0; i < idx.size(); ++i) idx[i] = i;
            each(idx, TFaceGroupMeshMode::fgmmTriangleStrip);
            break;
        }
        case TMeshObjectMode::momFaceGroups:
            for (const TFaceGroup& fg : mesh.FaceGroups) each(fg.VertexIndices, fg.Mode);
            break;
    }
    for (TAffineVector& x : n) x = normalized(x);
    mesh.Normals = std::move(n);
}

}  // namespace tv::readers

#include "platform/meshes/readers/reader_support.h"

#include <array>
#include <cmath>
#include <cstring>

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
            tris.insert(tris.end(), {3, 0, 1, 1, 2, 3});
            return;
        }
    }
    // The corners seen in the plane, worked out once: every ear test walks
    // them all.
    Point2 small[16];
    std::vector<Point2> large;
    Point2* flat = small;
    if (n > 16) {
        large.resize(n);
        flat = large.data();
    }
    for (size_t i = 0; i < n; ++i) flat[i] = view.at(i);
    // The corners left, the first k of `ring`; the one tried next is i,
    // always below k.
    ring.resize(n);
    size_t* rg = ring.data();
    size_t k = n;
    for (size_t i = 0; i < n; ++i) rg[i] = i;
    size_t misses = 0, i = 0;
    while (k > 3 && misses < k && budget > 0) {
        // Corners that are no ear cost a step too: an outline of mostly
        // reflex corners would otherwise be walked round for free.
        --budget;
        const size_t ia = rg[i == 0 ? k - 1 : i - 1], ib = rg[i], ic = rg[i + 1 == k ? 0 : i + 1];
        const Point2 a = flat[ia], b = flat[ib], c = flat[ic];
        bool ear = view.area2(a, b, c) > 0;
        for (size_t j = 0; ear && j < k; ++j) {
            if (budget > 0) --budget;
            const size_t q = rg[j];
            if (q == ia || q == ib || q == ic) continue;
            const Point2 p = flat[q];
            // A corner repeated by a bridge edge (a hole joined to the
            // outline) sits on the candidate and does not block it.
            if (p == a || p == b || p == c) continue;
            ear = !(view.area2(a, b, p) >= 0 && view.area2(b, c, p) >= 0 && view.area2(c, a, p) >= 0);
        }
        if (ear) {
            tris.push_back(ia);
            tris.push_back(ib);
            tris.push_back(ic);
            std::memmove(rg + i, rg + i + 1, (k - i - 1) * sizeof(size_t));
            --k;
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

// ".nurbs" files: NURBS surface patches in a small text format of our own,
// tessellated into triangle grids on load. The full description is in
// docs/formats/nurbs.md; in short:
//
//   nurbs 1                  format name and version
//   surface [name]           starts a patch
//     order ku kv            degree + 1 in u and v, 2..16
//     size nu nv             control points in u and v (nu >= ku, nv >= kv)
//     knots_u ...            optional, nu + ku non-decreasing values
//     knots_v ...            optional, nv + kv values (missing: clamped uniform)
//     resolution su sv       optional grid segments, 1..1024 (default 16 16)
//     material name          optional
//     points                 nu * nv lines "x y z [w]", u fastest, w > 0
//   end
//
// Lines starting with '#' are comments.
#include <algorithm>

#include "platform/meshes/readers/reader_support.h"
#include "platform/meshes/readers/text_tokenizer.h"
#include "platform/meshes/vector_file.h"

namespace tv {

namespace {

constexpr int kMaxOrder = 16;
constexpr int kMaxResolution = 1024;
constexpr int kDefaultResolution = 16;

struct Direction {
    int order = 0;
    int count = 0;
    std::vector<double> knots;

    double lo() const { return knots[static_cast<size_t>(order - 1)]; }
    double hi() const { return knots[static_cast<size_t>(count)]; }

    // The span s (order-1 <= s < count) with knots[s] <= t < knots[s+1]; at
    // the top end, the last non-empty span.
    int span(double t) const {
        int s = order - 1;
        for (int i = count - 1; i >= order - 1; --i)
            if (knots[static_cast<size_t>(i)] < knots[static_cast<size_t>(i) + 1] && knots[static_cast<size_t>(i)] <= t) {
                s = i;
                break;
            }
        return s;
    }

    // The order non-zero basis functions at t, for control points s-p .. s.
    void basis(int s, double t, double* n) const {
        const int p = order - 1;
        double left[kMaxOrder], right[kMaxOrder];
        n[0] = 1;
        for (int j = 1; j <= p; ++j) {
            left[j] = t - knots[static_cast<size_t>(s + 1 - j)];
            right[j] = knots[static_cast<size_t>(s + j)] - t;
            double saved = 0;
            for (int r = 0; r < j; ++r) {
                double temp = n[r] / (right[r + 1] + left[j - r]);
                n[r] = saved + right[r + 1] * temp;
                saved = left[j - r] * temp;
            }
            n[j] = saved;
        }
    }

    void defaultKnots() {
        knots.clear();
        int inner = count - order;
        for (int i = 0; i < order; ++i) knots.push_back(0);
        for (int i = 1; i <= inner; ++i) knots.push_back(static_cast<double>(i) / (inner + 1));
        for (int i = 0; i < order; ++i) knots.push_back(1);
    }
};

struct Patch {
    std::string name, material;
    Direction u, v;
    int su = kDefaultResolution, sv = kDefaultResolution;
    std::vector<std::array<double, 4>> points;  // x w, y w, z w, w
    bool haveOrder = false, haveSize = false;
};

void readKnots(TextTokenizer& t, Direction& d, const char* what) {
    d.knots.clear();
    size_t n = static_cast<size_t>(d.count + d.order);
    for (size_t i = 0; i < n; ++i) {
        double k = t.nextDouble(what);
        if (!d.knots.empty() && k < d.knots.back()) t.error(std::string(what) + " decrease at value " + std::to_string(i + 1));
        d.knots.push_back(k);
    }
}

void tessellate(TextTokenizer& t, const Patch& p, TMeshModel& out) {
    if (!p.haveOrder || !p.haveSize) t.error("the patch ends without its \"order\" and \"size\"");
    if (p.points.size() != static_cast<size_t>(p.u.count) * static_cast<size_t>(p.v.count))
        t.error("the patch ends without its \"points\"");
    for (const Direction* d : {&p.u, &p.v})
        if (!(d->lo() < d->hi())) t.error("the patch's knots leave an empty parameter range");

    TMeshObject& mesh = out.MeshObjects.emplace_back();
    mesh.Name = p.name;
    mesh.Mode = TMeshObjectMode::momFaceGroups;
    const int cu = p.su + 1, cv = p.sv + 1;
    mesh.Vertices.reserve(static_cast<size_t>(cu) * static_cast<size_t>(cv));
    double nu[kMaxOrder], nv[kMaxOrder];
    for (int j = 0; j < cv; ++j) {
        double tv = p.v.lo() + (p.v.hi() - p.v.lo()) * j / p.sv;
        int sv = p.v.span(tv);
        p.v.basis(sv, tv, nv);
        for (int i = 0; i < cu; ++i) {
            double tu = p.u.lo() + (p.u.hi() - p.u.lo()) * i / p.su;
            int su = p.u.span(tu);
            p.u.basis(su, tu, nu);
            double acc[4] = {0, 0, 0, 0};
            for (int b = 0; b < p.v.order; ++b)
                for (int a = 0; a < p.u.order; ++a) {
                    size_t idx = static_cast<size_t>(sv - p.v.order + 1 + b) * static_cast<size_t>(p.u.count) +
                                 static_cast<size_t>(su - p.u.order + 1 + a);
                    double w = nu[a] * nv[b];
                    for (int c = 0; c < 4; ++c) acc[c] += w * p.points[idx][static_cast<size_t>(c)];
                }
            mesh.Vertices.push_back({static_cast<float>(acc[0] / acc[3]), static_cast<float>(acc[1] / acc[3]),
                                     static_cast<float>(acc[2] / acc[3])});
            mesh.TexCoords.push_back({static_cast<float>(i) / p.su, static_cast<float>(j) / p.sv, 0});
        }
    }
    TFaceGroup& fg = mesh.FaceGroups.emplace_back();
    fg.MaterialName = p.material;
    fg.VertexIndices.reserve(static_cast<size_t>(p.su) * static_cast<size_t>(p.sv) * 6);
    for (int j = 0; j < p.sv; ++j)
        for (int i = 0; i < p.su; ++i) {
            uint32_t a = static_cast<uint32_t>(j * cu + i), b = a + 1, c = a + static_cast<uint32_t>(cu), d = c + 1;
            fg.VertexIndices.insert(fg.VertexIndices.end(), {a, b, d, a, d, c});
        }
    readers::computeNormals(mesh);
    if (!p.material.empty() &&
        std::none_of(out.Materials.begin(), out.Materials.end(), [&](const TMeshMaterial& m) { return m.Name == p.material; }))
        out.Materials.emplace_back().Name = p.material;
}

int boundedInt(TextTokenizer& t, const char* what, int lo, int hi) {
    int64_t v = t.wordInt(what);
    if (v < lo || v > hi)
        t.error(std::string(what) + " " + std::to_string(v) + " lies outside " + std::to_string(lo) + ".." + std::to_string(hi));
    return static_cast<int>(v);
}

void readNurbs(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out) {
    TextTokenizer t(bytes, fileName);
    auto statement = [&](std::string_view& key) {
        while (t.nextLine()) {
            key = t.word();
            if (!key.empty() && key[0] != '#') return true;
        }
        return false;
    };
    std::string_view key;
    if (!statement(key) || key != "nurbs") t.error("not a NURBS model file: the first statement is not \"nurbs 1\"");
    if (t.wordInt("the format version") != 1) t.error("only version 1 of the format is known");
    Patch p;
    bool inPatch = false;
    while (statement(key)) {
        if (key == "surface") {
            if (inPatch) t.error("\"surface\" inside a patch (missing \"end\")");
            p = Patch{};
            p.name = std::string(t.rest());
            inPatch = true;
            continue;
        }
        if (!inPatch) t.error("\"" + std::string(key.substr(0, 40)) + "\" outside a surface ... end patch");
        if (key == "end") {
            tessellate(t, p, out);
            inPatch = false;
        } else if (key == "order") {
            p.u.order = boundedInt(t, "the u order", 2, kMaxOrder);
            p.v.order = boundedInt(t, "the v order", 2, kMaxOrder);
            p.haveOrder = true;
        } else if (key == "size") {
            if (!p.haveOrder) t.error("\"size\" must follow \"order\"");
            p.u.count = boundedInt(t, "the u point count", p.u.order, 1 << 20);
            p.v.count = boundedInt(t, "the v point count", p.v.order, 1 << 20);
            p.u.defaultKnots();
            p.v.defaultKnots();
            p.haveSize = true;
        } else if (key == "knots_u" || key == "knots_v") {
            if (!p.haveSize) t.error("knots must follow \"size\"");
            readKnots(t, key == "knots_u" ? p.u : p.v, key == "knots_u" ? "the u knots" : "the v knots");
        } else if (key == "resolution") {
            p.su = boundedInt(t, "the u resolution", 1, kMaxResolution);
            p.sv = boundedInt(t, "the v resolution", 1, kMaxResolution);
        } else if (key == "material") {
            p.material = std::string(t.rest());
        } else if (key == "points") {
            if (!p.haveSize) t.error("\"points\" must follow \"size\"");
            // Every point takes a line of at least six characters.
            t.checkCount(static_cast<uint64_t>(p.u.count) * static_cast<uint64_t>(p.v.count), 6, "size");
            size_t n = static_cast<size_t>(p.u.count) * static_cast<size_t>(p.v.count);
            p.points.clear();
            p.points.reserve(n);
            for (size_t i = 0; i < n; ++i) {
                if (!t.nextLine()) t.error("the file ends after " + std::to_string(i) + " of " + std::to_string(n) + " points");
                double x = t.wordDouble("point x"), y = t.wordDouble("point y"), z = t.wordDouble("point z");
                std::string_view wt = t.word();
                double w = 1;
                if (!wt.empty() && (!TextTokenizer::parseDouble(wt, w) || !(w > 0)))
                    t.error("point " + std::to_string(i + 1) + " has a weight that is not a positive number");
                p.points.push_back({x * w, y * w, z * w, w});
            }
        } else {
            t.error("unknown statement \"" + std::string(key.substr(0, 40)) + "\"");
        }
    }
    if (inPatch) t.error("the last patch has no \"end\"");
}

const bool registered = registerVectorFileFormat({"nurbs", "Nurbs model files", &readNurbs});

}  // namespace

}  // namespace tv

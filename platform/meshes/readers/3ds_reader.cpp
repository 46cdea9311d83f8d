// 3D Studio mesh files and project files (the same editor data under another
// outer chunk): triangle objects with their material groups, and the
// materials with colours and texture maps. Chunk lengths are not trusted:
// each is clamped to its parent, and a length too small to move on ends the
// level, so no file can make the walk run outside its parent or forever.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/byte_reader.h"
#include "platform/meshes/mesh_model.h"
#include "platform/meshes/vector_file.h"

namespace tv {

namespace {

enum : uint16_t {
    kMain = 0x4D4D,
    kProject = 0xC23D,
    kEditor = 0x3D3D,
    kNamedObject = 0x4000,
    kTriObject = 0x4100,
    kPoints = 0x4110,
    kFaces = 0x4120,
    kFaceMaterial = 0x4130,
    kSmoothing = 0x4150,
    kTexVerts = 0x4140,
    kMaterial = 0xAFFF,
    kMatName = 0xA000,
    kMatAmbient = 0xA010,
    kMatDiffuse = 0xA020,
    kMatSpecular = 0xA030,
    kMatShininess = 0xA040,
    kMatTransparency = 0xA050,
    kMatSelfIllumPct = 0xA084,
    kMatTexMap = 0xA200,
    kMapName = 0xA300,
    kColorF = 0x0010,
    kColor24 = 0x0011,
    kLinColor24 = 0x0012,
    kLinColorF = 0x0013,
    kIntPercent = 0x0030,
    kFloatPercent = 0x0031,
};

struct Chunk {
    uint16_t id;
    ByteReader body;
};

// Calls `visit` for each chunk in `r` from its position to its end.
template <class Visit>
void forEachChunk(ByteReader& r, Visit visit) {
    while (r.remaining() >= 6) {
        const uint16_t id = r.u16();
        const uint32_t length = r.u32();
        if (length < 6) return;  // cannot advance: the rest of this level is unreadable
        const size_t bodySize = std::min<size_t>(length - 6, r.remaining());
        Chunk c{id, r.sub(bodySize)};
        visit(c);
    }
}

// Text ended by a zero byte or by the end of its chunk, whichever comes first.
std::string cstr(ByteReader& r) {
    std::string s;
    while (!r.atEnd()) {
        const char c = static_cast<char>(r.u8());
        if (c == '\0') break;
        s.push_back(c);
    }
    return s;
}

// A colour chunk's sub-chunks: the gamma-corrected value when there is one,
// the linear one otherwise.
bool readColour(ByteReader& r, TColorVector& out) {
    bool haveGamma = false, haveLinear = false;
    TColorVector gamma = out, linear = out;
    forEachChunk(r, [&](Chunk& c) {
        TColorVector v{0, 0, 0, 1};
        if ((c.id == kColorF || c.id == kLinColorF) && c.body.has(12)) {
            for (int k = 0; k < 3; ++k) v[k] = c.body.f32();
        } else if ((c.id == kColor24 || c.id == kLinColor24) && c.body.has(3)) {
            for (int k = 0; k < 3; ++k) v[k] = float(c.body.u8()) / 255.0f;
        } else {
            return;
        }
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(v[k])) v[k] = 0;
        const bool linearChunk = c.id == kLinColorF || c.id == kLinColor24;
        if (linearChunk && !haveLinear) linear = v, haveLinear = true;
        if (!linearChunk && !haveGamma) gamma = v, haveGamma = true;
    });
    const float alpha = out.w;
    if (haveGamma) out = gamma;
    else if (haveLinear) out = linear;
    out.w = alpha;
    return haveGamma || haveLinear;
}

// A percentage chunk's value as a fraction 0..1; `fallback` if it has none.
float readPercent(ByteReader& r, float fallback) {
    float value = fallback;
    bool found = false;
    forEachChunk(r, [&](Chunk& c) {
        if (found) return;
        if (c.id == kIntPercent && c.body.has(2)) value = float(c.body.i16()) / 100.0f, found = true;
        else if (c.id == kFloatPercent && c.body.has(4)) value = c.body.f32() / 100.0f, found = true;
    });
    if (!std::isfinite(value)) value = fallback;
    return std::clamp(value, 0.0f, 1.0f);
}

void readMaterial(ByteReader& r, TMeshModel& out) {
    TMeshMaterial m;
    float selfIllum = 0;
    forEachChunk(r, [&](Chunk& c) {
        switch (c.id) {
            case kMatName: m.Name = cstr(c.body); break;
            case kMatAmbient: readColour(c.body, m.Ambient); break;
            case kMatDiffuse: readColour(c.body, m.Diffuse); break;
            case kMatSpecular: readColour(c.body, m.Specular); break;
            case kMatShininess: m.Shininess = readPercent(c.body, 0) * 128.0f; break;
            case kMatTransparency: m.Diffuse.w = 1.0f - readPercent(c.body, 0); break;
            case kMatSelfIllumPct: selfIllum = readPercent(c.body, 0); break;
            case kMatTexMap:
                forEachChunk(c.body, [&](Chunk& map) {
                    if (map.id == kMapName) m.TextureFile = cstr(map.body);
                });
                break;
            default: break;
        }
    });
    if (selfIllum > 0) m.Emission = {m.Diffuse.x * selfIllum, m.Diffuse.y * selfIllum, m.Diffuse.z * selfIllum, 1};
    const float alpha = m.Diffuse.w;
    m.Ambient.w = m.Specular.w = alpha;
    out.Materials.push_back(std::move(m));
}

// Little-endian fields of records whose room the caller has made sure of.
template <class T>
T fieldAt(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);  // every supported target is little-endian
    return v;
}

struct Face {
    uint16_t v[3];
    uint32_t smoothing = 1;  // without a smoothing chunk the whole object is smooth
};

void readTriObject(ByteReader& r, const std::string& name, TMeshModel& out) {
    std::vector<TAffineVector> points;
    std::vector<std::array<float, 2>> uvs;
    std::vector<Face> faces;
    std::vector<std::pair<std::string, std::vector<uint16_t>>> groups;

    forEachChunk(r, [&](Chunk& c) {
        ByteReader& b = c.body;
        if (c.id == kPoints && b.has(2)) {
            // A count larger than the chunk can hold is cut to what it holds.
            const size_t n = std::min<size_t>(b.u16(), b.remaining() / 12);
            points.resize(n);
            const uint8_t* q = b.data() + b.pos();
            for (size_t i = 0; i < n; ++i, q += 12)
                points[i] = {fieldAt<float>(q), fieldAt<float>(q + 4), fieldAt<float>(q + 8)};
            b.skip(n * 12);
        } else if (c.id == kTexVerts && b.has(2)) {
            const size_t n = std::min<size_t>(b.u16(), b.remaining() / 8);
            uvs.resize(n);
            const uint8_t* q = b.data() + b.pos();
            for (size_t i = 0; i < n; ++i, q += 8) uvs[i] = {fieldAt<float>(q), fieldAt<float>(q + 4)};
            b.skip(n * 8);
        } else if (c.id == kFaces && b.has(2)) {
            const size_t n = std::min<size_t>(b.u16(), b.remaining() / 8);
            faces.resize(n);
            const uint8_t* q = b.data() + b.pos();
            for (size_t i = 0; i < n; ++i, q += 8)  // then edge visibility and wrap flags: display hints only
                for (int k = 0; k < 3; ++k) faces[i].v[k] = fieldAt<uint16_t>(q + 2 * k);
            b.skip(n * 8);
            // The face list's own length is sometimes wrong: its sub-chunks
            // start right after the faces the count gives.
            forEachChunk(b, [&](Chunk& s) {
                if (s.id == kFaceMaterial) {
                    std::string mat = cstr(s.body);
                    std::vector<uint16_t> list;
                    if (s.body.has(2)) {
                        const size_t m = std::min<size_t>(s.body.u16(), s.body.remaining() / 2);
                        list.resize(m);
                        for (uint16_t& x : list) x = s.body.u16();
                    }
                    groups.emplace_back(std::move(mat), std::move(list));
                } else if (s.id == kSmoothing) {
                    for (Face& f : faces) {
                        if (!s.body.has(4)) break;
                        f.smoothing = s.body.u32();
                    }
                }
            });
        }
    });

    TMeshObject mesh;
    mesh.Name = name;
    if (faces.empty()) {
        // Dummies, helpers and objects without faces still name their points.
        mesh.Vertices = points;
        if (!mesh.Vertices.empty()) out.MeshObjects.push_back(std::move(mesh));
        return;
    }
    for (size_t i = 0; i < faces.size(); ++i)
        for (uint16_t v : faces[i].v)
            if (v >= points.size())
                r.error("object \"" + name + "\" face " + std::to_string(i) + " names vertex " + std::to_string(v) +
                        " of " + std::to_string(points.size()));

    // Vertices are shared only within a smoothing group, so edges between
    // groups stay sharp; faces of no group get vertices of their own.
    // The vertices made for each point, one per smoothing group: a chain
    // through `splits` from the point's first.
    struct Split {
        uint32_t smoothing, vertex, next;
    };
    constexpr uint32_t kNone = ~uint32_t(0);
    std::vector<uint32_t> firstSplit(points.size(), kNone);
    std::vector<Split> splits;
    std::vector<std::array<uint32_t, 3>> corners(faces.size());
    std::vector<TAffineVector> normalSum;
    for (size_t i = 0; i < faces.size(); ++i) {
        const Face& f = faces[i];
        const TAffineVector& a = points[f.v[0]];
        const TAffineVector n = cross(points[f.v[1]] - a, points[f.v[2]] - a);
        for (int k = 0; k < 3; ++k) {
            uint32_t idx;
            uint32_t at = f.smoothing ? firstSplit[f.v[k]] : kNone;
            while (at != kNone && splits[at].smoothing != f.smoothing) at = splits[at].next;
            if (at != kNone) {
                idx = splits[at].vertex;
            } else {
                idx = static_cast<uint32_t>(mesh.Vertices.size());
                if (f.smoothing) {
                    splits.push_back({f.smoothing, idx, firstSplit[f.v[k]]});
                    firstSplit[f.v[k]] = static_cast<uint32_t>(splits.size() - 1);
                }
                mesh.Vertices.push_back(points[f.v[k]]);
                normalSum.emplace_back();
                if (!uvs.empty()) {
                    // Missing texture coordinates are padded with the origin.
                    const auto uv = f.v[k] < uvs.size() ? uvs[f.v[k]] : std::array<float, 2>{0, 0};
                    mesh.TexCoords.push_back({uv[0], uv[1], 0});
                }
            }
            normalSum[idx] = normalSum[idx] + n;
            corners[i][k] = idx;
        }
    }
    mesh.Normals.reserve(normalSum.size());
    for (const TAffineVector& n : normalSum) mesh.Normals.push_back(normalized(n));

    std::vector<bool> assigned(faces.size(), false);
    for (const auto& [material, list] : groups) {
        TFaceGroup fg;
        fg.MaterialName = material;
        for (uint16_t fi : list) {
            // Groups may name faces the object lacks; those are passed over.
            if (fi >= faces.size() || assigned[fi]) continue;
            assigned[fi] = true;
            fg.VertexIndices.insert(fg.VertexIndices.end(), corners[fi].begin(), corners[fi].end());
        }
        if (!fg.VertexIndices.empty()) mesh.FaceGroups.push_back(std::move(fg));
    }
    TFaceGroup rest;
    for (size_t i = 0; i < faces.size(); ++i)
        if (!assigned[i]) rest.VertexIndices.insert(rest.VertexIndices.end(), corners[i].begin(), corners[i].end());
    if (!rest.VertexIndices.empty()) mesh.FaceGroups.push_back(std::move(rest));
    out.MeshObjects.push_back(std::move(mesh));
}

void readEditor(ByteReader& r, TMeshModel& out) {
    forEachChunk(r, [&](Chunk& c) {
        if (c.id == kMaterial) {
            readMaterial(c.body, out);
        } else if (c.id == kNamedObject) {
            const std::string name = cstr(c.body);
            forEachChunk(c.body, [&](Chunk& o) {
                if (o.id == kTriObject) readTriObject(o.body, name, out);
            });
        }
    });
}

void read3ds(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out) {
    ByteReader file(bytes.data(), bytes.size(), fileName);
    if (!file.has(6)) file.error("is too short to be a 3D Studio file (" + std::to_string(bytes.size()) + " bytes)");
    const uint16_t magic = file.u16();
    file.u32();  // the outer length is often wrong: the file's own size is used
    if (magic == kEditor) {
        readEditor(file, out);
        return;
    }
    if (magic != kMain && magic != kProject) file.error("is not a 3D Studio file (it starts with no known chunk)");
    forEachChunk(file, [&](Chunk& c) {
        if (c.id == kEditor) readEditor(c.body, out);
    });
}

}  // namespace

static const bool registered3ds = registerVectorFileFormat({"3ds", "3D Studio files", &read3ds});
static const bool registeredPrj = registerVectorFileFormat({"prj", "3D Studio project files", &read3ds});

}  // namespace tv

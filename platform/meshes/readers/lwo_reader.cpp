// LightWave objects, both the layered 6.0 format and the older one. Each layer
// becomes a mesh object with one face group per surface. LightWave's space
// is left-handed with clockwise front faces. Mirroring Z brings the shape into
// the engine's right-handed space unmirrored, but a mirrored view of a
// clockwise polygon is still clockwise on screen, so the corner order is
// reversed as well to make front faces counter-clockwise.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/files/byte_reader.h"
#include "platform/meshes/mesh_model.h"
#include "platform/meshes/readers/reader_support.h"
#include "platform/meshes/vector_file.h"

namespace tv {

namespace {

using UV = std::array<float, 2>;

uint32_t id4(const char* s) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

// The surface's specularity chunk.
constexpr char kSpecularityId[] = {'S', 'P', 'E', 'C'};
const uint32_t kSpecularityChunk = id4(kSpecularityId);

// ---- primitive fields (all big-endian) ----
float f4(ByteReader& r) { return r.be<float>(); }
uint16_t u2(ByteReader& r) { return r.be<uint16_t>(); }
uint32_t u4(ByteReader& r) { return r.be<uint32_t>(); }
TAffineVector vec12(ByteReader& r) {
    const float x = f4(r), y = f4(r);
    return {x, y, f4(r)};
}
// Big-endian fields straight from memory the caller has checked.
inline uint32_t be16At(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
inline uint32_t be32At(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline float beFloatAt(const uint8_t* p) {
    const uint32_t bits = be32At(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
// A variable-length index at `p`, which has at least four bytes; `p` moves
// past it.
inline uint32_t vxAt(const uint8_t*& p) {
    if (p[0] != 0xFF) {
        const uint32_t v = be16At(p);
        p += 2;
        return v;
    }
    const uint32_t v = be32At(p) & 0x00FFFFFF;
    p += 4;
    return v;
}

// Variable-length index: two bytes, or four (marked by 0xFF) for large ones.
uint32_t vx(ByteReader& r) {
    r.need(1);
    if (r.data()[r.pos()] != 0xFF) return u2(r);
    return u4(r) & 0x00FFFFFF;
}
// Zero-ended text padded to an even length; a missing zero ends it at the
// end of its chunk.
std::string s0(ByteReader& r) {
    std::string s;
    size_t n = 0;
    while (!r.atEnd()) {
        const char c = static_cast<char>(r.u8());
        ++n;
        if (c == '\0') break;
        s.push_back(c);
    }
    if (n % 2 && !r.atEnd()) r.u8();
    return s;
}

struct Chunk {
    uint32_t id;
    ByteReader body;
};

// Chunks of `r` with a 4-byte or 2-byte size field; odd sizes are followed
// by a pad byte that the size does not count. A size past the parent's end
// is cut to it.
template <class Visit>
void forEachChunk(ByteReader& r, bool shortSizes, Visit visit) {
    const size_t header = shortSizes ? 6 : 8;
    while (r.remaining() >= header) {
        const uint32_t id = u4(r);
        const size_t size = shortSizes ? u2(r) : u4(r);
        Chunk c{id, r.sub(std::min(size, r.remaining()))};
        if (size % 2 && !r.atEnd()) r.u8();
        visit(c);
    }
}

// A polygon's corners live in its layer's `rings`, in drawing order: the
// stored order reversed (see the top of the file).
struct Polygon {
    uint32_t first = 0, count = 0;  // span in Layer::rings
    int surface = -1;  // index into the surface names; -1: none
    bool drawn = true;  // curves, metaballs and bones have no faces
};

// A UV map's values, in the order the file gives them (a later value for a
// point replaces an earlier one).
using UVEntries = std::vector<std::pair<uint32_t, UV>>;

struct Layer {
    std::string name;
    std::vector<TAffineVector> points;  // as stored (left-handed)
    std::vector<Polygon> polygons;
    std::vector<uint32_t> rings;
    size_t polygonBase = 0;  // first polygon of the latest polygon chunk
    std::vector<std::string> uvMapOrder;
    std::map<std::string, UVEntries> uvMaps;
    std::map<std::string, std::map<std::pair<uint32_t, uint32_t>, UV>> uvOverrides;  // (point, polygon)
};

struct Surface {
    TAffineVector colour{0.78f, 0.78f, 0.78f};
    float diffuse = 1, specular = 0, gloss = 0, luminosity = 0, transparency = 0;
    std::string uvMap;   // the texture layer's UV map name
    int clip = -1;       // the texture layer's image
    std::string imageFile;  // older files name the image directly
    // A texture placed by projection rather than by a UV map gets its
    // coordinates computed from the points: 0 planar, 1 cylindrical,
    // 2 spherical; -1 none.
    int projection = -1;
    int axis = 2;
    TAffineVector texSize{1, 1, 1}, texCentre;
};

struct LwoModel {
    std::vector<Layer> layers;
    std::vector<std::string> tags;          // surface names the polygons point into
    std::map<std::string, Surface> surfaces;
    std::map<uint32_t, std::string> clips;  // clip index -> image file
};

Layer& currentLayer(LwoModel& m) {
    if (m.layers.empty()) m.layers.emplace_back();
    return m.layers.back();
}

[[noreturn, gnu::noinline, gnu::cold]] void badPoint(const ByteReader& r, const Layer& layer, uint32_t p,
                                                    const char* what) {
    r.error(std::string(what) + " names point " + std::to_string(p) + " of " + std::to_string(layer.points.size()));
}

// Inline, its message out of line: every corner of every polygon is checked.
inline uint32_t checkedPoint(const ByteReader& r, const Layer& layer, uint32_t p, const char* what) {
    if (p >= layer.points.size()) [[unlikely]]
        badPoint(r, layer, p, what);
    return p;
}

void readPoints(ByteReader& b, Layer& layer) {
    const size_t n = b.remaining() / 12;
    const uint8_t* q = b.data() + b.pos();
    const size_t base = layer.points.size();
    layer.points.resize(base + n);
    for (size_t i = 0; i < n; ++i, q += 12) layer.points[base + i] = {beFloatAt(q), beFloatAt(q + 4), beFloatAt(q + 8)};
    b.skip(n * 12);
}

// Room for `extra` more elements, growing at least twofold, so that a file
// of many small chunks does not copy a list once per chunk.
template <class T>
void reserveMore(std::vector<T>& v, size_t extra) {
    const size_t need = v.size() + extra;
    if (need > v.capacity()) v.reserve(std::max(need, 2 * v.capacity()));
}

// ---- 6.0 format ----

void readPolygons2(ByteReader& b, Layer& layer) {
    const uint32_t type = u4(b);
    const bool faces = type == id4("FACE") || type == id4("PTCH");  // a patch is drawn as its cage
    layer.polygonBase = layer.polygons.size();
    // Room for what the chunk can hold, so that the lists do not grow
    // polygon by polygon: a face takes at least eight bytes, each corner two.
    reserveMore(layer.polygons, b.remaining() / 8);
    reserveMore(layer.rings, b.remaining() / 2);
    while (!b.atEnd()) {
        const uint16_t head = u2(b);
        const uint16_t count = head & 0x03FF;
        b.needRecords(count, 2);
        Polygon p;
        p.drawn = faces;
        p.first = static_cast<uint32_t>(layer.rings.size());
        p.count = count;
        layer.rings.resize(layer.rings.size() + count);
        uint32_t* ring = layer.rings.data() + p.first;
        if (b.remaining() >= size_t(count) * 4) {
            // Room for the longest indices: read them without a check each.
            const uint8_t* q = b.data() + b.pos();
            const uint8_t* start = q;
            for (uint16_t i = 0; i < count; ++i) ring[count - 1u - i] = checkedPoint(b, layer, vxAt(q), "a polygon");
            b.skip(static_cast<size_t>(q - start));
        } else {
            for (uint16_t i = 0; i < count; ++i) ring[count - 1u - i] = checkedPoint(b, layer, vx(b), "a polygon");
        }
        layer.polygons.push_back(p);
    }
}

void readPolygonTags(ByteReader& b, LwoModel& m, Layer& layer) {
    if (u4(b) != id4("SURF")) return;  // parts, smoothing groups, colours: not drawn differently
    while (!b.atEnd()) {
        uint64_t poly;
        uint16_t tag;
        if (b.remaining() >= 6) {
            const uint8_t* q = b.data() + b.pos();
            const uint8_t* start = q;
            poly = uint64_t(vxAt(q)) + layer.polygonBase;
            tag = static_cast<uint16_t>(be16At(q));
            b.skip(static_cast<size_t>(q - start) + 2);
        } else {
            poly = uint64_t(vx(b)) + layer.polygonBase;
            tag = u2(b);
        }
        if (poly >= layer.polygons.size())
            b.error("a surface tag names polygon " + std::to_string(poly) + " of " + std::to_string(layer.polygons.size()));
        if (tag >= m.tags.size())
            b.error("a polygon names tag " + std::to_string(tag) + " of " + std::to_string(m.tags.size()));
        layer.polygons[poly].surface = tag;
    }
}

void readVertexMap(ByteReader& b, Layer& layer, bool perPolygon) {
    const uint32_t type = u4(b);
    const uint16_t dim = u2(b);
    const std::string name = s0(b);
    const bool uv = type == id4("TXUV") && dim >= 2;
    if (uv && !layer.uvMaps.count(name)) layer.uvMapOrder.push_back(name);
    auto checkedPolygon = [&](uint32_t index) {
        const uint64_t poly = uint64_t(index) + layer.polygonBase;
        if (poly >= layer.polygons.size())
            b.error("a vertex map names polygon " + std::to_string(poly) + " of " +
                    std::to_string(layer.polygons.size()));
        return poly;
    };
    while (!b.atEnd()) {
        uint32_t point;
        uint64_t poly = 0;
        UV value{0, 0};
        if (b.remaining() >= 8 + size_t(dim) * 4) {
            // Room for the longest indices and every value: read the record
            // without a check each. Maps other than UVs are only checked.
            const uint8_t* q = b.data() + b.pos();
            const uint8_t* start = q;
            point = checkedPoint(b, layer, vxAt(q), "a vertex map");
            if (perPolygon) poly = checkedPolygon(vxAt(q));
            for (uint16_t k = 0; k < dim && k < 2; ++k) value[k] = beFloatAt(q + 4 * k);
            b.skip(static_cast<size_t>(q - start) + size_t(dim) * 4);
        } else {
            point = checkedPoint(b, layer, vx(b), "a vertex map");
            if (perPolygon) poly = checkedPolygon(vx(b));
            b.needRecords(dim, 4);
            for (uint16_t k = 0; k < dim; ++k) {
                const float v = f4(b);
                if (k < 2) value[k] = v;
            }
        }
        if (!uv) continue;
        if (perPolygon) layer.uvOverrides[name][{point, static_cast<uint32_t>(poly)}] = value;
        else layer.uvMaps[name].emplace_back(point, value);
    }
}

void readTextureBlock(ByteReader& b, Surface& s) {
    bool colourImage = false, isImage = false;
    std::string uvMap;
    int clip = -1, projection = 5, axis = 2;
    TAffineVector size{1, 1, 1}, centre;
    forEachChunk(b, true, [&](Chunk& c) {
        if (c.id == id4("IMAP")) {
            isImage = true;
            colourImage = true;  // a layer names its channel; colour when it does not
            s0(c.body);          // ordinal
            forEachChunk(c.body, true, [&](Chunk& h) {
                if (h.id == id4("CHAN") && h.body.has(4)) colourImage = u4(h.body) == id4("COLR");
            });
        } else if (c.id == id4("IMAG") && c.body.has(2)) {
            clip = static_cast<int>(vx(c.body));
        } else if (c.id == id4("VMAP")) {
            uvMap = s0(c.body);
        } else if (c.id == id4("PROJ") && c.body.has(2)) {
            projection = u2(c.body);
        } else if (c.id == id4("AXIS") && c.body.has(2)) {
            axis = std::min<int>(u2(c.body), 2);
        } else if (c.id == id4("TMAP")) {
            forEachChunk(c.body, true, [&](Chunk& t) {
                if (t.id == id4("CNTR") && t.body.has(12)) centre = vec12(t.body);
                else if (t.id == id4("SIZE") && t.body.has(12)) size = vec12(t.body);
            });
        }
    });
    // The first colour image layer is the surface's texture.
    if (isImage && colourImage && s.clip < 0) {
        s.clip = clip;
        s.uvMap = uvMap;
        s.projection = projection <= 2 ? projection : -1;  // front and cubic projections are not rebuilt
        s.axis = axis;
        s.texSize = size;
        s.texCentre = centre;
    }
}

void readSurface2(ByteReader& b, LwoModel& m) {
    const std::string name = s0(b);
    s0(b);  // parent surface: its settings are already repeated here by the exporters that write one
    Surface s;
    forEachChunk(b, true, [&](Chunk& c) {
        ByteReader& d = c.body;
        if (c.id == id4("COLR") && d.has(12)) s.colour = vec12(d);
        else if (c.id == id4("DIFF") && d.has(4)) s.diffuse = f4(d);
        else if (c.id == kSpecularityChunk && d.has(4)) s.specular = f4(d);
        else if (c.id == id4("GLOS") && d.has(4)) s.gloss = f4(d);
        else if (c.id == id4("LUMI") && d.has(4)) s.luminosity = f4(d);
        else if (c.id == id4("TRAN") && d.has(4)) s.transparency = f4(d);
        else if (c.id == id4("BLOK")) readTextureBlock(d, s);
    });
    m.surfaces[name] = s;
}

void readClip(ByteReader& b, LwoModel& m) {
    const uint32_t index = u4(b);
    forEachChunk(b, true, [&](Chunk& c) {
        if (c.id == id4("STIL")) m.clips[index] = s0(c.body);
    });
}

void readLwo2(ByteReader& form, LwoModel& m) {
    forEachChunk(form, false, [&](Chunk& c) {
        ByteReader& b = c.body;
        if (c.id == id4("LAYR")) {
            m.layers.emplace_back();
            if (b.has(16)) {
                b.skip(16);  // number, flags, pivot
                m.layers.back().name = s0(b);
            }
        } else if (c.id == id4("TAGS")) {
            while (!b.atEnd()) m.tags.push_back(s0(b));
        } else if (c.id == id4("PNTS")) {
            readPoints(b, currentLayer(m));
        } else if (c.id == id4("POLS")) {
            readPolygons2(b, currentLayer(m));
        } else if (c.id == id4("PTAG")) {
            readPolygonTags(b, m, currentLayer(m));
        } else if (c.id == id4("VMAP")) {
            readVertexMap(b, currentLayer(m), false);
        } else if (c.id == id4("VMAD")) {
            readVertexMap(b, currentLayer(m), true);
        } else if (c.id == id4("SURF")) {
            readSurface2(b, m);
        } else if (c.id == id4("CLIP")) {
            readClip(b, m);
        }
    });
}

// ---- older format ----

void readPolygonsB(ByteReader& b, LwoModel& m, Layer& layer) {
    while (b.remaining() >= 2) {
        const uint16_t count = u2(b);
        b.needRecords(uint64_t(count) + 1, 2);
        Polygon p;
        p.first = static_cast<uint32_t>(layer.rings.size());
        p.count = count;
        layer.rings.resize(layer.rings.size() + count);
        for (uint16_t i = 0; i < count; ++i)
            layer.rings[p.first + count - 1u - i] = checkedPoint(b, layer, u2(b), "a polygon");
        int16_t surface = b.be<int16_t>();
        // A negative surface announces detail polygons; they follow in the
        // same list with their own surfaces, so only their count is skipped.
        if (surface < 0) {
            surface = static_cast<int16_t>(-surface);
            if (b.has(2)) u2(b);
        }
        if (surface == 0 || static_cast<size_t>(surface) > m.tags.size())
            b.error("a polygon names surface " + std::to_string(surface) + " of " + std::to_string(m.tags.size()));
        p.surface = surface - 1;
        layer.polygons.push_back(p);
    }
}

void readSurfaceB(ByteReader& b, LwoModel& m) {
    const std::string name = s0(b);
    Surface s;
    bool colourTexture = false;
    forEachChunk(b, true, [&](Chunk& c) {
        ByteReader& d = c.body;
        auto fraction = [&](float& out) {
            if (d.has(2)) out = float(d.be<int16_t>()) / 256.0f;
        };
        auto real = [&](float& out) {
            if (d.has(4)) out = f4(d);
        };
        if (c.id == id4("COLR") && d.has(3)) {
            for (int k = 0; k < 3; ++k) s.colour[k] = float(d.u8()) / 255.0f;
        } else if (c.id == id4("DIFF")) fraction(s.diffuse);
        else if (c.id == id4("VDIF")) real(s.diffuse);
        else if (c.id == kSpecularityChunk) fraction(s.specular);
        else if (c.id == id4("VSPC")) real(s.specular);
        else if (c.id == id4("LUMI")) fraction(s.luminosity);
        else if (c.id == id4("VLUM")) real(s.luminosity);
        else if (c.id == id4("TRAN")) fraction(s.transparency);
        else if (c.id == id4("VTRN")) real(s.transparency);
        else if (c.id == id4("GLOS") && d.has(2)) s.gloss = std::min(1.0f, float(d.be<int16_t>()) / 1024.0f);
        else if (c.id == id4("CTEX")) {
            colourTexture = s.imageFile.empty();
            if (colourTexture) {
                const std::string type = s0(d);
                s.projection = type == "Planar Image Map"        ? 0
                               : type == "Cylindrical Image Map" ? 1
                               : type == "Spherical Image Map"   ? 2
                                                                 : -1;
            }
        } else if (c.id == id4("DTEX") || c.id == id4("STEX") || c.id == id4("RTEX") || c.id == id4("TTEX") ||
                   c.id == id4("LTEX") || c.id == id4("BTEX")) {
            colourTexture = false;
        } else if (colourTexture && c.id == id4("TIMG")) {
            s.imageFile = s0(d);
        } else if (colourTexture && c.id == id4("TFLG") && d.has(2)) {
            const uint16_t flags = u2(d);
            s.axis = (flags & 1) ? 0 : (flags & 2) ? 1 : 2;
        } else if (colourTexture && c.id == id4("TSIZ") && d.has(12)) {
            s.texSize = vec12(d);
        } else if (colourTexture && c.id == id4("TCTR") && d.has(12)) {
            s.texCentre = vec12(d);
        }
    });
    m.surfaces[name] = s;
}

void readLwob(ByteReader& form, LwoModel& m) {
    forEachChunk(form, false, [&](Chunk& c) {
        ByteReader& b = c.body;
        if (c.id == id4("LAYR")) {
            m.layers.emplace_back();
            if (b.has(4)) {
                b.skip(4);
                m.layers.back().name = s0(b);
            }
        } else if (c.id == id4("PNTS")) {
            readPoints(b, currentLayer(m));
        } else if (c.id == id4("SRFS")) {
            while (!b.atEnd()) m.tags.push_back(s0(b));
        } else if (c.id == id4("POLS")) {
            readPolygonsB(b, m, currentLayer(m));
        } else if (c.id == id4("SURF")) {
            readSurfaceB(b, m);
        }
    });
}

// ---- building the mesh ----

// Texture coordinates of a point (as stored) under a surface's projection,
// with the texture's centre and size in object units.
UV projectedUV(const Surface& s, const TAffineVector& q) {
    constexpr float pi = 3.14159265358979f;
    TAffineVector d = q - s.texCentre;
    for (int k = 0; k < 3; ++k) d[k] /= s.texSize[k] != 0 ? s.texSize[k] : 1.0f;
    const int along = s.axis, a1 = (s.axis + 1) % 3, a2 = (s.axis + 2) % 3;
    if (s.projection == 0) {
        // The image's horizontal runs along X unless X is the projection axis.
        const int h = along == 0 ? 2 : 0, v = along == 1 ? 2 : 1;
        return {d[h] + 0.5f, d[v] + 0.5f};
    }
    const float longitude = std::atan2(d[a2], d[a1]);
    if (s.projection == 1) return {longitude / (2 * pi) + 0.5f, d[along] + 0.5f};
    const float latitude = std::atan2(d[along], std::hypot(d[a1], d[a2]));
    return {longitude / (2 * pi) + 0.5f, latitude / pi + 0.5f};
}

void build(const LwoModel& m, TMeshModel& out) {
    for (size_t t = 0; t < m.tags.size(); ++t) {
        const std::string& tag = m.tags[t];
        auto it = m.surfaces.find(tag);
        if (it == m.surfaces.end() || std::find(m.tags.begin(), m.tags.begin() + long(t), tag) != m.tags.begin() + long(t))
            continue;
        const Surface& s = it->second;
        TMeshMaterial mat;
        mat.Name = tag;
        const float alpha = std::clamp(1.0f - s.transparency, 0.0f, 1.0f);
        mat.Diffuse = TColorVector(s.colour * s.diffuse, alpha);
        mat.Ambient = TColorVector(s.colour * 0.2f, alpha);
        mat.Specular = TColorVector(TAffineVector{1, 1, 1} * s.specular, alpha);
        mat.Emission = TColorVector(s.colour * s.luminosity, alpha);
        mat.Shininess = std::clamp(s.gloss, 0.0f, 1.0f) * 128.0f;
        if (s.clip >= 0) {
            auto c = m.clips.find(static_cast<uint32_t>(s.clip));
            if (c != m.clips.end()) mat.TextureFile = c->second;
        } else {
            mat.TextureFile = s.imageFile;
        }
        out.Materials.push_back(std::move(mat));
    }

    uint64_t earBudget = readers::kEarClipBudget;
    int layerNumber = 0;
    // Working space reused by every polygon.
    std::vector<uint32_t> corner;
    std::vector<UV> corners;
    std::vector<size_t> tris, earRing;
    for (const Layer& layer : m.layers) {
        ++layerNumber;
        TMeshObject mesh;
        mesh.Name = layer.name.empty() ? "Layer " + std::to_string(layerNumber) : layer.name;
        const uint32_t* rings = layer.rings.data();

        // Smooth normals per point, in the mirrored space.
        std::vector<TAffineVector> mirrored(layer.points.size());
        for (size_t i = 0; i < mirrored.size(); ++i)
            mirrored[i] = {layer.points[i].x, layer.points[i].y, -layer.points[i].z};
        std::vector<TAffineVector> pointNormal(mirrored.size());
        std::vector<TAffineVector> faceNormal(layer.polygons.size());
        for (size_t i = 0; i < layer.polygons.size(); ++i) {
            const Polygon& p = layer.polygons[i];
            if (p.drawn && p.count >= 3) {
                const TAffineVector n = readers::polygonNormal(mirrored, rings + p.first, p.count);
                faceNormal[i] = n;
                for (uint32_t k = 0; k < p.count; ++k) {
                    const uint32_t q = rings[p.first + k];
                    pointNormal[q] = pointNormal[q] + n;
                }
            }
        }
        for (TAffineVector& n : pointNormal) n = normalized(n);

        const bool hasUV = !layer.uvMapOrder.empty() ||
                           std::any_of(m.surfaces.begin(), m.surfaces.end(),
                                       [](const auto& s) { return s.second.projection >= 0; });

        // What a polygon's surface tag decides, worked out the first time a
        // tag is met: its material's face group, its surface, its UV map
        // (as a lookup by point) and per-polygon overrides.
        struct UVLookup {
            std::vector<UV> dense;          // by point, when the map covers most points
            std::vector<uint8_t> has;
            UVEntries sorted;               // otherwise by point, the file's last value for each
            bool find(uint32_t point, UV& uv) const {
                if (!has.empty()) {
                    if (point >= has.size() || !has[point]) return false;
                    uv = dense[point];
                    return true;
                }
                auto it = std::lower_bound(sorted.begin(), sorted.end(), point,
                                           [](const auto& e, uint32_t q) { return e.first < q; });
                if (it == sorted.end() || it->first != point) return false;
                uv = it->second;
                return true;
            }
        };
        std::map<std::string, UVLookup> lookups;
        auto lookupFor = [&](const std::string& name) -> const UVLookup* {
            const auto entries = layer.uvMaps.find(name);
            if (entries == layer.uvMaps.end()) return nullptr;
            auto [it, added] = lookups.try_emplace(name);
            UVLookup& l = it->second;
            if (!added) return &l;
            const UVEntries& e = entries->second;
            uint32_t top = 0;
            for (const auto& v : e) top = std::max(top, v.first);
            // Dense only while that costs about what the values do, so that
            // a file of many sparse maps cannot ask for a table each.
            if (uint64_t(top) + 1 <= 4 * uint64_t(e.size()) + 64) {
                l.dense.resize(size_t(top) + 1);
                l.has.resize(size_t(top) + 1);
                for (const auto& v : e) l.dense[v.first] = v.second, l.has[v.first] = 1;
            } else {
                l.sorted = e;
                std::stable_sort(l.sorted.begin(), l.sorted.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                // Keep the last of each point's values.
                size_t w = 0;
                for (size_t r = 0; r < l.sorted.size(); ++r) {
                    if (w > 0 && l.sorted[w - 1].first == l.sorted[r].first) l.sorted[w - 1] = l.sorted[r];
                    else l.sorted[w++] = l.sorted[r];
                }
                l.sorted.resize(w);
            }
            return &l;
        };
        struct TagUse {
            bool ready = false;
            size_t group = 0;
            const Surface* surface = nullptr;
            bool projected = false;
            const UVLookup* map = nullptr;
            const std::map<std::pair<uint32_t, uint32_t>, UV>* overrides = nullptr;
        };
        // By tag, made as tags are met (a file may hold many layers and many
        // tags; only the pairs in use cost anything).
        std::unordered_map<int, TagUse> tagUses;
        // Polygons come in long runs of one surface: the run's entry is kept
        // at hand (the map's entries stay where they are as it grows).
        int lastTag = 0;
        TagUse* lastUse = nullptr;
        // The projected coordinates last worked out for each point, and for
        // which surface: a point is nearly always under one surface.
        std::vector<const Surface*> projectedFor(layer.points.size(), nullptr);
        std::vector<UV> projectedAt(layer.points.size());
        std::map<std::string, size_t> groupOf;
        // The vertices made for each point, one per distinct UV: a chain
        // through `splits` from the point's first.
        struct Split {
            uint32_t u, v, vertex, next;
        };
        constexpr uint32_t kNone = ~uint32_t(0);
        std::vector<uint32_t> firstSplit(layer.points.size(), kNone);
        std::vector<Split> splits;
        splits.reserve(layer.points.size());
        mesh.Vertices.reserve(layer.points.size());
        mesh.Normals.reserve(layer.points.size());
        if (hasUV) mesh.TexCoords.reserve(layer.points.size());
        for (size_t pi = 0; pi < layer.polygons.size(); ++pi) {
            const Polygon& p = layer.polygons[pi];
            if (!p.drawn || p.count < 3) continue;  // points and lines have no surface to draw
            if (!lastUse || p.surface != lastTag) {
                lastTag = p.surface;
                lastUse = &tagUses[p.surface];
            }
            TagUse& use = *lastUse;
            if (!use.ready) {
                use.ready = true;
                const std::string material = p.surface >= 0 ? m.tags[static_cast<size_t>(p.surface)] : std::string();
                auto surf = m.surfaces.find(material);
                use.surface = surf == m.surfaces.end() ? nullptr : &surf->second;
                const Surface* s = use.surface;
                // A projected texture ignores the layer's UV maps.
                use.projected = s && s->projection >= 0;
                const std::string mapName = use.projected               ? std::string()
                                            : s && !s->uvMap.empty()    ? s->uvMap
                                            : layer.uvMapOrder.empty() ? std::string()
                                                                       : layer.uvMapOrder.front();
                use.map = lookupFor(mapName);
                const auto overrides = layer.uvOverrides.find(mapName);
                use.overrides = overrides == layer.uvOverrides.end() ? nullptr : &overrides->second;
                auto g = groupOf.find(material);
                if (g == groupOf.end()) {
                    g = groupOf.emplace(material, mesh.FaceGroups.size()).first;
                    mesh.FaceGroups.emplace_back();
                    mesh.FaceGroups.back().MaterialName = material;
                }
                use.group = g->second;
            }
            const Surface* s = use.surface;
            const uint32_t* ring = rings + p.first;
            corner.clear();
            corners.clear();
            for (uint32_t k = 0; k < p.count; ++k) {
                const uint32_t point = ring[k];
                UV uv{0, 0};
                if (use.overrides) {
                    auto o = use.overrides->find({point, static_cast<uint32_t>(pi)});
                    if (o != use.overrides->end()) uv = o->second;
                    else if (use.map) use.map->find(point, uv);
                } else if (use.map) {
                    use.map->find(point, uv);
                } else if (use.projected) {
                    if (projectedFor[point] != s) {
                        projectedAt[point] = projectedUV(*s, layer.points[point]);
                        projectedFor[point] = s;
                    }
                    uv = projectedAt[point];
                }
                corners.push_back(uv);
            }
            // Cylinders and spheres wrap: a polygon across the seam takes the
            // far side's coordinates past 1 instead of sweeping back across.
            if (use.projected && s->projection >= 1) {
                float lo = 1, hi = 0;
                for (const UV& uv : corners) lo = std::min(lo, uv[0]), hi = std::max(hi, uv[0]);
                if (hi - lo > 0.5f)
                    for (UV& uv : corners)
                        if (uv[0] < 0.5f) uv[0] += 1;
            }
            for (uint32_t k = 0; k < p.count; ++k) {
                const uint32_t point = ring[k];
                const UV& uv = corners[k];
                uint32_t bits[2];
                std::memcpy(bits, uv.data(), sizeof bits);
                uint32_t at = firstSplit[point], last = kNone;
                while (at != kNone && (splits[at].u != bits[0] || splits[at].v != bits[1])) {
                    last = at;
                    at = splits[at].next;
                }
                if (at == kNone) {
                    at = static_cast<uint32_t>(splits.size());
                    splits.push_back({bits[0], bits[1], static_cast<uint32_t>(mesh.Vertices.size()), kNone});
                    if (last == kNone) firstSplit[point] = at;
                    else splits[last].next = at;
                    mesh.Vertices.push_back(mirrored[point]);
                    mesh.Normals.push_back(pointNormal[point]);
                    if (hasUV) mesh.TexCoords.push_back({uv[0], uv[1], 0});
                }
                corner.push_back(splits[at].vertex);
            }
            std::vector<uint32_t>& indices = mesh.FaceGroups[use.group].VertexIndices;
            readers::triangulate(mirrored, ring, p.count, faceNormal[pi], earBudget, tris, earRing);
            for (size_t k : tris) indices.push_back(corner[k]);
        }
        if (!mesh.FaceGroups.empty()) out.MeshObjects.push_back(std::move(mesh));
    }
}

void readLwo(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out) {
    ByteReader file(bytes.data(), bytes.size(), fileName);
    if (!file.has(12) || u4(file) != id4("FORM")) file.error("is not a LightWave object (no FORM header)");
    const uint32_t size = u4(file);
    const uint32_t type = u4(file);
    // The form's size is often off by a few bytes; the file's end bounds it.
    ByteReader form = file.sub(std::min<size_t>(size >= 4 ? size - 4 : 0, file.remaining()));
    LwoModel m;
    if (type == id4("LWO2")) readLwo2(form, m);
    else if (type == id4("LWOB") || type == id4("LWLO")) readLwob(form, m);
    else if (type == id4("LWO3")) file.error("is a LightWave 2015 object, which is not supported");
    else file.error("is not a LightWave object (form type is not LWO2 or LWOB)");
    build(m, out);
}

}  // namespace

static const bool registered = registerVectorFileFormat({"lwo", "Lightwave3D object file (6.0 or above)", &readLwo});

}  // namespace tv

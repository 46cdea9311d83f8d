// Quake III Arena maps: polygon and mesh faces, curved patches tessellated
// at one level for the whole map (crack-free between neighbours), lightmap
// pages, and shader names as materials.
//
// Positions stay in the map's own Z-up units. Map faces are clockwise seen
// from their front, so every triangle is reversed to the counter-clockwise
// order the renderer treats as front.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/byte_reader.h"
#include "platform/files/file_access.h"
#include "platform/meshes/bezier_patch.h"
#include "platform/meshes/vector_file.h"

namespace tv {

namespace {

constexpr int kQuake3Version = 46;
constexpr int kTeamArenaVersion = 47;  // later games on the same engine: identical records
constexpr int kLumpCount = 17;
constexpr int kPatchLevel = 8;  // subdivisions per 3x3 piece side, the same for every patch
constexpr int kLightmapSide = 128;
// Quake III brightens its lightmaps at load (two bits of overbright when the
// display's gamma ramp is not raised); without it maps look far too dark.
constexpr int kOverbrightShift = 2;

constexpr uint32_t kSurfSky = 0x4;
constexpr uint32_t kSurfNoDraw = 0x80;

enum Lump { lumpTextures = 1, lumpVertexes = 10, lumpMeshVerts = 11, lumpFaces = 13, lumpLightmaps = 14 };

enum FaceType { faceNone = 0, facePolygon = 1, facePatch = 2, faceMesh = 3, faceBillboard = 4 };

struct LumpEntry {
    uint32_t Offset = 0, Length = 0;
};

struct BspTexture {
    std::string Name;
    uint32_t Flags = 0;
};

struct BspFace {
    int32_t Texture, Type, FirstVertex, NumVertexes, FirstMeshVert, NumMeshVerts, Lightmap;
    int32_t SizeX, SizeY;
};

[[noreturn]] void refuse(const std::string& fileName, const std::string& what) {
    fail(fileName + ": " + what + "; only Quake III maps (\"IBSP\" version 46) are read");
}

// Other games' maps share the extension and sometimes the magic: name them.
void checkVariant(ByteReader& r, const std::string& fileName) {
    if (r.size() < 8) r.error("is too short to be a BSP map (" + std::to_string(r.size()) + " bytes)");
    char magic[4];
    std::memcpy(magic, r.data(), 4);
    const std::string tag(magic, 4);
    int32_t first, second;
    std::memcpy(&first, r.data(), 4);
    std::memcpy(&second, r.data() + 4, 4);
    if (tag == "IBSP") {
        if (second == kQuake3Version || second == kTeamArenaVersion) return;
        if (second == 38) refuse(fileName, "is a Quake II map (\"IBSP\" version 38)");
        refuse(fileName, "is an \"IBSP\" map of unsupported version " + std::to_string(second));
    }
    if (first == 29) refuse(fileName, "is a Quake map (BSP version 29)");
    if (first == 30) refuse(fileName, "is a Half-Life map (BSP version 30)");
    if (tag == "BSP2" || tag == "2PSB") refuse(fileName, "is an extended Quake map (\"" + tag + "\")");
    if (tag == "VBSP") refuse(fileName, "is a Source engine map (\"VBSP\" version " + std::to_string(second) + ")");
    if (tag == "RBSP") refuse(fileName, "is a Raven map (\"RBSP\" version " + std::to_string(second) + ")");
    if (tag == "FBSP") refuse(fileName, "is a QFusion map (\"FBSP\" version " + std::to_string(second) + ")");
    refuse(fileName, "is not a BSP map (no known signature)");
}

const char* lumpName(int lump) {
    switch (lump) {
        case lumpTextures: return "textures";
        case lumpVertexes: return "vertexes";
        case lumpMeshVerts: return "mesh vertices";
        case lumpFaces: return "faces";
        case lumpLightmaps: return "lightmaps";
        default: return "lump";
    }
}

// A reader over one lump whose extent and record size were checked.
ByteReader lumpReader(const ByteReader& file, const LumpEntry& l, int lump, size_t recordSize) {
    if (l.Offset > file.size() || l.Length > file.size() - l.Offset)
        file.error(std::string("the ") + lumpName(lump) + " lump (offset " + std::to_string(l.Offset) + ", " +
                   std::to_string(l.Length) + " bytes) lies outside the file (" + std::to_string(file.size()) +
                   " bytes)");
    if (l.Length % recordSize != 0)
        file.error(std::string("the ") + lumpName(lump) + " lump holds " + std::to_string(l.Length) +
                   " bytes, not a whole number of " + std::to_string(recordSize) + "-byte records");
    return ByteReader(file.data() + l.Offset, l.Length, file.source());
}

TColorVector colourOf(const uint8_t rgba[4]) {
    return {rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f};
}

// Brightens a texel, scaling all three channels down together when one
// would pass 255 so that the hue is kept.
void overbright(uint8_t* rgb) {
    int c[3];
    int top = 255;
    for (int i = 0; i < 3; ++i) {
        c[i] = rgb[i] << kOverbrightShift;
        top = std::max(top, c[i]);
    }
    for (int i = 0; i < 3; ++i) rgb[i] = static_cast<uint8_t>(c[i] * 255 / top);
}

bool notDrawn(const BspTexture& t) {
    if (t.Flags & (kSurfNoDraw | kSurfSky)) return true;
    std::string n = t.Name;
    for (char& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return n == "noshader" || n.ends_with("common/caulk") || n.ends_with("common/clip") ||
           n.ends_with("common/nodraw");
}

// Shader names carry no extension: the picture is a .tga or a .jpg of that
// name, when one exists.
std::string textureFileFor(const std::string& name) {
    for (const char* ext : {".tga", ".jpg"})
        if (files::fileExists(name + ext)) return name + ext;
    return name;
}

std::string folderOf(const std::string& fileName) {
    size_t slash = fileName.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::string baseNameOf(const std::string& fileName) {
    size_t slash = fileName.find_last_of("/\\");
    std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    size_t dot = base.find_last_of('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

class BspBuilder {
public:
    BspBuilder(const std::string& fileName, TMeshModel& out) : fileName_(fileName), out_(out) {}

    void read(const std::vector<uint8_t>& bytes) {
        ByteReader file(bytes.data(), bytes.size(), fileName_);
        checkVariant(file, fileName_);
        file.need(8 + kLumpCount * 8);
        file.skip(8);
        LumpEntry lumps[kLumpCount];
        for (LumpEntry& l : lumps) {
            const int32_t offset = file.i32(), length = file.i32();
            if (offset < 0 || length < 0) file.error("has a lump with a negative offset or length");
            l = {static_cast<uint32_t>(offset), static_cast<uint32_t>(length)};
        }
        readTextures(lumpReader(file, lumps[lumpTextures], lumpTextures, 72));
        readVertexes(lumpReader(file, lumps[lumpVertexes], lumpVertexes, 44));
        readMeshVerts(lumpReader(file, lumps[lumpMeshVerts], lumpMeshVerts, 4));
        readLightmaps(lumpReader(file, lumps[lumpLightmaps], lumpLightmaps, kLightmapSide * kLightmapSide * 3));
        readFaces(lumpReader(file, lumps[lumpFaces], lumpFaces, 104));
        build();
    }

private:
    void readTextures(ByteReader r) {
        const size_t n = r.size() / 72;
        textures_.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            BspTexture t;
            t.Name = r.fixedString(64);
            t.Flags = r.u32();
            r.skip(4);  // contents
            textures_.push_back(std::move(t));
        }
    }

    void readVertexes(ByteReader r) {
        const size_t n = r.size() / 44;
        vertices_.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            TPatchVertex v;
            for (int k = 0; k < 3; ++k) v.Position[k] = r.f32();
            v.TexCoord[0] = r.f32();
            // Map pictures have their first row at t = 0; ours have it at t = 1.
            v.TexCoord[1] = 1.0f - r.f32();
            v.LightMapCoord[0] = r.f32();
            v.LightMapCoord[1] = r.f32();  // lightmap pages are uploaded as stored: no flip
            for (int k = 0; k < 3; ++k) v.Normal[k] = r.f32();
            uint8_t rgba[4];
            r.bytes(rgba, 4);
            v.Color = colourOf(rgba);
            vertices_.push_back(v);
        }
    }

    void readMeshVerts(ByteReader r) {
        const size_t n = r.size() / 4;
        meshVerts_.reserve(n);
        for (size_t i = 0; i < n; ++i) meshVerts_.push_back(r.i32());
    }

    void readLightmaps(ByteReader r) {
        const size_t page = kLightmapSide * kLightmapSide * 3;
        const size_t n = r.size() / page;
        for (size_t i = 0; i < n; ++i) {
            TMeshLightmap lm;
            lm.Name = "lightmap" + std::to_string(i);
            lm.Width = lm.Height = kLightmapSide;
            lm.RGB.resize(page);
            r.bytes(lm.RGB.data(), page);
            for (size_t p = 0; p < page; p += 3) overbright(&lm.RGB[p]);
            out_.Lightmaps.push_back(std::move(lm));
        }
        embeddedLightmaps_ = n;
    }

    void readFaces(ByteReader r) {
        const size_t n = r.size() / 104;
        faces_.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            BspFace f;
            f.Texture = r.i32();
            r.skip(4);  // effect
            f.Type = r.i32();
            f.FirstVertex = r.i32();
            f.NumVertexes = r.i32();
            f.FirstMeshVert = r.i32();
            f.NumMeshVerts = r.i32();
            f.Lightmap = r.i32();
            r.skip(4 * 4 + 12 * 4);  // lightmap placement, origin, axes and plane normal: compiler data
            f.SizeX = r.i32();
            f.SizeY = r.i32();
            faces_.push_back(f);
        }
    }

    [[noreturn]] void faceError(size_t face, const std::string& what) const {
        fail(fileName_ + ": face " + std::to_string(face) + " " + what);
    }

    // Checks that [first, first + count) lies inside a list of `size` entries.
    void checkRange(size_t face, int32_t first, int32_t count, size_t size, const char* list) const {
        if (first < 0 || count < 0 || static_cast<uint64_t>(first) + static_cast<uint64_t>(count) > size)
            faceError(face, "refers to " + std::string(list) + " " + std::to_string(first) + " to " +
                                std::to_string(static_cast<int64_t>(first) + count - 1) + " but the map has " +
                                std::to_string(size));
    }

    // Lightmap index for a face: an embedded page, a page written beside the
    // map as a picture, or none.
    int lightmapFor(int32_t index) {
        if (index < 0) return -1;
        if (static_cast<size_t>(index) < embeddedLightmaps_) return index;
        auto found = externalLightmaps_.find(index);
        if (found != externalLightmaps_.end()) return found->second;
        char name[16];
        std::snprintf(name, sizeof name, "lm_%04d.tga", static_cast<int>(index % 10000));
        const std::string file = folderOf(fileName_) + baseNameOf(fileName_) + "/" + name;
        int result = -1;
        if (index < 10000 && files::fileExists(file)) {
            TMeshLightmap lm;
            lm.Name = "lightmap" + std::to_string(index);
            lm.TextureFile = file;
            result = static_cast<int>(out_.Lightmaps.size());
            out_.Lightmaps.push_back(std::move(lm));
        }
        externalLightmaps_[index] = result;
        return result;
    }

    TFaceGroup& groupFor(int32_t texture, int lightmap) {
        auto key = std::make_pair(texture, lightmap);
        auto found = groups_.find(key);
        if (found != groups_.end()) return mesh_->FaceGroups[found->second];
        groups_[key] = mesh_->FaceGroups.size();
        TFaceGroup g;
        g.Mode = TFaceGroupMeshMode::fgmmTriangles;
        g.MaterialName = textures_[static_cast<size_t>(texture)].Name;
        g.LightMapIndex = lightmap;
        mesh_->FaceGroups.push_back(std::move(g));
        usedTextures_.push_back(texture);
        return mesh_->FaceGroups.back();
    }

    uint32_t addVertex(const TPatchVertex& v) {
        mesh_->Vertices.push_back(v.Position);
        mesh_->Normals.push_back(v.Normal);
        mesh_->TexCoords.push_back({v.TexCoord[0], v.TexCoord[1], 0});
        mesh_->LightMapTexCoords.push_back(v.LightMapCoord);
        mesh_->Colors.push_back(v.Color);
        return static_cast<uint32_t>(mesh_->Vertices.size() - 1);
    }

    // Clockwise map triangles become counter-clockwise ones.
    static void addTriangle(TFaceGroup& g, uint32_t a, uint32_t b, uint32_t c) {
        g.VertexIndices.insert(g.VertexIndices.end(), {a, c, b});
    }

    void addListedFace(size_t i, const BspFace& f, TFaceGroup& g) {
        checkRange(i, f.FirstVertex, f.NumVertexes, vertices_.size(), "vertices");
        if (f.NumMeshVerts == 0) {
            // No index list: the vertices form a convex polygon.
            for (int32_t k = 2; k < f.NumVertexes; ++k)
                addTriangle(g, static_cast<uint32_t>(f.FirstVertex), static_cast<uint32_t>(f.FirstVertex + k - 1),
                            static_cast<uint32_t>(f.FirstVertex + k));
            spendIndices(i, f.NumVertexes > 2 ? 3 * static_cast<uint64_t>(f.NumVertexes - 2) : 0);
            return;
        }
        checkRange(i, f.FirstMeshVert, f.NumMeshVerts, meshVerts_.size(), "mesh vertices");
        if (f.NumMeshVerts % 3 != 0)
            faceError(i, "has " + std::to_string(f.NumMeshVerts) + " mesh vertices, not whole triangles");
        spendIndices(i, static_cast<uint64_t>(f.NumMeshVerts));
        uint32_t tri[3];
        for (int32_t k = 0; k < f.NumMeshVerts; ++k) {
            const int32_t offset = meshVerts_[static_cast<size_t>(f.FirstMeshVert + k)];
            if (offset < 0 || offset >= f.NumVertexes)
                faceError(i, "has a mesh vertex offset " + std::to_string(offset) + " outside its " +
                                 std::to_string(f.NumVertexes) + " vertices");
            tri[k % 3] = static_cast<uint32_t>(f.FirstVertex + offset);
            if (k % 3 == 2) addTriangle(g, tri[0], tri[1], tri[2]);
        }
    }

    void addPatch(size_t i, const BspFace& f, TFaceGroup& g) {
        checkRange(i, f.FirstVertex, f.NumVertexes, vertices_.size(), "vertices");
        if (f.SizeX < 3 || f.SizeY < 3 || f.SizeX % 2 == 0 || f.SizeY % 2 == 0)
            faceError(i, "is a curved patch of " + std::to_string(f.SizeX) + " x " + std::to_string(f.SizeY) +
                             " control points; both sizes must be odd and at least 3");
        if (static_cast<int64_t>(f.SizeX) * f.SizeY > f.NumVertexes)
            faceError(i, "is a curved patch of " + std::to_string(f.SizeX) + " x " + std::to_string(f.SizeY) +
                             " control points but has only " + std::to_string(f.NumVertexes) + " vertices");
        const uint64_t count = patchVertexCount(f.SizeX, f.SizeY, kPatchLevel);
        patchVertices_ += count;
        if (patchVertices_ > patchBudget())
            faceError(i, "makes the map's curved patches exceed " + std::to_string(patchBudget()) +
                             " vertices, far more than its control points can describe");
        TPatchGrid grid = tessellatePatch(&vertices_[static_cast<size_t>(f.FirstVertex)], f.SizeX, f.SizeY, kPatchLevel);
        std::vector<uint32_t> tris = patchTriangles(grid);
        spendIndices(i, tris.size());

        // Control point order fixes the grid's facing, which the file does
        // not record: turn the triangles to agree with the stored normals.
        double agreement = 0;
        for (size_t k = 0; k + 2 < tris.size(); k += 3) {
            const TPatchVertex &a = grid.Vertices[tris[k]], &b = grid.Vertices[tris[k + 1]], &c = grid.Vertices[tris[k + 2]];
            agreement += dot(cross(b.Position - a.Position, c.Position - a.Position), a.Normal + b.Normal + c.Normal);
        }
        const uint32_t base = static_cast<uint32_t>(mesh_->Vertices.size());
        for (const TPatchVertex& v : grid.Vertices) addVertex(v);
        for (size_t k = 0; k + 2 < tris.size(); k += 3) {
            const uint32_t a = base + tris[k], b = base + tris[k + 1], c = base + tris[k + 2];
            if (agreement < 0)
                g.VertexIndices.insert(g.VertexIndices.end(), {a, c, b});
            else
                g.VertexIndices.insert(g.VertexIndices.end(), {a, b, c});
        }
    }

    // Faces may share index ranges or control points; a hostile file could
    // make a few bytes describe endless geometry. Real maps stay far below
    // these bounds, which grow with the file's own lists.
    uint64_t patchBudget() const { return 20 * static_cast<uint64_t>(vertices_.size()) + 4096; }
    uint64_t indexBudget() const {
        return 4 * (static_cast<uint64_t>(meshVerts_.size()) + static_cast<uint64_t>(vertices_.size())) +
               6 * patchBudget() + 4096;
    }
    void spendIndices(size_t face, uint64_t n) {
        indices_ += n;
        if (indices_ > indexBudget())
            faceError(face, "makes the map exceed " + std::to_string(indexBudget()) +
                                " triangle corners, far more than its lists can describe");
    }

    void build() {
        out_.MeshObjects.emplace_back();
        mesh_ = &out_.MeshObjects.back();
        mesh_->Name = baseNameOf(fileName_);
        mesh_->Mode = TMeshObjectMode::momFaceGroups;
        for (const TPatchVertex& v : vertices_) addVertex(v);

        for (size_t i = 0; i < faces_.size(); ++i) {
            const BspFace& f = faces_[i];
            if (f.Type == faceNone || f.Type == faceBillboard) continue;
            if (f.Type != facePolygon && f.Type != facePatch && f.Type != faceMesh)
                faceError(i, "has unknown type " + std::to_string(f.Type));
            if (f.Texture < 0 || static_cast<size_t>(f.Texture) >= textures_.size())
                faceError(i, "names shader " + std::to_string(f.Texture) + " but the map has " +
                                 std::to_string(textures_.size()));
            if (notDrawn(textures_[static_cast<size_t>(f.Texture)])) continue;
            TFaceGroup& g = groupFor(f.Texture, lightmapFor(f.Lightmap));
            if (f.Type == facePatch)
                addPatch(i, f, g);
            else
                addListedFace(i, f, g);
        }

        // One material per shader that is drawn, in order of first use.
        std::vector<std::string> named;
        for (int32_t t : usedTextures_) {
            const std::string& name = textures_[static_cast<size_t>(t)].Name;
            if (std::find(named.begin(), named.end(), name) != named.end()) continue;
            named.push_back(name);
            TMeshMaterial m;
            m.Name = name;
            m.TextureFile = textureFileFor(name);
            m.Diffuse = {1, 1, 1, 1};
            out_.Materials.push_back(std::move(m));
        }
    }

    const std::string& fileName_;
    TMeshModel& out_;
    TMeshObject* mesh_ = nullptr;
    std::vector<BspTexture> textures_;
    std::vector<TPatchVertex> vertices_;
    std::vector<int32_t> meshVerts_;
    std::vector<BspFace> faces_;
    size_t embeddedLightmaps_ = 0;
    std::map<int32_t, int> externalLightmaps_;
    std::map<std::pair<int32_t, int>, size_t> groups_;
    std::vector<int32_t> usedTextures_;
    uint64_t patchVertices_ = 0;
    uint64_t indices_ = 0;
};

}  // namespace

void readQ3Bsp(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out) {
    BspBuilder(fileName, out).read(bytes);
}

static const bool registeredQ3Bsp = registerVectorFileFormat({"q3bsp", "Quake3 BSP files", &readQ3Bsp});
static const bool registeredBsp = registerVectorFileFormat({"bsp", "BSP files", &readQ3Bsp});

}  // namespace tv

// Model editor files: a signature, then a tree of blocks, each with a
// four-letter id, the size of its data and a count. The model's meshes and
// skeleton are read; every other block is stepped over by its size, so
// files from newer editor versions still load.
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/files/byte_reader.h"
#include "platform/meshes/vector_file.h"

namespace tv {

namespace {

constexpr char kSignature[] = "LODka3D1";
constexpr int kMaxDepth = 16;  // real files nest three levels; deeper is a hostile file

struct Header {
    std::string Id;
    uint32_t Size = 0;
    uint32_t Count = 0;
};

std::string lengthString(ByteReader& r, const char* what) {
    const uint32_t n = r.u32();
    if (n > r.remaining())
        r.error(std::string(what) + " of " + std::to_string(n) + " characters runs past its block (" +
                std::to_string(r.remaining()) + " bytes left)");
    return std::string(r.view(n));
}

// Index lists are stored as narrowly as their length allows.
size_t indexWidth(uint32_t count) { return count <= 256 ? 1 : count <= 65536 ? 2 : 4; }

uint32_t readIndex(ByteReader& r, size_t width) {
    return width == 1 ? r.u8() : width == 2 ? r.u16() : r.u32();
}

std::vector<uint32_t> readIndexList(ByteReader& r, const char* what) {
    const uint32_t n = r.u32();
    const size_t width = indexWidth(n);
    if (!r.has(0) || uint64_t{n} * width > r.remaining())
        r.error(std::string(what) + " promises " + std::to_string(n) + " indices but only " +
                std::to_string(r.remaining()) + " bytes remain in the mesh block");
    std::vector<uint32_t> out(n);
    for (uint32_t& i : out) i = readIndex(r, width);
    return out;
}

struct RawGroup {
    std::string Material;
    std::vector<uint32_t> Corners;  // vertex index per triangle corner
    std::vector<uint32_t> Normals;  // normal index per corner, or empty
};

class LodReader {
public:
    LodReader(const std::string& fileName, TMeshModel& out) : fileName_(fileName), out_(out) {}

    void read(const std::vector<uint8_t>& bytes) {
        ByteReader r(bytes.data(), bytes.size(), fileName_);
        if (r.size() < 8 || std::memcmp(r.data(), kSignature, 8) != 0)
            r.error("is not a LODka3D model (no \"LODka3D1\" signature)");
        r.skip(8);
        walk(r, 0);
        if (out_.MeshObjects.empty()) r.error("holds no mesh block");
        for (const std::string& name : materials_) {
            TMeshMaterial m;
            m.Name = name;
            out_.Materials.push_back(std::move(m));
        }
    }

private:
    void walk(ByteReader& level, int depth) {
        if (depth > kMaxDepth) level.error("nests blocks more than " + std::to_string(kMaxDepth) + " deep");
        while (!level.atEnd()) {
            if (!level.has(12))
                level.error("ends inside a block header (" + std::to_string(level.remaining()) + " bytes left)");
            Header h;
            h.Id = std::string(level.view(4));
            h.Size = level.u32();
            h.Count = level.u32();
            if (h.Size > level.remaining())
                level.error("block \"" + h.Id + "\" claims " + std::to_string(h.Size) + " bytes but only " +
                            std::to_string(level.remaining()) + " remain in its parent");
            ByteReader data = level.sub(h.Size);
            if (h.Id == "LOD1" || h.Id == "MSL1")
                walk(data, depth + 1);
            else if (h.Id == "SKL1")
                readSkeleton(data, h.Count);
            else if (h.Id == "MSH1")
                readMesh(data);
            // Anything else (texts, materials, animations, physics, lights,
            // screenshots, blocks of later revisions) is skipped by its size.
        }
    }

    void readSkeleton(ByteReader& r, uint32_t count) {
        r.u8();  // skeleton kind
        r.needRecords(count, 8);  // id, parent and name length at least
        TSkeleton& s = out_.Skeleton;
        s.Bones.clear();
        std::vector<int> parentIds;
        for (uint32_t i = 0; i < count; ++i) {
            TSkeletonBone b;
            b.BoneID = r.u16();
            parentIds.push_back(r.i16());  // -1 for a root
            b.Name = lengthString(r, "a bone name");
            s.Bones.push_back(std::move(b));
        }
        std::unordered_map<int, int> indexOfId;
        for (size_t i = 0; i < s.Bones.size(); ++i) indexOfId.emplace(s.Bones[i].BoneID, static_cast<int>(i));
        for (size_t i = 0; i < s.Bones.size(); ++i) {
            auto found = indexOfId.find(parentIds[i]);
            s.Bones[i].ParentIndex = (parentIds[i] < 0 || found == indexOfId.end()) ? -1 : found->second;
            if (s.Bones[i].ParentIndex == static_cast<int>(i)) s.Bones[i].ParentIndex = -1;
        }
    }

    static std::vector<TAffineVector> readVectors(ByteReader& r, const char* what) {
        const uint32_t n = r.u32();
        if (uint64_t{n} * 12 > r.remaining())
            r.error(std::string(what) + ": " + std::to_string(n) + " entries promised but only " +
                    std::to_string(r.remaining()) + " bytes remain in the mesh block");
        std::vector<TAffineVector> v(n);
        for (TAffineVector& p : v) p = {r.f32(), r.f32(), r.f32()};
        return v;
    }

    void readMesh(ByteReader& r) {
        TMeshObject mesh;
        mesh.Name = lengthString(r, "the mesh name");
        r.u8();  // skinned: the bone lists below say so too
        r.u8();  // drawing mode: always face groups
        mesh.Visible = r.u8() != 0;
        mesh.Mode = TMeshObjectMode::momFaceGroups;

        const std::vector<TAffineVector> positions = readVectors(r, "vertices");
        const std::vector<TAffineVector> normals = readVectors(r, "normals");
        const uint8_t layers = r.u8();
        std::vector<std::vector<TTexPoint>> coords(layers);
        for (auto& layer : coords) {
            const uint32_t n = r.u32();
            r.needRecords(n, 8);
            layer.resize(n);
            for (TTexPoint& t : layer) t = {r.f32(), r.f32()};
        }

        const size_t boneCount = out_.Skeleton.Bones.size();
        const uint32_t boneIndexCount = r.u32();
        const size_t boneWidth = boneCount < 255 ? 1 : 2;
        r.needRecords(boneIndexCount, boneWidth);
        std::vector<uint32_t> boneOfVertex(boneIndexCount);
        for (uint32_t& b : boneOfVertex) b = readIndex(r, boneWidth);

        std::vector<std::vector<TVertexBoneWeight>> weights;
        if (r.u32() == 1) {
            const uint32_t perVertex = r.u32();
            const uint32_t n = r.u32();
            const size_t width = boneCount <= 127 ? 1 : 2;
            r.needRecords(n, width + 4);
            std::vector<TVertexBoneWeight> all(n);
            for (TVertexBoneWeight& w : all) {
                w.BoneID = static_cast<int>(readIndex(r, width));
                w.Weight = r.f32();
            }
            if (perVertex > 0 && uint64_t{perVertex} * positions.size() == n) {
                weights.resize(positions.size());
                for (size_t v = 0; v < positions.size(); ++v)
                    weights[v].assign(all.begin() + static_cast<ptrdiff_t>(v * perVertex),
                                      all.begin() + static_cast<ptrdiff_t>((v + 1) * perVertex));
            }
        }
        if (weights.empty() && boneOfVertex.size() == positions.size() && !positions.empty()) {
            weights.resize(positions.size());
            for (size_t v = 0; v < positions.size(); ++v) weights[v] = {TVertexBoneWeight{int(boneOfVertex[v]), 1}};
        }

        std::vector<RawGroup> groups;
        const uint32_t groupCount = r.u32();
        for (uint32_t g = 0; g < groupCount; ++g) {
            RawGroup group;
            r.u32();  // face kind
            const uint8_t mode = r.u8();
            if (mode != 0)
                r.error("mesh \"" + mesh.Name + "\" face group " + std::to_string(g) + " uses face mode " +
                        std::to_string(mode) + "; only triangle lists (0) are known");
            lengthString(r, "a face group name");
            r.u8();  // editor visibility
            std::vector<uint32_t> nameLengths(layers);
            for (uint32_t& n : nameLengths) n = r.u32();
            for (uint8_t l = 0; l < layers; ++l) {
                if (nameLengths[l] > r.remaining()) r.error("a material name runs past the mesh block");
                std::string name(r.view(nameLengths[l]));
                if (l == 0) group.Material = name;
            }
            group.Corners = readIndexList(r, "a face group");
            const uint32_t smoothing = r.u32();
            r.needRecords(smoothing, 4);
            r.skip(size_t{smoothing} * 4);
            group.Normals = readIndexList(r, "a face group's normal list");
            checkGroup(mesh.Name, g, group, positions.size(), normals.size());
            groups.push_back(std::move(group));
        }
        build(mesh, positions, normals, coords, weights, groups);
        out_.MeshObjects.push_back(std::move(mesh));
    }

    void checkGroup(const std::string& mesh, uint32_t g, const RawGroup& group, size_t vertices, size_t normals) {
        const std::string where = "mesh \"" + mesh + "\" face group " + std::to_string(g);
        if (group.Corners.size() % 3 != 0)
            fail(fileName_ + ": " + where + " has " + std::to_string(group.Corners.size()) +
                 " indices, not whole triangles");
        for (uint32_t i : group.Corners)
            if (i >= vertices)
                fail(fileName_ + ": " + where + " uses vertex " + std::to_string(i) + " but the mesh has " +
                     std::to_string(vertices));
        if (!group.Normals.empty() && group.Normals.size() != group.Corners.size())
            fail(fileName_ + ": " + where + " has " + std::to_string(group.Normals.size()) + " normal indices for " +
                 std::to_string(group.Corners.size()) + " corners");
        for (uint32_t i : group.Normals)
            if (i >= normals)
                fail(fileName_ + ": " + where + " uses normal " + std::to_string(i) + " but the mesh has " +
                     std::to_string(normals));
    }

    // Normals may be indexed per corner apart from positions; the mesh model
    // keeps one normal per vertex, so each distinct (vertex, normal) pair
    // becomes a vertex of its own.
    void build(TMeshObject& mesh, const std::vector<TAffineVector>& positions, const std::vector<TAffineVector>& normals,
               const std::vector<std::vector<TTexPoint>>& coords,
               const std::vector<std::vector<TVertexBoneWeight>>& weights, const std::vector<RawGroup>& groups) {
        const bool perVertexNormals = normals.size() == positions.size();
        const bool texCoords = !coords.empty() && coords[0].size() == positions.size();
        const bool lightCoords = coords.size() > 1 && coords[1].size() == positions.size();
        bool anyNormals = perVertexNormals;
        for (const RawGroup& g : groups) anyNormals = anyNormals || !g.Normals.empty();

        std::unordered_map<uint64_t, uint32_t> made;
        auto vertexFor = [&](uint32_t v, uint32_t n) -> uint32_t {
            const uint64_t key = (uint64_t{v} << 32) | n;
            auto [it, added] = made.try_emplace(key, static_cast<uint32_t>(mesh.Vertices.size()));
            if (added) {
                mesh.Vertices.push_back(positions[v]);
                if (anyNormals)
                    mesh.Normals.push_back(n != UINT32_MAX ? normals[n] : perVertexNormals ? normals[v] : TAffineVector{});
                if (texCoords) mesh.TexCoords.push_back({coords[0][v][0], coords[0][v][1], 0});
                if (lightCoords) mesh.LightMapTexCoords.push_back(coords[1][v]);
                if (!weights.empty()) mesh.BoneWeights.push_back(weights[v]);
            }
            return it->second;
        };
        for (const RawGroup& g : groups) {
            TFaceGroup fg;
            fg.Mode = TFaceGroupMeshMode::fgmmTriangles;
            fg.MaterialName = g.Material;
            fg.VertexIndices.reserve(g.Corners.size());
            for (size_t k = 0; k < g.Corners.size(); ++k)
                fg.VertexIndices.push_back(vertexFor(g.Corners[k], g.Normals.empty() ? UINT32_MAX : g.Normals[k]));
            if (!g.Material.empty() && !known(g.Material)) materials_.push_back(g.Material);
            mesh.FaceGroups.push_back(std::move(fg));
        }
    }

    bool known(const std::string& name) const {
        for (const std::string& m : materials_)
            if (m == name) return true;
        return false;
    }

    const std::string& fileName_;
    TMeshModel& out_;
    std::vector<std::string> materials_;
};

}  // namespace

void readLod(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out) {
    LodReader(fileName, out).read(bytes);
}

static const bool registered = registerVectorFileFormat({"lod", "LODka 3d models editor files", &readLod});

}  // namespace tv

// Quake II models: one mesh object whose animation frames become morph
// targets. The triangle list is used rather than the GL command list: it
// describes the same surface and needs no strip/fan decoding.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/byte_reader.h"
#include "platform/meshes/mesh_model.h"
#include "platform/meshes/vector_file.h"

namespace tv {

namespace {

constexpr int32_t kMd2Ident = 0x32504449;  // "IDP2"
constexpr size_t kHeaderSize = 68;
constexpr size_t kFrameHeaderSize = 40;    // scale, translate, name[16]

struct Md2Header {
    int32_t ident, version, skinWidth, skinHeight, frameSize, numSkins, numVertices, numTexCoords, numTriangles,
        numGlCommands, numFrames, ofsSkins, ofsTexCoords, ofsTriangles, ofsFrames, ofsGlCommands, ofsEnd;
};

// A reader positioned on a table of `count` records of `each` bytes at
// `offset`, after checking the whole table lies inside the file.
ByteReader table(const ByteReader& file, int32_t offset, int32_t count, size_t each, const char* what) {
    if (count < 0) file.error(std::string("negative ") + what + " count " + std::to_string(count));
    if (offset < 0 || static_cast<size_t>(offset) > file.size())
        file.error(std::string(what) + " offset " + std::to_string(offset) + " lies outside the file");
    ByteReader r(file.data(), file.size(), file.source());
    r.seek(static_cast<size_t>(offset));
    r.needRecords(static_cast<uint64_t>(count), each);
    return r;
}

// Smooth normals from the triangles of one frame (area weighted); the file's
// normals are indices into a table the format does not carry.
std::vector<TAffineVector> frameNormals(const std::vector<TAffineVector>& pos, const std::vector<uint32_t>& tri) {
    std::vector<TAffineVector> n(pos.size());
    for (size_t i = 0; i + 2 < tri.size(); i += 3) {
        const TAffineVector& a = pos[tri[i]];
        const TAffineVector face = cross(pos[tri[i + 1]] - a, pos[tri[i + 2]] - a);
        for (int k = 0; k < 3; ++k) n[tri[i + k]] = n[tri[i + k]] + face;
    }
    for (TAffineVector& v : n) v = normalized(v);
    return n;
}

// The file's frames, decoded one at a time: positions from the bytes by
// the frame's scale and offset, normals rebuilt from that frame's triangles,
// both spread over the vertices split by texture coordinates.
struct Md2Frames : TMorphFrameSource {
    struct Frame {
        float scale[3], translate[3];
        std::vector<uint8_t> xyzn;  // x, y, z and the unused normal index per file vertex
    };
    size_t fileVertexCount = 0;
    std::vector<uint32_t> sourceVertex;  // split vertex -> file vertex
    std::vector<uint32_t> fileCorners;   // the triangles by file vertex
    std::vector<Frame> frames;

    void decode(size_t i, TMeshMorphTarget& into) const override {
        const Frame& f = frames[i];
        std::vector<TAffineVector> pos(fileVertexCount);
        for (size_t v = 0; v < fileVertexCount; ++v)
            for (int k = 0; k < 3; ++k) pos[v][k] = float(f.xyzn[v * 4 + size_t(k)]) * f.scale[k] + f.translate[k];
        const std::vector<TAffineVector> normals = frameNormals(pos, fileCorners);
        into.Vertices.clear();
        into.Normals.clear();
        into.Vertices.reserve(sourceVertex.size());
        into.Normals.reserve(sourceVertex.size());
        for (uint32_t src : sourceVertex) {
            into.Vertices.push_back(pos[src]);
            into.Normals.push_back(normals[src]);
        }
    }
};

void readMd2(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out) {
    ByteReader file(bytes.data(), bytes.size(), fileName);
    if (!file.has(kHeaderSize)) file.error("is too short to be a Quake II model (" + std::to_string(bytes.size()) + " bytes)");
    Md2Header h{};
    int32_t* fields = &h.ident;
    for (int i = 0; i < 17; ++i) fields[i] = file.i32();
    if (h.ident != kMd2Ident) file.error("is not a Quake II model (no IDP2 signature)");
    if (h.version != 8) file.error("has Quake II model version " + std::to_string(h.version) + ", expected 8");
    if (h.numVertices < 0 || h.numVertices > 65536)
        file.error("has an invalid vertex count " + std::to_string(h.numVertices));
    if (h.frameSize < 0 || static_cast<int64_t>(h.frameSize) < int64_t(kFrameHeaderSize) + 4 * int64_t(h.numVertices))
        file.error("has a frame size of " + std::to_string(h.frameSize) + " bytes, too small for " +
                   std::to_string(h.numVertices) + " vertices");

    ByteReader skins = table(file, h.ofsSkins, h.numSkins, 64, "skin");
    std::vector<std::string> skinNames;
    for (int32_t i = 0; i < h.numSkins; ++i) skinNames.push_back(skins.fixedString(64));

    ByteReader st = table(file, h.ofsTexCoords, h.numTexCoords, 4, "texture coordinate");
    std::vector<std::pair<int16_t, int16_t>> texCoords(static_cast<size_t>(h.numTexCoords));
    for (auto& t : texCoords) t.first = st.i16(), t.second = st.i16();

    ByteReader tris = table(file, h.ofsTriangles, h.numTriangles, 12, "triangle");
    ByteReader frames = table(file, h.ofsFrames, h.numFrames, static_cast<size_t>(h.frameSize), "frame");

    // Texture coordinates belong to triangle corners, so a vertex used with
    // two coordinates becomes two vertices that share its positions.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> splitIndex;
    std::vector<uint32_t> sourceVertex;  // split vertex -> file vertex
    std::vector<uint32_t> corners;       // indices into the split vertices
    std::vector<uint32_t> fileCorners;   // the same corners by file vertex
    TMeshObject mesh;
    mesh.Name = "md2";
    corners.reserve(static_cast<size_t>(h.numTriangles) * 3);
    for (int32_t t = 0; t < h.numTriangles; ++t) {
        uint16_t v[3], s[3];
        for (uint16_t& x : v) x = tris.u16();
        for (uint16_t& x : s) x = tris.u16();
        for (int k = 0; k < 3; ++k) {
            if (v[k] >= h.numVertices)
                file.error("triangle " + std::to_string(t) + " names vertex " + std::to_string(v[k]) + " of " +
                           std::to_string(h.numVertices));
            if (s[k] >= h.numTexCoords)
                file.error("triangle " + std::to_string(t) + " names texture coordinate " + std::to_string(s[k]) +
                           " of " + std::to_string(h.numTexCoords));
        }
        // Quake draws clockwise triangles as front faces; the engine takes
        // counter-clockwise ones, so each corner order is reversed.
        for (int k : {0, 2, 1}) {
            auto [it, added] = splitIndex.try_emplace({v[k], s[k]}, static_cast<uint32_t>(sourceVertex.size()));
            if (added) {
                sourceVertex.push_back(v[k]);
                const auto& c = texCoords[s[k]];
                float u = h.skinWidth > 0 ? float(c.first) / float(h.skinWidth) : 0.0f;
                float w = h.skinHeight > 0 ? 1.0f - float(c.second) / float(h.skinHeight) : 0.0f;
                mesh.TexCoords.push_back({u, w, 0});
            }
            corners.push_back(it->second);
            fileCorners.push_back(v[k]);
        }
    }

    // Frames stay as the file stores them (a byte per coordinate, a scale
    // and an offset per frame) and are decoded when first drawn or read:
    // a model of 198 frames loads without decoding 197 of them.
    auto source = std::make_shared<Md2Frames>();
    source->fileVertexCount = static_cast<size_t>(h.numVertices);
    source->sourceVertex = sourceVertex;
    source->fileCorners = fileCorners;
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(h.numFrames));
    source->frames.resize(static_cast<size_t>(h.numFrames));
    for (int32_t f = 0; f < h.numFrames; ++f) {
        ByteReader fr = frames.sub(static_cast<size_t>(h.frameSize));
        Md2Frames::Frame& frame = source->frames[static_cast<size_t>(f)];
        for (float& x : frame.scale) x = fr.f32();
        for (float& x : frame.translate) x = fr.f32();
        names.push_back(fr.fixedString(16));
        frame.xyzn.resize(static_cast<size_t>(h.numVertices) * 4);
        fr.bytes(frame.xyzn.data(), frame.xyzn.size());
    }
    if (h.numFrames > 0) mesh.MorphTargets.SetSource(names, std::move(source));

    if (!mesh.MorphTargets.empty()) {
        const TMeshMorphTarget& first = std::as_const(mesh.MorphTargets)[0];
        mesh.Vertices = first.Vertices;
        mesh.Normals = first.Normals;
    } else if (!corners.empty()) {
        file.error("has triangles but no frame to place their vertices");
    }

    TFaceGroup group;
    group.VertexIndices = std::move(corners);
    if (!skinNames.empty()) {
        group.MaterialName = skinNames.front();
        for (size_t i = 0; i < skinNames.size(); ++i) {
            const std::string& skin = skinNames[i];
            bool seen = false;
            for (size_t j = 0; j < i; ++j) seen = seen || skinNames[j] == skin;
            if (seen || skin.empty()) continue;
            TMeshMaterial m;
            m.Name = skin;
            m.TextureFile = skin;
            out.Materials.push_back(std::move(m));
        }
    }
    mesh.FaceGroups.push_back(std::move(group));
    out.MeshObjects.push_back(std::move(mesh));
}

}  // namespace

static const bool registered = registerVectorFileFormat({"md2", "Quake II model files", &readMd2});

}  // namespace tv

// Normal-mapper meshes: a soup of triangles, each corner with its own
// position, normal and texture coordinate. Identical corners are welded so
// the mesh shares its vertices.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/files/byte_reader.h"
#include "platform/meshes/vector_file.h"

namespace tv {

namespace {

constexpr size_t kTriangleSize = 96;

// A corner by the bits of its eight floats, so that welding is exact and a
// NaN in a broken file still compares equal to itself.
using CornerKey = std::array<uint32_t, 8>;

struct CornerHash {
    size_t operator()(const CornerKey& k) const {
        uint64_t h = 1469598103934665603ull;
        for (uint32_t v : k) h = (h ^ v) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};

uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

bool tagIs(ByteReader& r, const char* tag) {
    return r.has(4) && std::memcmp(r.data() + r.pos(), tag, 4) == 0;
}

void readTriangles(ByteReader r, uint32_t count, TMeshModel& out) {
    r.needRecords(count, kTriangleSize);
    out.MeshObjects.emplace_back();
    TMeshObject& mesh = out.MeshObjects.back();
    mesh.Name = "mesh";
    mesh.Mode = TMeshObjectMode::momFaceGroups;
    mesh.FaceGroups.emplace_back();
    TFaceGroup& group = mesh.FaceGroups.back();
    group.VertexIndices.reserve(size_t{count} * 3);

    std::unordered_map<CornerKey, uint32_t, CornerHash> welded;
    for (uint32_t t = 0; t < count; ++t) {
        float pos[3][3], nrm[3][3], uv[3][2];
        for (auto& p : pos)
            for (float& f : p) f = r.f32();
        for (auto& n : nrm)
            for (float& f : n) f = r.f32();
        for (auto& c : uv)
            for (float& f : c) f = r.f32();
        for (int k = 0; k < 3; ++k) {
            const CornerKey key{bitsOf(pos[k][0]), bitsOf(pos[k][1]), bitsOf(pos[k][2]), bitsOf(nrm[k][0]),
                                bitsOf(nrm[k][1]), bitsOf(nrm[k][2]), bitsOf(uv[k][0]),  bitsOf(uv[k][1])};
            auto [it, added] = welded.try_emplace(key, static_cast<uint32_t>(mesh.Vertices.size()));
            if (added) {
                mesh.Vertices.push_back({pos[k][0], pos[k][1], pos[k][2]});
                mesh.Normals.push_back({nrm[k][0], nrm[k][1], nrm[k][2]});
                mesh.TexCoords.push_back({uv[k][0], uv[k][1], 0});
            }
            group.VertexIndices.push_back(it->second);
        }
    }
}

}  // namespace

void readNmf(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out) {
    ByteReader file(bytes.data(), bytes.size(), fileName);
    if (!tagIs(file, "NMF ")) {
        // Files older than the chunked layout: a count and the triangles.
        if (file.size() < 4) file.error("is too short for a normal-mapper mesh (" + std::to_string(file.size()) + " bytes)");
        const int32_t count = file.i32();
        if (count < 0 || uint64_t(uint32_t(count)) * kTriangleSize != file.remaining())
            file.error("is neither a chunked normal-mapper file (no \"NMF \" tag) nor an old one (" +
                       std::to_string(count) + " triangles do not fill the " + std::to_string(file.size()) +
                       " bytes)");
        readTriangles(file.sub(file.remaining()), static_cast<uint32_t>(count), out);
        return;
    }
    file.skip(4);
    const uint32_t size = file.u32();
    if (size > file.remaining())
        file.error("the \"NMF \" chunk claims " + std::to_string(size) + " bytes but only " +
                   std::to_string(file.remaining()) + " follow");
    ByteReader body = file.sub(size);
    bool found = false;
    while (!body.atEnd()) {
        if (!body.has(8)) body.error("ends inside a chunk header at offset " + std::to_string(body.pos()));
        const std::string tag(body.view(4));
        const uint32_t chunkSize = body.u32();
        if (chunkSize > body.remaining())
            body.error("chunk \"" + tag + "\" claims " + std::to_string(chunkSize) + " bytes but only " +
                       std::to_string(body.remaining()) + " remain in its parent");
        ByteReader chunk = body.sub(chunkSize);
        if (tag != "TRIS") continue;  // other data: skipped by size
        const int32_t count = chunk.i32();
        if (count < 0) chunk.error("the triangle chunk holds a negative count (" + std::to_string(count) + ")");
        readTriangles(chunk.sub(chunk.remaining()), static_cast<uint32_t>(count), out);
        found = true;
    }
    if (!found) file.error("has no triangle chunk (\"TRIS\")");
}

static const bool registered = registerVectorFileFormat({"nmf", "NormalMapper files", &readNmf});

}  // namespace tv

// Radiosity-lit scenes: convex polygons over a shared vertex list, each with
// a texture and a 128 x 128 RGB lightmap page, both found by record id.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/byte_reader.h"
#include "platform/files/file_access.h"
#include "platform/meshes/vector_file.h"

namespace tv {

namespace {

constexpr size_t kVertexSize = 28, kFaceSize = 32, kTextureSize = 68, kLightSize = 28;
constexpr int kLightmapSide = 128;
constexpr size_t kLightmapPixels = kLightmapSide * kLightmapSide * 3;
constexpr size_t kLightmapSize = 4 + kLightmapPixels;

struct OctFace {
    int32_t Start, Count, Texture, Lightmap;
    TAffineVector Normal;
};

// Names come from the lighting tool's input and often lack an extension.
std::string textureFileFor(const std::string& name) {
    if (name.empty() || files::fileExists(name)) return name;
    for (const char* ext : {".bmp", ".tga", ".jpg"})
        if (files::fileExists(name + ext)) return name + ext;
    return name;
}

}  // namespace

void readOct(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out) {
    ByteReader r(bytes.data(), bytes.size(), fileName);
    if (r.size() < 20) r.error("is too short for an OCT header (" + std::to_string(r.size()) + " bytes)");
    const uint32_t numVerts = r.u32(), numFaces = r.u32(), numTextures = r.u32(), numLightmaps = r.u32(),
                   numLights = r.u32();
    const uint64_t needed = uint64_t{numVerts} * kVertexSize + uint64_t{numFaces} * kFaceSize +
                            uint64_t{numTextures} * kTextureSize + uint64_t{numLightmaps} * kLightmapSize +
                            uint64_t{numLights} * kLightSize;
    if (needed > r.remaining())
        r.error("declares " + std::to_string(numVerts) + " vertices, " + std::to_string(numFaces) + " faces, " +
                std::to_string(numTextures) + " textures, " + std::to_string(numLightmaps) + " lightmaps and " +
                std::to_string(numLights) + " lights (" + std::to_string(needed) + " bytes) but only " +
                std::to_string(r.remaining()) + " bytes follow the header");

    out.MeshObjects.emplace_back();
    TMeshObject& mesh = out.MeshObjects.back();
    mesh.Name = "octree";
    mesh.Mode = TMeshObjectMode::momFaceGroups;
    mesh.Vertices.reserve(numVerts);
    mesh.TexCoords.reserve(numVerts);
    mesh.LightMapTexCoords.reserve(numVerts);
    for (uint32_t i = 0; i < numVerts; ++i) {
        const float ts = r.f32(), tt = r.f32(), ls = r.f32(), lt = r.f32();
        const float x = r.f32(), y = r.f32(), z = r.f32();
        mesh.TexCoords.push_back({ts, tt, 0});
        mesh.LightMapTexCoords.push_back({ls, lt});
        mesh.Vertices.push_back({x, y, z});
    }
    mesh.Normals.assign(numVerts, TAffineVector{0, 0, 0});

    std::vector<OctFace> faces;
    faces.reserve(numFaces);
    for (uint32_t i = 0; i < numFaces; ++i) {
        OctFace f;
        f.Start = r.i32();
        f.Count = r.i32();
        f.Texture = r.i32();
        f.Lightmap = r.i32();
        f.Normal = {r.f32(), r.f32(), r.f32()};
        r.skip(4);  // plane distance
        faces.push_back(f);
    }

    // Records are found by their id, not by their place in the file.
    std::map<int64_t, std::string> textureNames;
    for (uint32_t i = 0; i < numTextures; ++i) {
        const uint32_t id = r.u32();
        textureNames[id] = r.fixedString(64);
    }
    std::map<int64_t, int> lightmapIndex;
    for (uint32_t i = 0; i < numLightmaps; ++i) {
        const uint32_t id = r.u32();
        TMeshLightmap lm;
        lm.Name = "lightmap" + std::to_string(id);
        lm.Width = lm.Height = kLightmapSide;
        lm.RGB.resize(kLightmapPixels);
        r.bytes(lm.RGB.data(), kLightmapPixels);
        lightmapIndex[id] = static_cast<int>(out.Lightmaps.size());
        out.Lightmaps.push_back(std::move(lm));
    }
    r.skip(static_cast<size_t>(numLights) * kLightSize);  // the lights that lit the scene: baked in already

    // Overlapping faces could make a small file describe endless triangles;
    // in a real scene each vertex belongs to one face.
    const uint64_t budget = 4 * uint64_t{numVerts} + 1024;
    uint64_t corners = 0;
    std::map<std::pair<int64_t, int>, size_t> groups;
    std::vector<std::string> materialOrder;
    for (size_t i = 0; i < faces.size(); ++i) {
        const OctFace& f = faces[i];
        if (f.Start < 0 || f.Count < 0 || uint64_t(uint32_t(f.Start)) + uint32_t(f.Count) > numVerts)
            r.error("face " + std::to_string(i) + " uses vertices " + std::to_string(f.Start) + " to " +
                    std::to_string(int64_t{f.Start} + f.Count - 1) + " but the file has " +
                    std::to_string(numVerts));
        if (f.Count < 3) continue;
        corners += 3 * uint64_t(f.Count - 2);
        if (corners > budget)
            r.error("faces overlap into more than " + std::to_string(budget) + " triangle corners");

        auto tex = textureNames.find(f.Texture);
        auto lm = lightmapIndex.find(f.Lightmap);
        const std::string material = tex == textureNames.end() ? std::string() : tex->second;
        const int lightmap = lm == lightmapIndex.end() ? -1 : lm->second;
        const auto key = std::make_pair(tex == textureNames.end() ? int64_t{-1} : int64_t{f.Texture}, lightmap);
        auto found = groups.find(key);
        if (found == groups.end()) {
            found = groups.emplace(key, mesh.FaceGroups.size()).first;
            TFaceGroup g;
            g.MaterialName = material;
            g.LightMapIndex = lightmap;
            mesh.FaceGroups.push_back(std::move(g));
            if (!material.empty()) materialOrder.push_back(material);
        }
        TFaceGroup& g = mesh.FaceGroups[found->second];

        // The file gives the plane but not the winding: turn the fan so that
        // it faces along the plane normal.
        const uint32_t first = static_cast<uint32_t>(f.Start);
        TAffineVector area{0, 0, 0};
        for (int32_t k = 1; k + 1 < f.Count; ++k) {
            const TAffineVector& a = mesh.Vertices[first];
            area = area + cross(mesh.Vertices[first + uint32_t(k)] - a, mesh.Vertices[first + uint32_t(k + 1)] - a);
        }
        const bool reversed = dot(area, f.Normal) < 0;
        for (int32_t k = 1; k + 1 < f.Count; ++k) {
            const uint32_t b = first + uint32_t(k), c = first + uint32_t(k + 1);
            if (reversed)
                g.VertexIndices.insert(g.VertexIndices.end(), {first, c, b});
            else
                g.VertexIndices.insert(g.VertexIndices.end(), {first, b, c});
        }
        const TAffineVector n = normalized(f.Normal);
        for (int32_t k = 0; k < f.Count; ++k) mesh.Normals[first + uint32_t(k)] = n;
    }

    for (const std::string& name : materialOrder) {
        bool known = false;
        for (const TMeshMaterial& m : out.Materials) known = known || m.Name == name;
        if (known) continue;
        TMeshMaterial m;
        m.Name = name;
        m.TextureFile = textureFileFor(name);
        m.Diffuse = {1, 1, 1, 1};
        out.Materials.push_back(std::move(m));
    }
}

static const bool registered = registerVectorFileFormat({"oct", "FSRad OCT files", &readOct});

}  // namespace tv

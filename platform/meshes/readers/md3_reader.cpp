// Quake III models: one mesh object per surface, each frame of each surface a
// morph target, and the tags (attachment points per frame) into the model.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/byte_reader.h"
#include "platform/meshes/mesh_model.h"
#include "platform/meshes/vector_file.h"

namespace tv {

namespace {

constexpr size_t kHeaderSize = 108;
constexpr size_t kFrameSize = 56;
constexpr size_t kTagSize = 112;
constexpr size_t kSurfaceHeaderSize = 108;

std::string countText(int32_t n) { return std::to_string(n); }

// A cursor at `base + offset` that can hold `count` records of `each` bytes.
ByteReader tableAt(const ByteReader& within, size_t base, int32_t offset, int32_t count, size_t each,
                   const char* what) {
    if (count < 0) within.error(std::string("negative ") + what + " count " + countText(count));
    if (offset < 0 || base + static_cast<size_t>(offset) > within.size())
        within.error(std::string(what) + " offset " + countText(offset) + " lies outside the file");
    ByteReader r(within.data(), within.size(), within.source());
    r.seek(base + static_cast<size_t>(offset));
    r.needRecords(static_cast<uint64_t>(count), each);
    return r;
}

// The packed latitude/longitude normal: high byte latitude, low byte
// longitude, each a fraction of a full turn in 256 steps.
TAffineVector decodeNormal(uint16_t packed) {
    constexpr float step = 2.0f * 3.14159265358979f / 256.0f;
    const float lat = float((packed >> 8) & 0xFF) * step;
    const float lng = float(packed & 0xFF) * step;
    return {std::cos(lat) * std::sin(lng), std::sin(lat) * std::sin(lng), std::cos(lng)};
}

void readSurface(ByteReader& file, size_t start, int32_t modelFrames, const std::vector<std::string>& frameNames,
                 TMeshModel& out) {
    ByteReader r(file.data(), file.size(), file.source());
    r.seek(start);
    if (r.view(4) != "IDP3") file.error("surface at offset " + std::to_string(start) + " has no IDP3 signature");
    TMeshObject mesh;
    mesh.Name = r.fixedString(64);
    r.i32();  // flags
    int32_t numFrames = r.i32(), numShaders = r.i32(), numVerts = r.i32(), numTriangles = r.i32();
    int32_t ofsTriangles = r.i32(), ofsShaders = r.i32(), ofsST = r.i32(), ofsXyzNormals = r.i32();
    const std::string where = "surface \"" + mesh.Name + "\"";
    if (numVerts < 0 || numFrames < 0) file.error(where + " has a negative vertex or frame count");
    // Broken exporters write surfaces with more frames than the model has;
    // only the model's frames can be named and played.
    int32_t frames = numFrames < modelFrames ? numFrames : modelFrames;

    ByteReader tri = tableAt(file, start, ofsTriangles, numTriangles, 12, "triangle");
    TFaceGroup group;
    group.VertexIndices.reserve(static_cast<size_t>(numTriangles) * 3);
    for (int32_t t = 0; t < numTriangles; ++t) {
        int32_t v[3] = {tri.i32(), tri.i32(), tri.i32()};
        for (int32_t x : v)
            if (x < 0 || x >= numVerts)
                file.error(where + " triangle " + countText(t) + " names vertex " + countText(x) + " of " +
                           countText(numVerts));
        // Clockwise front faces in the file; the engine's are counter-clockwise.
        for (int k : {0, 2, 1}) group.VertexIndices.push_back(static_cast<uint32_t>(v[k]));
    }

    ByteReader sh = tableAt(file, start, ofsShaders, numShaders, 68, "shader");
    for (int32_t s = 0; s < numShaders; ++s) {
        std::string name = sh.fixedString(64);
        sh.i32();  // shader index: assigned by the game at run time
        if (name.empty()) continue;
        if (group.MaterialName.empty()) group.MaterialName = name;
        bool known = false;
        for (const TMeshMaterial& m : out.Materials) known = known || m.Name == name;
        if (!known) {
            TMeshMaterial m;
            m.Name = name;
            m.TextureFile = name;
            out.Materials.push_back(std::move(m));
        }
    }

    ByteReader st = tableAt(file, start, ofsST, numVerts, 8, "texture coordinate");
    mesh.TexCoords.reserve(static_cast<size_t>(numVerts));
    for (int32_t i = 0; i < numVerts; ++i) {
        float s = st.f32(), t = st.f32();
        mesh.TexCoords.push_back({s, 1.0f - t, 0});  // the file's origin is the top-left corner
    }

    ByteReader xyz = tableAt(file, start, ofsXyzNormals, 0, 8, "vertex");
    xyz.needRecords(static_cast<uint64_t>(numVerts) * static_cast<uint64_t>(frames), 8);
    for (int32_t f = 0; f < frames; ++f) {
        TMeshMorphTarget target;
        target.Name = frameNames[static_cast<size_t>(f)];
        target.Vertices.reserve(static_cast<size_t>(numVerts));
        target.Normals.reserve(static_cast<size_t>(numVerts));
        for (int32_t i = 0; i < numVerts; ++i) {
            float x = float(xyz.i16()), y = float(xyz.i16()), z = float(xyz.i16());
            target.Vertices.push_back(TAffineVector{x, y, z} * (1.0f / 64.0f));
            target.Normals.push_back(decodeNormal(xyz.u16()));
        }
        mesh.MorphTargets.push_back(std::move(target));
    }
    if (!mesh.MorphTargets.empty()) {
        mesh.Vertices = mesh.MorphTargets.front().Vertices;
        mesh.Normals = mesh.MorphTargets.front().Normals;
    } else if (numTriangles > 0) {
        file.error(where + " has triangles but no frame to place their vertices");
    } else {
        mesh.TexCoords.clear();  // no frame, no vertices: per-vertex lists stay in step
    }
    mesh.FaceGroups.push_back(std::move(group));
    out.MeshObjects.push_back(std::move(mesh));
}

void readMd3(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out) {
    ByteReader file(bytes.data(), bytes.size(), fileName);
    if (!file.has(kHeaderSize)) file.error("is too short to be a Quake III model (" + std::to_string(bytes.size()) + " bytes)");
    if (file.view(4) != "IDP3") file.error("is not a Quake III model (no IDP3 signature)");
    int32_t version = file.i32();
    if (version != 15) file.error("has Quake III model version " + countText(version) + ", expected 15");
    file.skip(64);  // model name
    file.i32();     // flags
    int32_t numFrames = file.i32(), numTags = file.i32(), numSurfaces = file.i32();
    file.i32();  // skins: unused by the format
    int32_t ofsFrames = file.i32(), ofsTags = file.i32(), ofsSurfaces = file.i32();

    ByteReader fr = tableAt(file, 0, ofsFrames, numFrames, kFrameSize, "frame");
    std::vector<std::string> frameNames;
    frameNames.reserve(static_cast<size_t>(numFrames));
    for (int32_t f = 0; f < numFrames; ++f) {
        fr.skip(40);  // bounds, local origin, radius
        frameNames.push_back(fr.fixedString(16));
    }

    if (numTags < 0) file.error("has a negative tag count " + countText(numTags));
    // Tag records exist only per frame: without frames the file holds none
    // and its tag count means nothing.
    if (numFrames == 0) numTags = 0;
    ByteReader tg = tableAt(file, 0, ofsTags, numTags, kTagSize, "tag");
    tg.needRecords(static_cast<uint64_t>(numFrames) * static_cast<uint64_t>(numTags), kTagSize);
    std::vector<TMeshTag> tags(static_cast<size_t>(numTags));
    for (int32_t f = 0; f < numFrames; ++f)
        for (int32_t t = 0; t < numTags; ++t) {
            std::string name = tg.fixedString(64);
            TMeshTag& tag = tags[static_cast<size_t>(t)];
            if (f == 0) tag.Name = name;
            TMatrix m = TMatrix::identity();
            TAffineVector origin;
            for (int k = 0; k < 3; ++k) origin[k] = tg.f32();
            // Rows are the attached object's axes, then its origin: a point p
            // of the child maps to origin + p.x*X + p.y*Y + p.z*Z.
            for (int row = 0; row < 3; ++row)
                for (int k = 0; k < 3; ++k) m[row][k] = tg.f32();
            m[3] = TVector(origin, 1);
            tag.Frames.push_back(m);
        }
    for (TMeshTag& t : tags) out.Tags.push_back(std::move(t));

    if (numSurfaces < 0) file.error("has a negative surface count " + countText(numSurfaces));
    ByteReader srf = tableAt(file, 0, ofsSurfaces, numSurfaces, kSurfaceHeaderSize, "surface");
    size_t start = srf.pos();
    for (int32_t s = 0; s < numSurfaces; ++s) {
        if (start > bytes.size() || bytes.size() - start < kSurfaceHeaderSize)
            file.error("surface " + countText(s) + " at offset " + std::to_string(start) + " lies outside the file");
        readSurface(file, start, numFrames, frameNames, out);
        ByteReader end(bytes.data(), bytes.size(), fileName);
        end.seek(start + 104);
        int32_t ofsEnd = end.i32();
        // Each surface must move the cursor on, or a lying length would read
        // the same surface forever.
        if (ofsEnd < int32_t(kSurfaceHeaderSize))
            file.error("surface " + countText(s) + " claims a length of " + countText(ofsEnd) + " bytes");
        start += static_cast<size_t>(ofsEnd);
    }
}

}  // namespace

static const bool registered = registerVectorFileFormat({"md3", "MD3 files", &readMd3});

}  // namespace tv

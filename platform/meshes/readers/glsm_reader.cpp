// The engine's own mesh format; its layout is described in glsm_format.h.
#include <cmath>

#include "platform/files/byte_reader.h"
#include "platform/meshes/glsm_format.h"
#include "platform/meshes/vector_file.h"

namespace tv {

namespace {

class In {
public:
    explicit In(ByteReader r) : r_(std::move(r)) {}
    ByteReader& r() { return r_; }

    uint32_t count(uint64_t minEach, const char* what) {
        uint32_t n = r_.u32();
        if (minEach && n > r_.remaining() / minEach)
            r_.error(std::string(what) + " promises " + std::to_string(n) + " entries but only " +
                     std::to_string(r_.remaining()) + " bytes remain");
        return n;
    }
    std::string str() { return std::string(r_.view(count(1, "a text"))); }
    float f32() {
        float v = r_.f32();
        if (!std::isfinite(v)) r_.error("a number is not finite");
        return v;
    }
    TAffineVector vec3() { return {f32(), f32(), f32()}; }
    std::vector<TAffineVector> vec3s(const char* what) {
        std::vector<TAffineVector> v(count(12, what));
        for (TAffineVector& a : v) a = vec3();
        return v;
    }
    TColorVector colour() { return {f32(), f32(), f32(), f32()}; }

private:
    ByteReader r_;
};

void checkPerVertex(In& in, size_t n, size_t vertices, const char* what) {
    if (n != 0 && n != vertices)
        in.r().error(std::string(what) + ": " + std::to_string(n) + " entries for " + std::to_string(vertices) + " vertices");
}

void readMesh(In& in, TMeshModel& out) {
    TMeshObject& m = out.MeshObjects.emplace_back();
    m.Name = in.str();
    m.Visible = in.r().u8() != 0;
    uint8_t mode = in.r().u8();
    if (mode > 2) in.r().error("unknown mesh object mode " + std::to_string(mode));
    m.Mode = static_cast<TMeshObjectMode>(mode);
    m.Vertices = in.vec3s("the vertex list");
    const size_t nv = m.Vertices.size();
    m.Normals = in.vec3s("the normal list");
    checkPerVertex(in, m.Normals.size(), nv, "normals");
    m.TexCoords = in.vec3s("the texture coordinate list");
    checkPerVertex(in, m.TexCoords.size(), nv, "texture coordinates");
    m.LightMapTexCoords.resize(in.count(8, "the lightmap coordinate list"));
    checkPerVertex(in, m.LightMapTexCoords.size(), nv, "lightmap coordinates");
    for (TTexPoint& p : m.LightMapTexCoords) p = {in.f32(), in.f32()};
    m.Colors.resize(in.count(16, "the colour list"));
    checkPerVertex(in, m.Colors.size(), nv, "colours");
    for (TColorVector& c : m.Colors) c = in.colour();
    uint32_t groups = in.count(13, "the face group list");
    for (uint32_t g = 0; g < groups; ++g) {
        TFaceGroup& fg = m.FaceGroups.emplace_back();
        uint8_t fmode = in.r().u8();
        if (fmode > 4) in.r().error("face group " + std::to_string(g) + " has the unknown mode " + std::to_string(fmode));
        fg.Mode = static_cast<TFaceGroupMeshMode>(fmode);
        fg.MaterialName = in.str();
        fg.LightMapIndex = in.r().i32();
        fg.VertexIndices.resize(in.count(4, "a face group's index list"));
        for (uint32_t& i : fg.VertexIndices) {
            i = in.r().u32();
            if (i >= nv)
                in.r().error("face group " + std::to_string(g) + " refers to vertex " + std::to_string(i) + " of " +
                             std::to_string(nv));
        }
    }
    uint32_t morphs = in.count(12, "the morph target list");
    for (uint32_t k = 0; k < morphs; ++k) {
        TMeshMorphTarget& t = m.MorphTargets.emplace_back();
        t.Name = in.str();
        t.Vertices = in.vec3s("a morph target's positions");
        if (t.Vertices.size() != nv)
            in.r().error("morph target " + std::to_string(k) + " has " + std::to_string(t.Vertices.size()) +
                         " positions for " + std::to_string(nv) + " vertices");
        t.Normals = in.vec3s("a morph target's normals");
        checkPerVertex(in, t.Normals.size(), nv, "morph target normals");
    }
    m.BoneWeights.resize(in.count(4, "the bone weight lists"));
    checkPerVertex(in, m.BoneWeights.size(), nv, "bone weight lists");
    for (auto& list : m.BoneWeights) {
        list.resize(in.count(8, "a bone weight list"));
        for (TVertexBoneWeight& w : list) w = {in.r().i32(), in.f32()};
    }
}

void readSkeleton(In& in, TMeshModel& out) {
    TSkeleton& s = out.Skeleton;
    uint32_t bones = in.count(12, "the bone list");
    for (uint32_t i = 0; i < bones; ++i) {
        TSkeletonBone& b = s.Bones.emplace_back();
        b.Name = in.str();
        b.BoneID = in.r().i32();
        b.ParentIndex = in.r().i32();
        if (b.ParentIndex < -1 || b.ParentIndex >= static_cast<int64_t>(bones))
            in.r().error("bone " + std::to_string(i) + " has the parent " + std::to_string(b.ParentIndex) + " of " +
                         std::to_string(bones));
    }
    uint32_t frames = in.count(12, "the skeleton frame list");
    for (uint32_t i = 0; i < frames; ++i) {
        TSkeletonFrame& f = s.Frames.emplace_back();
        f.Name = in.str();
        f.Position = in.vec3s("a frame's positions");
        f.Rotation = in.vec3s("a frame's rotations");
    }
    s.BindPose.Name = in.str();
    s.BindPose.Position = in.vec3s("the bind pose positions");
    s.BindPose.Rotation = in.vec3s("the bind pose rotations");
}

void readGlsm(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out) {
    ByteReader r(bytes.data(), bytes.size(), fileName);
    char magic[4];
    if (!r.has(8)) r.error("too short for a mesh file");
    r.bytes(magic, 4);
    if (std::memcmp(magic, glsm::kMagic, 4) != 0) r.error("not a mesh file of this engine (wrong signature)");
    uint32_t version = r.u32();
    if (version == 0 || version > glsm::kVersion)
        r.error("mesh file version " + std::to_string(version) + " is not supported (up to " +
                std::to_string(glsm::kVersion) + ")");
    const size_t firstMesh = out.MeshObjects.size(), firstLightmap = out.Lightmaps.size();
    for (;;) {
        if (r.atEnd()) r.error("the file ends without its end chunk: it is cut short");
        uint32_t tag = r.u32();
        uint32_t len = r.u32();
        In in(r.sub(len));
        if (tag == glsm::kEnd) break;
        if (tag == glsm::kMesh) readMesh(in, out);
        else if (tag == glsm::kSkeleton) readSkeleton(in, out);
        else if (tag == glsm::kMaterial) {
            TMeshMaterial& m = out.Materials.emplace_back();
            m.Name = in.str();
            m.Ambient = in.colour(), m.Diffuse = in.colour(), m.Specular = in.colour(), m.Emission = in.colour();
            m.Shininess = in.f32();
            m.TextureFile = in.str();
        } else if (tag == glsm::kLightmap) {
            TMeshLightmap& l = out.Lightmaps.emplace_back();
            l.Name = in.str();
            l.Width = in.r().i32(), l.Height = in.r().i32();
            l.RGB.resize(in.count(1, "the lightmap pixels"));
            if (!l.RGB.empty() && (l.Width <= 0 || l.Height <= 0 ||
                                   uint64_t(l.Width) * uint64_t(l.Height) * 3 != l.RGB.size()))
                in.r().error("lightmap \"" + l.Name + "\" holds " + std::to_string(l.RGB.size()) + " bytes for " +
                             std::to_string(l.Width) + " x " + std::to_string(l.Height) + " pixels");
            in.r().bytes(l.RGB.data(), l.RGB.size());
            l.TextureFile = in.str();
        } else if (tag == glsm::kTag) {
            TMeshTag& t = out.Tags.emplace_back();
            t.Name = in.str();
            t.Frames.resize(in.count(64, "a tag's frames"));
            for (TMatrix& m : t.Frames)
                for (int k = 0; k < 16; ++k) m.data()[k] = in.f32();
        }
        // Unknown chunks belong to later versions: their bytes are skipped.
    }
    // Lightmap chunks may follow the meshes that use them, so the indices
    // are checked once the whole file is read.
    const size_t lightmaps = out.Lightmaps.size() - firstLightmap;
    for (size_t m = firstMesh; m < out.MeshObjects.size(); ++m)
        for (size_t g = 0; g < out.MeshObjects[m].FaceGroups.size(); ++g) {
            const int index = out.MeshObjects[m].FaceGroups[g].LightMapIndex;
            if (index >= 0 && static_cast<size_t>(index) >= lightmaps)
                r.error("face group " + std::to_string(g) + " of mesh object " + std::to_string(m - firstMesh) +
                        " uses lightmap " + std::to_string(index) + " of " + std::to_string(lightmaps));
        }
}

const bool registered = registerVectorFileFormat({"glsm", "Native mesh", &readGlsm});

}  // namespace

}  // namespace tv

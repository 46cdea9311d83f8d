#include "platform/meshes/glsm_writer.h"

#include <cstring>
#include <limits>

#include "platform/core/error.h"
#include "platform/meshes/glsm_format.h"
#include "platform/os/file.h"

namespace tv {

namespace {

class Out {
public:
    std::vector<uint8_t> bytes;

    void raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void u8(uint8_t v) { bytes.push_back(v); }
    void u32(uint32_t v) { raw(&v, 4); }  // every supported target is little-endian
    void i32(int32_t v) { raw(&v, 4); }
    void f32(float v) { raw(&v, 4); }
    void count(size_t n) {
        if (n > std::numeric_limits<uint32_t>::max()) fail("the mesh is too large for the mesh file format");
        u32(static_cast<uint32_t>(n));
    }
    void str(const std::string& s) {
        count(s.size());
        raw(s.data(), s.size());
    }
    void vec3s(const std::vector<TAffineVector>& v) {
        count(v.size());
        for (const TAffineVector& a : v) f32(a.x), f32(a.y), f32(a.z);
    }
    void colour(const TColorVector& c) { f32(c.x), f32(c.y), f32(c.z), f32(c.w); }

    // A chunk: its tag, a length filled in when `body` is done, the body.
    template <class F>
    void chunk(uint32_t tag, F body) {
        u32(tag);
        size_t at = bytes.size();
        u32(0);
        body();
        size_t len = bytes.size() - at - 4;
        if (len > std::numeric_limits<uint32_t>::max()) fail("a mesh object is too large for the mesh file format");
        uint32_t l = static_cast<uint32_t>(len);
        std::memcpy(bytes.data() + at, &l, 4);
    }
};

}  // namespace

std::vector<uint8_t> writeGlsm(const TMeshModel& model) {
    Out o;
    o.raw(glsm::kMagic, 4);
    o.u32(glsm::kVersion);
    for (const TMeshObject& m : model.MeshObjects)
        o.chunk(glsm::kMesh, [&] {
            o.str(m.Name);
            o.u8(m.Visible ? 1 : 0);
            o.u8(static_cast<uint8_t>(m.Mode));
            o.vec3s(m.Vertices);
            o.vec3s(m.Normals);
            o.vec3s(m.TexCoords);
            o.count(m.LightMapTexCoords.size());
            for (const TTexPoint& p : m.LightMapTexCoords) o.f32(p[0]), o.f32(p[1]);
            o.count(m.Colors.size());
            for (const TColorVector& c : m.Colors) o.colour(c);
            o.count(m.FaceGroups.size());
            for (const TFaceGroup& fg : m.FaceGroups) {
                o.u8(static_cast<uint8_t>(fg.Mode));
                o.str(fg.MaterialName);
                o.i32(fg.LightMapIndex);
                o.count(fg.VertexIndices.size());
                o.raw(fg.VertexIndices.data(), fg.VertexIndices.size() * 4);
            }
            o.count(m.MorphTargets.size());
            for (const TMeshMorphTarget& t : m.MorphTargets) {
                o.str(t.Name);
                o.vec3s(t.Vertices);
                o.vec3s(t.Normals);
            }
            o.count(m.BoneWeights.size());
            for (const auto& list : m.BoneWeights) {
                o.count(list.size());
                for (const TVertexBoneWeight& w : list) o.i32(w.BoneID), o.f32(w.Weight);
            }
        });
    if (!model.Skeleton.empty())
        o.chunk(glsm::kSkeleton, [&] {
            o.count(model.Skeleton.Bones.size());
            for (const TSkeletonBone& b : model.Skeleton.Bones) o.str(b.Name), o.i32(b.BoneID), o.i32(b.ParentIndex);
            o.count(model.Skeleton.Frames.size());
            for (const TSkeletonFrame& f : model.Skeleton.Frames) {
                o.str(f.Name);
                o.vec3s(f.Position);
                o.vec3s(f.Rotation);
            }
            o.str(model.Skeleton.BindPose.Name);
            o.vec3s(model.Skeleton.BindPose.Position);
            o.vec3s(model.Skeleton.BindPose.Rotation);
        });
    for (const TMeshMaterial& m : model.Materials)
        o.chunk(glsm::kMaterial, [&] {
            o.str(m.Name);
            o.colour(m.Ambient), o.colour(m.Diffuse), o.colour(m.Specular), o.colour(m.Emission);
            o.f32(m.Shininess);
            o.str(m.TextureFile);
        });
    for (const TMeshLightmap& l : model.Lightmaps)
        o.chunk(glsm::kLightmap, [&] {
            o.str(l.Name);
            o.i32(l.Width), o.i32(l.Height);
            o.count(l.RGB.size());
            o.raw(l.RGB.data(), l.RGB.size());
            o.str(l.TextureFile);
        });
    for (const TMeshTag& t : model.Tags)
        o.chunk(glsm::kTag, [&] {
            o.str(t.Name);
            o.count(t.Frames.size());
            for (const TMatrix& m : t.Frames) o.raw(m.data(), 64);
        });
    o.chunk(glsm::kEnd, [] {});
    return std::move(o.bytes);
}

void saveGlsm(const TMeshModel& model, const std::string& fileName) {
    std::vector<uint8_t> bytes = writeGlsm(model);
    os::writeDiskFile(fileName, bytes.data(), bytes.size());
}

}  // namespace tv

#pragma once
// The mesh model that model readers fill and that freeforms and actors draw:
// mesh objects with face groups, morph targets (animation frames of vertex
// positions) and a skeleton with frames and bone weights, plus the materials
// and lightmaps the file names.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/vector_math.h"

namespace tv {

using TTexPoint = std::array<float, 2>;  // S, T

enum class TMeshObjectMode { momTriangles, momTriangleStrip, momFaceGroups };
enum class TFaceGroupMeshMode { fgmmTriangles, fgmmTriangleStrip, fgmmFlatTriangles, fgmmTriangleFan, fgmmQuads };

struct TFaceGroup {
    TFaceGroupMeshMode Mode = TFaceGroupMeshMode::fgmmTriangles;
    std::vector<uint32_t> VertexIndices;  // into the mesh object's vertex lists
    std::string MaterialName;             // empty: none
    int LightMapIndex = -1;               // into the model's lightmaps; -1: none

    int TriangleCount() const;
};

// One animation frame of a morphing mesh object: a full set of positions
// (and normals, when the format has them) for its vertices.
struct TMeshMorphTarget {
    std::string Name;
    std::vector<TAffineVector> Vertices;
    std::vector<TAffineVector> Normals;
};

// The morph targets of a mesh object, shared between copies until one of
// them is changed: a copied actor owns its mesh as far as anyone can tell,
// but a crowd of copies holds the frames once. Reading through a const
// reference never copies; any non-const access first takes a copy of its
// own when the list is shared.
class TMorphTargets {
public:
    using List = std::vector<TMeshMorphTarget>;

    size_t size() const { return list_ ? list_->size() : 0; }
    bool empty() const { return size() == 0; }
    const TMeshMorphTarget& operator[](size_t i) const { return (*list_)[i]; }
    const TMeshMorphTarget& front() const { return list_->front(); }
    const TMeshMorphTarget& back() const { return list_->back(); }
    List::const_iterator begin() const { return read().begin(); }
    List::const_iterator end() const { return read().end(); }

    TMeshMorphTarget& operator[](size_t i) { return own()[i]; }
    TMeshMorphTarget& front() { return own().front(); }
    TMeshMorphTarget& back() { return own().back(); }
    List::iterator begin() { return own().begin(); }
    List::iterator end() { return own().end(); }
    void push_back(TMeshMorphTarget t) { own().push_back(std::move(t)); }
    template <class... A>
    TMeshMorphTarget& emplace_back(A&&... a) { return own().emplace_back(std::forward<A>(a)...); }
    void reserve(size_t n) { own().reserve(n); }
    void clear() { list_.reset(), cache_.reset(); }

    // True when this list and `other` hold the same frames in one store.
    bool sharesWith(const TMorphTargets& other) const { return list_ && list_ == other.list_; }

    // What a drawer made from these frames (GPU buffers, say), kept with
    // them and shared as they are; dropped when the frames change.
    std::shared_ptr<void>& DrawingCache() const { return cache_; }

private:
    const List& read() const {
        static const List none;
        return list_ ? *list_ : none;
    }
    List& own() {
        cache_.reset();
        if (!list_) list_ = std::make_shared<List>();
        else if (list_.use_count() > 1) list_ = std::make_shared<List>(*list_);
        return *list_;
    }
    std::shared_ptr<List> list_;
    mutable std::shared_ptr<void> cache_;
};

struct TVertexBoneWeight {
    int BoneID = 0;
    float Weight = 1;
};

struct TMeshObject {
    std::string Name;
    bool Visible = true;
    TMeshObjectMode Mode = TMeshObjectMode::momFaceGroups;

    std::vector<TAffineVector> Vertices;
    std::vector<TAffineVector> Normals;           // empty, or one per vertex
    std::vector<TAffineVector> TexCoords;         // S, T first; empty or one per vertex
    std::vector<TTexPoint> LightMapTexCoords;     // empty or one per vertex
    std::vector<TColorVector> Colors;             // empty or one per vertex
    std::vector<TFaceGroup> FaceGroups;           // used in momFaceGroups mode
    TMorphTargets MorphTargets;                  // animation frames, if any
    std::vector<std::vector<TVertexBoneWeight>> BoneWeights;  // empty or one list per vertex

    int TriangleCount() const;
};

struct TSkeletonBone {
    std::string Name;
    int BoneID = 0;
    int ParentIndex = -1;  // index into TSkeleton::Bones; -1 for a root
    TColorVector Color{1, 1, 1, 1};  // for the skeleton overlay
};

// One pose of the skeleton: for each bone (by BoneID), its position and its
// rotation as Euler angles in radians (X, then Y, then Z), both relative to
// its parent bone.
struct TSkeletonFrame {
    std::string Name;
    std::vector<TAffineVector> Position;
    std::vector<TAffineVector> Rotation;
};

struct TSkeleton {
    std::vector<TSkeletonBone> Bones;
    std::vector<TSkeletonFrame> Frames;
    // The pose the vertices are modelled in, when the format gives one apart
    // from its animation frames (MilkShape's joint rest pose); empty when
    // frame 0 is that pose.
    TSkeletonFrame BindPose;
    bool empty() const { return Bones.empty() && Frames.empty(); }
};

// A material as the file describes it; the loader adds it to the mesh's
// material library when the library lacks one of that name.
struct TMeshMaterial {
    std::string Name;
    TColorVector Ambient{0.2f, 0.2f, 0.2f, 1};
    TColorVector Diffuse{0.8f, 0.8f, 0.8f, 1};
    TColorVector Specular{0, 0, 0, 1};
    TColorVector Emission{0, 0, 0, 1};
    float Shininess = 0;      // 0..128
    std::string TextureFile;  // as the file names it; empty for none
};

// A lightmap the file carries: either pixels (RGB, rows bottom-up as OpenGL
// takes them) or the name of a picture file.
struct TMeshLightmap {
    std::string Name;
    int Width = 0, Height = 0;
    std::vector<uint8_t> RGB;
    std::string TextureFile;
};

// A named attachment point per frame (a Quake 3 tag).
struct TMeshTag {
    std::string Name;
    std::vector<TMatrix> Frames;  // one row-vector matrix per animation frame
};

struct TMeshModel {
    std::vector<TMeshObject> MeshObjects;
    TSkeleton Skeleton;
    std::vector<TMeshMaterial> Materials;
    std::vector<TMeshLightmap> Lightmaps;
    std::vector<TMeshTag> Tags;

    void clear() { *this = TMeshModel(); }
};

}  // namespace tv

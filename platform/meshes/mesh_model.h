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

// Where the frames of a morph target list come from when a reader keeps
// them in the file's compact form: each frame is decoded the first time it
// is read.
class TMorphFrameSource {
public:
    virtual ~TMorphFrameSource() = default;
    // Fills frame `i`'s vertices and normals (its name is set already).
    virtual void decode(size_t i, TMeshMorphTarget& into) const = 0;
};

// The morph targets of a mesh object, shared between copies until one of
// them is changed: a copied actor owns its mesh as far as anyone can tell,
// but a crowd of copies holds the frames once. Reading through a const
// reference never copies; any non-const access first takes a copy of its
// own when the list is shared. Frames a reader left compact are decoded at
// their first read, once for every list that shares them.
class TMorphTargets {
public:
    using List = std::vector<TMeshMorphTarget>;

    size_t size() const { return store_ ? store_->targets.size() : 0; }
    bool empty() const { return size() == 0; }
    const TMeshMorphTarget& operator[](size_t i) const { return ready(i); }
    const TMeshMorphTarget& front() const { return ready(0); }
    const TMeshMorphTarget& back() const { return ready(size() - 1); }
    List::const_iterator begin() const { return readAll().begin(); }
    List::const_iterator end() const { return readAll().end(); }
    // A frame's name, without decoding the frame.
    const std::string& NameOf(size_t i) const { return store_->targets[i].Name; }

    TMeshMorphTarget& operator[](size_t i) { return own()[i]; }
    TMeshMorphTarget& front() { return own().front(); }
    TMeshMorphTarget& back() { return own().back(); }
    List::iterator begin() { return own().begin(); }
    List::iterator end() { return own().end(); }
    void push_back(TMeshMorphTarget t) { own().push_back(std::move(t)); }
    template <class... A>
    TMeshMorphTarget& emplace_back(A&&... a) { return own().emplace_back(std::forward<A>(a)...); }
    void reserve(size_t n) { own().reserve(n); }
    void clear() { store_.reset(), cache_.reset(); }

    // Frames named `names`, each decoded from `source` when first read.
    void SetSource(const std::vector<std::string>& names, std::shared_ptr<const TMorphFrameSource> source) {
        cache_.reset();
        store_ = std::make_shared<Store>();
        store_->targets.resize(names.size());
        for (size_t i = 0; i < names.size(); ++i) store_->targets[i].Name = names[i];
        store_->decoded.assign(names.size(), 0);
        store_->source = std::move(source);
    }
    // How many frames have been decoded (all of them for a list held in full).
    size_t DecodedCount() const {
        if (!store_) return 0;
        if (!store_->source) return store_->targets.size();
        size_t n = 0;
        for (char d : store_->decoded) n += d != 0;
        return n;
    }

    // True when this list and `other` hold the same frames in one store.
    bool sharesWith(const TMorphTargets& other) const { return store_ && store_ == other.store_; }

    // What a drawer made from these frames (GPU buffers, say), kept with
    // them and shared as they are; dropped when the frames change.
    std::shared_ptr<void>& DrawingCache() const { return cache_; }

private:
    struct Store {
        List targets;
        std::vector<char> decoded;                        // per frame, while a source is left
        std::shared_ptr<const TMorphFrameSource> source;  // null: every frame is decoded
    };
    const TMeshMorphTarget& ready(size_t i) const {
        Store& s = *store_;
        if (s.source && !s.decoded[i]) {
            s.source->decode(i, s.targets[i]);
            s.decoded[i] = 1;
        }
        return s.targets[i];
    }
    const List& readAll() const {
        static const List none;
        if (!store_) return none;
        if (store_->source) {
            for (size_t i = 0; i < store_->targets.size(); ++i) ready(i);
            store_->source.reset();
            store_->decoded.clear();
        }
        return store_->targets;
    }
    List& own() {
        readAll();
        cache_.reset();
        if (!store_) store_ = std::make_shared<Store>();
        else if (store_.use_count() > 1) store_ = std::make_shared<Store>(*store_);
        return store_->targets;
    }
    std::shared_ptr<Store> store_;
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

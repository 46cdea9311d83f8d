#pragma once
// The mesh model that model readers fill and that freeforms and actors draw:
// mesh objects with face groups, morph targets (animation frames of vertex
// positions) and a skeleton with frames and bone weights, plus the materials
// and lightmaps the file names.
#include <array>
#include <cstdint>
#include <string>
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
    std::vector<TMeshMorphTarget> MorphTargets;   // animation frames, if any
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

#pragma once
// Skeleton poses: bone transformations from a skeleton frame (or a blend of
// two), the bones' global matrices in the model's frame, and skinning of
// mesh vertices by their bone weights.
//
// Frames hold each bone's position and Euler rotation (radians, X then Y
// then Z about fixed axes) relative to its parent, indexed by bone
// identifier. A pose holds the same per identifier.
#include <cstddef>
#include <vector>

#include "platform/meshes/mesh_model.h"

namespace tv {

struct TSkeletonPose {
    std::vector<TAffineVector> Position;  // by bone identifier
    std::vector<TAffineVector> Rotation;  // by bone identifier
};

// The bone's transformation relative to its parent, as a row-vector matrix.
TMatrix boneLocalMatrix(const TAffineVector& position, const TAffineVector& rotation);

// Frame `a` blended toward frame `b` by `t` (0 gives a). Rotations take the
// shorter way round per angle, so a turn across +-pi does not spin the bone
// the long way. Lists of different lengths give the shorter length.
TSkeletonPose interpolatePose(const TSkeletonFrame& a, const TSkeletonFrame& b, float t);

// The global matrix of every bone (by index into `bones`) for `pose`: its
// local matrix times its parent's global matrix. A bone whose identifier
// the pose does not hold stays at its parent's place.
std::vector<TMatrix> globalBoneMatrices(const std::vector<TSkeletonBone>& bones, const TSkeletonPose& pose);

// The inverse of a matrix made of a rotation and a translation.
TMatrix rigidInverse(const TMatrix& m);

// Skins `mesh`'s vertices (and normals, when it has them) with `skin`, the
// matrix per bone identifier that takes a bind-pose point to the pose
// (inverse bind global times pose global); an identifier outside `skin`, or
// whose `valid` entry is false, contributes nothing. A vertex with no
// usable weight keeps its bind-pose place.
void skinVertices(const TMeshObject& mesh, const std::vector<TMatrix>& skin, const std::vector<bool>& valid,
                  bool normalizeNormals, std::vector<TAffineVector>& outVertices,
                  std::vector<TAffineVector>& outNormals);

}  // namespace tv

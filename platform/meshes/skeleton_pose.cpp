#include "platform/meshes/skeleton_pose.h"

#include <algorithm>
#include <cmath>

namespace tv {

TMatrix boneLocalMatrix(const TAffineVector& p, const TAffineVector& r) {
    // Row vectors: p' = p * Rx * Ry * Rz, which is Rz * Ry * Rx on columns.
    const float cx = std::cos(r.x), sx = std::sin(r.x);
    const float cy = std::cos(r.y), sy = std::sin(r.y);
    const float cz = std::cos(r.z), sz = std::sin(r.z);
    TMatrix m = TMatrix::identity();
    m[0] = {cy * cz, cy * sz, -sy, 0};
    m[1] = {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0};
    m[2] = {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0};
    m[3] = {p.x, p.y, p.z, 1};
    return m;
}

namespace {
constexpr float kPi = 3.14159265358979323846f;

float lerpAngle(float a, float b, float t) {
    float d = b - a;
    if (d > kPi || d < -kPi) d = std::remainder(d, 2 * kPi);
    return a + d * t;
}
}  // namespace

TSkeletonPose interpolatePose(const TSkeletonFrame& a, const TSkeletonFrame& b, float t) {
    TSkeletonPose p;
    const size_t np = std::min(a.Position.size(), b.Position.size());
    const size_t nr = std::min(a.Rotation.size(), b.Rotation.size());
    p.Position.resize(np);
    p.Rotation.resize(nr);
    if (t == 0) {
        std::copy_n(a.Position.begin(), np, p.Position.begin());
        std::copy_n(a.Rotation.begin(), nr, p.Rotation.begin());
        return p;
    }
    for (size_t i = 0; i < np; ++i) p.Position[i] = a.Position[i] + (b.Position[i] - a.Position[i]) * t;
    for (size_t i = 0; i < nr; ++i)
        for (int k = 0; k < 3; ++k) p.Rotation[i][k] = lerpAngle(a.Rotation[i][k], b.Rotation[i][k], t);
    return p;
}

std::vector<TMatrix> globalBoneMatrices(const std::vector<TSkeletonBone>& bones, const TSkeletonPose& pose) {
    std::vector<TMatrix> global(bones.size(), TMatrix::identity());
    std::vector<char> done(bones.size(), 0);
    std::vector<size_t> chain;
    for (size_t i = 0; i < bones.size(); ++i) {
        // Walk up to the first bone already placed, then place downward; the
        // readers refuse parent loops, and the step bound keeps a damaged
        // list from looping here.
        chain.clear();
        size_t b = i;
        while (!done[b] && chain.size() <= bones.size()) {
            chain.push_back(b);
            const int p = bones[b].ParentIndex;
            if (p < 0 || static_cast<size_t>(p) >= bones.size()) break;
            b = static_cast<size_t>(p);
        }
        for (size_t k = chain.size(); k-- > 0;) {
            const size_t c = chain[k];
            if (done[c]) continue;
            const size_t id = static_cast<size_t>(std::max(bones[c].BoneID, 0));
            TMatrix local = TMatrix::identity();
            if (id < pose.Position.size() && id < pose.Rotation.size())
                local = boneLocalMatrix(pose.Position[id], pose.Rotation[id]);
            const int p = bones[c].ParentIndex;
            global[c] = (p >= 0 && static_cast<size_t>(p) < bones.size() && done[static_cast<size_t>(p)])
                            ? local * global[static_cast<size_t>(p)]
                            : local;
            done[c] = 1;
        }
    }
    return global;
}

TMatrix rigidInverse(const TMatrix& m) {
    TMatrix r = TMatrix::identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m[j][i];
    for (int j = 0; j < 3; ++j) r[3][j] = -(m[3][0] * r[0][j] + m[3][1] * r[1][j] + m[3][2] * r[2][j]);
    return r;
}

void skinVertices(const TMeshObject& mesh, const std::vector<TMatrix>& skin, const std::vector<bool>& valid,
                  bool normalizeNormals, std::vector<TAffineVector>& outV, std::vector<TAffineVector>& outN) {
    const size_t n = mesh.Vertices.size();
    const bool normals = mesh.Normals.size() == n;
    outV.resize(n);
    outN.resize(normals ? n : 0);
    for (size_t i = 0; i < n; ++i) {
        const TAffineVector& v = mesh.Vertices[i];
        TAffineVector pv{0, 0, 0}, pn{0, 0, 0};
        float used = 0;
        if (i < mesh.BoneWeights.size())
            for (const TVertexBoneWeight& w : mesh.BoneWeights[i]) {
                if (w.BoneID < 0 || static_cast<size_t>(w.BoneID) >= skin.size() || !valid[static_cast<size_t>(w.BoneID)])
                    continue;
                const TMatrix& m = skin[static_cast<size_t>(w.BoneID)];
                pv = pv + TAffineVector{v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + m[3][0],
                                        v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + m[3][1],
                                        v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + m[3][2]} *
                              w.Weight;
                if (normals) {
                    const TAffineVector& a = mesh.Normals[i];
                    pn = pn + TAffineVector{a.x * m[0][0] + a.y * m[1][0] + a.z * m[2][0],
                                            a.x * m[0][1] + a.y * m[1][1] + a.z * m[2][1],
                                            a.x * m[0][2] + a.y * m[1][2] + a.z * m[2][2]} *
                                  w.Weight;
                }
                used += w.Weight;
            }
        if (used > 0) {
            outV[i] = pv;
            if (normals) outN[i] = normalizeNormals ? normalized(pn) : pn;
        } else {
            outV[i] = v;
            if (normals) outN[i] = mesh.Normals[i];
        }
    }
}

}  // namespace tv

#include "platform/meshes/mesh_model.h"

namespace tv {

namespace {
int atLeastZero(int64_t n) { return n < 0 ? 0 : static_cast<int>(n); }
}  // namespace

int TFaceGroup::TriangleCount() const {
    int64_t n = static_cast<int64_t>(VertexIndices.size());
    switch (Mode) {
        case TFaceGroupMeshMode::fgmmTriangles:
        case TFaceGroupMeshMode::fgmmFlatTriangles: return atLeastZero(n / 3);
        case TFaceGroupMeshMode::fgmmTriangleStrip:
        case TFaceGroupMeshMode::fgmmTriangleFan: return atLeastZero(n - 2);
        case TFaceGroupMeshMode::fgmmQuads: return atLeastZero(n / 2);
    }
    return 0;
}

int TMeshObject::TriangleCount() const {
    int64_t n = static_cast<int64_t>(Vertices.size());
    switch (Mode) {
        case TMeshObjectMode::momTriangles: return atLeastZero(n / 3);
        case TMeshObjectMode::momTriangleStrip: return atLeastZero(n - 2);
        case TMeshObjectMode::momFaceGroups: {
            int64_t sum = 0;
            for (const TFaceGroup& fg : FaceGroups) sum += fg.TriangleCount();
            return atLeastZero(sum);
        }
    }
    return 0;
}

}  // namespace tv

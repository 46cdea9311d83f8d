#include "platform/meshes/readers/reader_support.h"

namespace tv::readers {

std::string besideModel(const std::string& modelFile, const std::string& name) {
    bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'));
    size_t slash = modelFile.find_last_of("/\\");
    if (absolute || slash == std::string::npos) return name;
    return modelFile.substr(0, slash + 1) + name;
}

TFaceGroup& triangleGroupFor(TMeshObject& mesh, const std::string& material) {
    for (TFaceGroup& fg : mesh.FaceGroups)
        if (fg.Mode == TFaceGroupMeshMode::fgmmTriangles && fg.MaterialName == material) return fg;
    TFaceGroup& fg = mesh.FaceGroups.emplace_back();
    fg.MaterialName = material;
    return fg;
}

namespace {
void addTriangle(std::vector<TAffineVector>& n, const std::vector<TAffineVector>& v, uint32_t a, uint32_t b,
                 uint32_t c) {
    if (a >= v.size() || b >= v.size() || c >= v.size()) return;
    TAffineVector f = cross(v[b] - v[a], v[c] - v[a]);
    n[a] = n[a] + f;
    n[b] = n[b] + f;
    n[c] = n[c] + f;
}
}  // namespace

void computeNormals(TMeshObject& mesh) {
    const std::vector<TAffineVector>& v = mesh.Vertices;
    std::vector<TAffineVector> n(v.size(), TAffineVector{0, 0, 0});
    auto each = [&](const std::vector<uint32_t>& idx, TFaceGroupMeshMode mode) {
        switch (mode) {
            case TFaceGroupMeshMode::fgmmTriangles:
            case TFaceGroupMeshMode::fgmmFlatTriangles:
                for (size_t i = 0; i + 2 < idx.size(); i += 3) addTriangle(n, v, idx[i], idx[i + 1], idx[i + 2]);
                break;
            case TFaceGroupMeshMode::fgmmTriangleStrip:
                for (size_t i = 0; i + 2 < idx.size(); ++i) {
                    if (i % 2 == 0) addTriangle(n, v, idx[i], idx[i + 1], idx[i + 2]);
                    else addTriangle(n, v, idx[i + 1], idx[i], idx[i + 2]);
                }
                break;
            case TFaceGroupMeshMode::fgmmTriangleFan:
                for (size_t i = 1; i + 1 < idx.size(); ++i) addTriangle(n, v, idx[0], idx[i], idx[i + 1]);
                break;
            case TFaceGroupMeshMode::fgmmQuads:
                for (size_t i = 0; i + 3 < idx.size(); i += 4) {
                    addTriangle(n, v, idx[i], idx[i + 1], idx[i + 2]);
                    addTriangle(n, v, idx[i], idx[i + 2], idx[i + 3]);
                }
                break;
        }
    };
    switch (mesh.Mode) {
        case TMeshObjectMode::momTriangles:
            for (uint32_t i = 0; i + 2 < v.size(); i += 3) addTriangle(n, v, i, i + 1, i + 2);
            break;
        case TMeshObjectMode::momTriangleStrip: {
            std::vector<uint32_t> idx(v.size());
            for (uint32_t i = 0; i < idx.size(); ++i) idx[i] = i;
            each(idx, TFaceGroupMeshMode::fgmmTriangleStrip);
            break;
        }
        case TMeshObjectMode::momFaceGroups:
            for (const TFaceGroup& fg : mesh.FaceGroups) each(fg.VertexIndices, fg.Mode);
            break;
    }
    for (TAffineVector& x : n) x = normalized(x);
    mesh.Normals = std::move(n);
}

}  // namespace tv::readers

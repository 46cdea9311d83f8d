#include "platform/meshes/mesh_edit.h"

#include "platform/core/error.h"

namespace tv {

namespace {
[[noreturn]] void outOfRange(const char* what, int index, size_t count) {
    fail(std::string(what) + " index " + std::to_string(index) + " is out of range: there " +
         (count == 1 ? "is 1" : "are " + std::to_string(count)));
}
}  // namespace

TMeshObject& meshObjectAt(TGLBaseMesh& mesh, int index) {
    auto& list = mesh.MeshObjects();
    if (index < 0 || static_cast<size_t>(index) >= list.size()) outOfRange("mesh object", index, list.size());
    return list[static_cast<size_t>(index)];
}

TFaceGroup& faceGroupAt(TGLBaseMesh& mesh, int meshIndex, int groupIndex) {
    TMeshObject& m = meshObjectAt(mesh, meshIndex);
    if (groupIndex < 0 || static_cast<size_t>(groupIndex) >= m.FaceGroups.size())
        outOfRange("face group", groupIndex, m.FaceGroups.size());
    return m.FaceGroups[static_cast<size_t>(groupIndex)];
}

void setMeshObjectVisible(TGLBaseMesh& mesh, int index, bool visible) {
    meshObjectAt(mesh, index).Visible = visible;
    mesh.StructureChanged();
}

void copyTexCoordsToLightmap(TGLBaseMesh& target, int targetIndex, TGLBaseMesh& source, int sourceIndex) {
    TMeshObject& dst = meshObjectAt(target, targetIndex);
    const TMeshObject& src = meshObjectAt(source, sourceIndex);
    // Built aside first: target and source may be the same mesh object.
    std::vector<TTexPoint> coords;
    coords.reserve(src.TexCoords.size());
    for (const TAffineVector& t : src.TexCoords) coords.push_back({t.x, t.y});
    dst.LightMapTexCoords = std::move(coords);
}

}  // namespace tv

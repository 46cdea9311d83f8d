#pragma once
// Host-facing operations on a loaded mesh, with the index checks the host
// relies on: a mesh or face group index outside the lists is a clear failure.
#include "platform/meshes/base_mesh.h"

namespace tv {

TMeshObject& meshObjectAt(TGLBaseMesh& mesh, int index);
TFaceGroup& faceGroupAt(TGLBaseMesh& mesh, int meshIndex, int groupIndex);

// Shows or hides one mesh object; a structure change follows so the next
// draw rebuilds from the changed data.
void setMeshObjectVisible(TGLBaseMesh& mesh, int index, bool visible);

// The target mesh object's lightmap coordinates become the S and T of the
// source mesh object's texture coordinates (one per source entry). No
// structure change: an already drawn mesh shows them after its next one.
void copyTexCoordsToLightmap(TGLBaseMesh& target, int targetIndex, TGLBaseMesh& source, int sourceIndex);

}  // namespace tv

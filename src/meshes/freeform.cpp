// Freeforms: static meshes loaded from model files, their mesh objects and
// face groups.
#include "platform/materials/material.h"
#include "platform/meshes/freeform.h"
#include "platform/meshes/mesh_edit.h"
#include "src/engine/state.h"
#include "src/frame/args.h"
#include "src/frame/create.h"
#include "src/frame/guard.h"
#include "torvane.h"

using namespace tv;
using tv::frame::guard;

double TV_CALL FreeformCreate(const char* fileName, double matlib, double lightmapLib, double parent) {
    return guard([&] {
        std::string name = frame::textIn(fileName);
        TGLMaterialLibrary* materials = frame::getOrNull<TGLMaterialLibrary>(matlib);
        TGLMaterialLibrary* lightmaps = frame::getOrNull<TGLMaterialLibrary>(lightmapLib);
        auto& ff = frame::createSceneObject<TGLFreeForm>(engine::scene(), parent);
        ff.SetMaterialLibrary(materials);
        ff.SetLightmapLibrary(lightmaps);
        ff.LoadFromFile(name);
        return frame::handleOf(&ff);
    });
}

double TV_CALL FreeformMeshObjectsCount(double freeform) {
    return guard([&] { return static_cast<double>(frame::get<TGLBaseMesh>(freeform).MeshObjects().size()); });
}

double TV_CALL FreeformMeshSetVisible(double freeform, double mesh, double visible) {
    return guard([&] {
        setMeshObjectVisible(frame::get<TGLBaseMesh>(freeform), frame::toInt(mesh), frame::toFlag(visible));
        return 1.0;
    });
}

double TV_CALL FreeformMeshSetSecondCoords(double target, double targetMesh, double source, double sourceMesh) {
    return guard([&] {
        copyTexCoordsToLightmap(frame::get<TGLBaseMesh>(target), frame::toInt(targetMesh),
                                frame::get<TGLBaseMesh>(source), frame::toInt(sourceMesh));
        return 1.0;
    });
}

double TV_CALL FreeformMeshTriangleCount(double freeform, double mesh) {
    return guard([&] {
        return static_cast<double>(meshObjectAt(frame::get<TGLBaseMesh>(freeform), frame::toInt(mesh)).TriangleCount());
    });
}

double TV_CALL FreeformFaceGroupsCount(double freeform, double mesh) {
    return guard([&] {
        return static_cast<double>(meshObjectAt(frame::get<TGLBaseMesh>(freeform), frame::toInt(mesh)).FaceGroups.size());
    });
}

double TV_CALL FreeformFaceGroupTriangleCount(double freeform, double mesh, double faceGroup) {
    return guard([&] {
        TGLBaseMesh& m = frame::get<TGLBaseMesh>(freeform);
        return static_cast<double>(faceGroupAt(m, frame::toInt(mesh), frame::toInt(faceGroup)).TriangleCount());
    });
}

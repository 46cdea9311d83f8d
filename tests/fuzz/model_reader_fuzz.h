#pragma once
// The one fuzz body every model reader shares: arbitrary bytes must either
// fail with an engine error or give a model that drawing can trust (every
// index inside its list, every per-vertex list as long as the vertices).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/core/error.h"
#include "platform/meshes/vector_file.h"

namespace tvfuzz {

template <class List>
inline void requirePerVertex(const List& list, size_t vertices) {
    if (!list.empty() && list.size() != vertices) std::abort();
}

inline void checkModel(const tv::TMeshModel& model) {
    for (const tv::TMeshObject& m : model.MeshObjects) {
        const size_t n = m.Vertices.size();
        for (const tv::TFaceGroup& fg : m.FaceGroups) {
            for (uint32_t i : fg.VertexIndices)
                if (i >= n) std::abort();
            if (fg.LightMapIndex >= static_cast<int>(model.Lightmaps.size())) std::abort();
        }
        requirePerVertex(m.Normals, n);
        requirePerVertex(m.TexCoords, n);
        requirePerVertex(m.LightMapTexCoords, n);
        requirePerVertex(m.Colors, n);
        requirePerVertex(m.BoneWeights, n);
        for (const tv::TMeshMorphTarget& t : m.MorphTargets) {
            if (t.Vertices.size() != n) std::abort();
            requirePerVertex(t.Normals, n);
        }
    }
    for (const tv::TSkeletonBone& b : model.Skeleton.Bones)
        if (b.ParentIndex >= static_cast<int>(model.Skeleton.Bones.size())) std::abort();
}

inline int fuzzModelReader(const char* fileName, const uint8_t* data, size_t size) {
    const tv::VectorFileFormat& format = tv::findVectorFileFormat(fileName);
    std::vector<uint8_t> bytes(data, data + size);
    tv::TMeshModel model;
    try {
        format.Read(bytes, fileName, model);
    } catch (const tv::EngineError&) {
        return 0;
    }
    checkModel(model);
    return 0;
}

}  // namespace tvfuzz

#define TV_MODEL_READER_FUZZ(fileName)                                          \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {  \
        return tvfuzz::fuzzModelReader(fileName, data, size);                  \
    }

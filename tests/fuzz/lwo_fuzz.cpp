// Feeds arbitrary bytes to the lwo reader: it must fail cleanly or build a
// model whose face-group indices, bone weights and morph targets all match
// their mesh object's vertex list.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/core/error.h"
#include "platform/meshes/vector_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const tv::VectorFileFormat& format = tv::findVectorFileFormat("fuzz.lwo");
    std::vector<uint8_t> bytes(data, data + size);
    tv::TMeshModel model;
    try {
        format.Read(bytes, "fuzz.lwo", model);
    } catch (const tv::EngineError&) {
        return 0;
    }
    for (const tv::TMeshObject& m : model.MeshObjects) {
        for (const tv::TFaceGroup& fg : m.FaceGroups)
            for (uint32_t i : fg.VertexIndices)
                if (i >= m.Vertices.size()) std::abort();
        if (!m.BoneWeights.empty() && m.BoneWeights.size() != m.Vertices.size()) std::abort();
        for (const tv::TMeshMorphTarget& t : m.MorphTargets)
            if (t.Vertices.size() != m.Vertices.size()) std::abort();
    }
    for (const tv::TSkeletonBone& b : model.Skeleton.Bones)
        if (b.ParentIndex >= static_cast<int>(model.Skeleton.Bones.size())) std::abort();
    return 0;
}

// Feeds arbitrary bytes to the obj reader: it must fail cleanly or build a
// model whose face-group indices all lie inside their vertex lists.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/core/error.h"
#include "platform/meshes/vector_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const tv::VectorFileFormat& format = tv::findVectorFileFormat("fuzz.obj");
    std::vector<uint8_t> bytes(data, data + size);
    tv::TMeshModel model;
    try {
        format.Read(bytes, "fuzz.obj", model);
    } catch (const tv::EngineError&) {
        return 0;
    }
    for (const tv::TMeshObject& m : model.MeshObjects)
        for (const tv::TFaceGroup& fg : m.FaceGroups)
            for (uint32_t i : fg.VertexIndices)
                if (i >= m.Vertices.size()) std::abort();
    return 0;
}

// Any bytes given to the nmf reader either load or fail with an engine
// error: never a crash, a hang or an out-of-bounds access.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/error.h"
#include "platform/meshes/vector_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const tv::VectorFileFormat& format = tv::findVectorFileFormat("fuzz.nmf");
    std::vector<uint8_t> bytes(data, data + size);
    tv::TMeshModel model;
    try {
        format.Read(bytes, "fuzz.nmf", model);
    } catch (const tv::EngineError&) {
    }
    return 0;
}

// Arbitrary bytes given to the tag-list reader: an engine error, or a list
// whose every frame and tag a matrix lookup may read.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/core/error.h"
#include "platform/meshes/md3_tag_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tv::TMD3TagList list;
    try {
        list.LoadFromBytes(std::vector<uint8_t>(data, data + size), "fuzz.md3");
    } catch (const tv::EngineError&) {
        return 0;
    }
    if (list.Tags().size() != static_cast<size_t>(list.FrameCount()) * static_cast<size_t>(list.TagCount())) std::abort();
    // Without tags a frame count is only a number (a file may claim 2^31
    // frames of nothing); with tags, frames x tags records are in the file.
    if (list.Tags().empty()) return 0;
    for (int f = -1; f <= list.FrameCount(); ++f)
        for (const tv::TMD3Tag& t : list.Tags()) (void)list.GetTagMatrix(t.Name, f);
    return 0;
}

// Any bytes, decoded as TGA: a failure must be an EngineError, never a crash,
// an out-of-bounds access or an allocation the bytes cannot justify.
#include <cstddef>
#include <cstdint>

#include "platform/core/error.h"
#include "platform/images/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        tv::TPicture p = tv::decodePicture(data, size, tv::TPictureFormat::tga, "fuzz.tga");
        if (p.RGBA.size() != size_t(p.Width) * size_t(p.Height) * 4) __builtin_trap();
    } catch (const tv::EngineError&) {
    }
    return 0;
}

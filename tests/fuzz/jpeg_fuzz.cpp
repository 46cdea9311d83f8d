// Any bytes, decoded as JPEG: a failure must be an EngineError, never a crash,
// an out-of-bounds access or an allocation the bytes cannot justify. The same
// bytes decoded in three bands on three threads must give the same outcome
// and, on success, the same pixels.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/error.h"
#include "platform/images/picture.h"
#include "platform/images/picture_codecs.h"

namespace {

// The error text, or empty with `out` set on success.
std::string decode(const uint8_t* data, size_t size, int bands, tv::TPicture& out) {
    try {
        out = tv::images::decodeJpeg(data, size, "fuzz.jpeg", bands);
        if (out.RGBA.size() != size_t(out.Width) * size_t(out.Height) * 4) __builtin_trap();
        return {};
    } catch (const tv::EngineError& e) {
        return e.what();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tv::TPicture one, three;
    const std::string a = decode(data, size, 1, one);
    const std::string b = decode(data, size, 3, three);
    if (a.empty() != b.empty()) __builtin_trap();
    if (a.empty() && one.RGBA != three.RGBA) __builtin_trap();
    return 0;
}

// Any bytes, as lines of the texture-combiner notation: a line either
// compiles to a stage within the driver's units or fails with an
// ETexCombinerError whose message stays short, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/materials/texcombine_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tv::TShaderDriver d;
    d.multitexture = d.combine = true;
    d.textureUnits = 1 + (size ? data[0] % 8 : 0);
    d.crossbar = size > 1 && (data[1] & 1);
    d.dot3 = size > 1 && (data[1] & 2);
    std::vector<std::string> lines(1);
    for (size_t i = 2; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += char(data[i]);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        try {
            tv::TCombinerStage st = tv::compileTexCombiner(lines[i], int(i + 1), d);
            if (st.unit < 0 || st.unit >= d.textureUnits || st.argCount < 1 || st.argCount > 3) __builtin_trap();
        } catch (const tv::ETexCombinerError& e) {
            if (std::strlen(e.what()) > 400) __builtin_trap();
        }
    }
    return 0;
}

#pragma once
// The engine's live GL object counts, per kind, read through the library's
// test-only diagnostic symbol (not an export of the table).
#include <array>
#include <string>

extern "C" long tvDiagnosticLiveGLObjects(int kind);

namespace tv::test {

inline constexpr const char* kGLObjectKinds[] = {"texture",      "buffer", "list",    "framebuffer",
                                                 "renderbuffer", "query",  "program", "shader"};
inline constexpr int kGLObjectKindCount = 8;

using GLCounts = std::array<long, kGLObjectKindCount>;

inline GLCounts liveGLObjects() {
    GLCounts c{};
    for (int k = 0; k < kGLObjectKindCount; ++k) c[size_t(k)] = tvDiagnosticLiveGLObjects(k);
    return c;
}

inline std::string describe(const GLCounts& c) {
    std::string s;
    for (int k = 0; k < kGLObjectKindCount; ++k)
        s += std::string(k ? ", " : "") + kGLObjectKinds[k] + " " + std::to_string(c[size_t(k)]);
    return s;
}

}  // namespace tv::test

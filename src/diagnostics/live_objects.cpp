// Diagnostics for tests, outside the export table: no host calls these, and
// the Windows DLL does not export them. A test declares what it uses itself
// (tests/support/gl_counts.h).
#include "platform/render/gl_object.h"

#if defined(_WIN32)
#define TV_DIAGNOSTIC extern "C"
#else
#define TV_DIAGNOSTIC extern "C" __attribute__((visibility("default")))
#endif

// How many GL names of a kind (gl::ObjectKind's order: texture, buffer, list,
// framebuffer, renderbuffer, query, program, shader) the engine holds; -1 for
// a kind that does not exist.
TV_DIAGNOSTIC long tvDiagnosticLiveGLObjects(int kind);

long tvDiagnosticLiveGLObjects(int kind) {
    if (kind < 0 || kind >= static_cast<int>(tv::gl::ObjectKind::Count)) return -1;
    return tv::gl::liveCount(static_cast<tv::gl::ObjectKind>(kind));
}

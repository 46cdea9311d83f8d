#include "platform/render/render_stats.h"

namespace tv {

namespace {
// Every render runs on the host's thread; nested renders take turns through
// the scopes.
TDrawCounts* gDrawCounts = nullptr;
TRenderStats* gRenderStats = nullptr;
}  // namespace

uint64_t trianglesOf(GLenum mode, uint64_t count) {
    switch (mode) {
        case GL_TRIANGLES:
            return count / 3;
        case GL_TRIANGLE_STRIP:
        case GL_TRIANGLE_FAN:
        case GL_POLYGON:
            return count >= 3 ? count - 2 : 0;
        case GL_QUADS:
            return count / 4 * 2;
        case GL_QUAD_STRIP:
            return count >= 4 ? (count - 2) / 2 * 2 : 0;
        default:  // points and lines
            return 0;
    }
}

TDrawCounts* activeDrawCounts() { return gDrawCounts; }
TRenderStats* activeRenderStats() { return gRenderStats; }

TDrawCountScope::TDrawCountScope(TDrawCounts* target) : previous_(gDrawCounts) { gDrawCounts = target; }
TDrawCountScope::~TDrawCountScope() { gDrawCounts = previous_; }

TRenderStatsScope::TRenderStatsScope(TRenderStats* target)
    : previous_(gRenderStats), draws_(target ? &target->draws : nullptr) {
    gRenderStats = target;
}
TRenderStatsScope::~TRenderStatsScope() { gRenderStats = previous_; }

}  // namespace tv

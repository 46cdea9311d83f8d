#pragma once
// Processor work an object's drawing starts with, done ahead for many
// siblings at once and spread over the processors.
//
// Some objects spend most of their draw on work that needs no GL: an actor
// poses its mesh and finds which of its triangles can show. Drawn one by
// one, that work runs on the drawing thread between draw calls. The render
// pass instead hands every such child of a parent, with the model-view it
// will draw it with, to PrepareDrawingsInParallel before it draws any of
// them; each object then finds its work done when its turn comes. An
// object must check that what it prepared still fits when it draws (the
// same pose, the same matrices) and do the work itself when it does not,
// so preparing changes no pixel, only where the work is done.
#include <vector>

#include "platform/core/vector_math.h"

namespace tv {

struct TGLRenderContextInfo;

class TGLPreparedDrawing {
public:
    virtual ~TGLPreparedDrawing() = default;
    // On the drawing thread, before any worker starts, for the draw about
    // to come with `modelView`: what must not run on two threads at once
    // (shared data read for the first time, say). False: nothing to do.
    virtual bool BeginPrepare(const TGLRenderContextInfo& rci, const TMatrix& modelView) = 0;
    // On any thread, at the same time as other objects' Prepare (never
    // this object's own twice at once); touches no GL and nothing another
    // object prepares. Must not throw.
    virtual void Prepare() noexcept = 0;
};

// Fewer objects than this are left to prepare themselves as they draw: the
// threads cost more than the work.
inline constexpr size_t kMinPreparedInParallel = 16;

// Runs Prepare on every one of `objects`, spread over the processors this
// process may use (the calling thread takes a share); all are finished on
// return.
void PrepareDrawingsInParallel(const std::vector<TGLPreparedDrawing*>& objects);

}  // namespace tv

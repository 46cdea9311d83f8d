#pragma once
// Processor work an object's drawing starts with, done ahead for many
// siblings at once and spread over the processors.
//
// Some objects spend most of their draw on work that needs no GL: an actor
// poses its mesh and finds which of its triangles can show. Drawn one by
// one, that work runs on the drawing thread between draw calls. The render
// pass instead starts a TPreparationRun over every such child of a parent,
// with the model-view it will draw it with, before it draws any of them:
// workers prepare the children in the order they will be drawn while the
// drawing thread draws the ones already prepared. Each object calls
// AwaitPreparation when its draw begins, which waits for a worker busy with
// it or does the work right there when no worker has started on it. An
// object must still check that what it prepared fits its draw (the same
// pose, the same matrices) and do the work itself when it does not, so
// preparing changes no pixel, only where and when the work is done.
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/vector_math.h"

namespace tv {

struct TGLRenderContextInfo;
class TPreparationRun;

class TGLPreparedDrawing {
public:
    virtual ~TGLPreparedDrawing() { WithdrawFromPreparation(); }
    // On the drawing thread, before any worker starts, for the draw about
    // to come with `modelView`: what must not run on two threads at once
    // (shared data read for the first time, say). False: nothing to do.
    virtual bool BeginPrepare(const TGLRenderContextInfo& rci, const TMatrix& modelView) = 0;
    // On any thread, at the same time as other objects' Prepare (never
    // this object's own twice at once); touches no GL and nothing another
    // object prepares. Must not throw.
    virtual void Prepare() noexcept = 0;
    // Queued in a run not yet ended (a pass drawn from inside another one's
    // walk leaves such objects to prepare themselves). Drawing thread only.
    bool InPreparation() const { return run_ != nullptr; }

protected:
    // At the start of the object's draw: afterwards its Prepare, if it was
    // asked for, has run and is not running.
    void AwaitPreparation() noexcept;
    // Leaves a run still in progress, waiting for a worker busy with the
    // object; the most derived class calls it first in its destructor,
    // before the members Prepare uses are gone.
    void WithdrawFromPreparation() noexcept;

private:
    friend class TPreparationRun;
    enum State : int { idle, queued, preparing, prepared };
    std::atomic<int> state_{idle};
    TPreparationRun* run_ = nullptr;  // guarded by the run's mutex
    size_t slot_ = 0;
};

// Fewer objects than this are left to prepare themselves as they draw: the
// threads cost more than the work.
inline constexpr size_t kMinPreparedInParallel = 16;

// Prepares `objects` on workers spread over the processors this process may
// use, in their order, from construction on; the destructor waits for the
// workers. Objects drawn meanwhile await their own preparation.
class TPreparationRun {
public:
    explicit TPreparationRun(std::vector<TGLPreparedDrawing*> objects);
    ~TPreparationRun();
    TPreparationRun(const TPreparationRun&) = delete;
    TPreparationRun& operator=(const TPreparationRun&) = delete;

private:
    friend class TGLPreparedDrawing;
    // Takes the object in `slot` for this thread when no one has: true,
    // and the caller prepares it.
    TGLPreparedDrawing* claim(size_t slot);
    void work();
    std::mutex m_;
    std::vector<TGLPreparedDrawing*> slots_;  // null once withdrawn
    std::atomic<size_t> next_{0};
    std::vector<std::thread> workers_;
};

}  // namespace tv

#pragma once
// Work split into parts that several threads take in turn: the calling
// thread and up to threads - 1 resident helpers claim parts one at a time
// until none is left, and the call returns when every part is done.
//
// Helpers are started once and then sleep between calls, so a call costs a
// wake-up, not a thread start; the library then stays loaded for the rest of
// the process (library_lifetime.h), since they live in its code. The calling thread never waits for a helper
// that has not yet taken a part: on a busy machine a helper woken late finds
// the work already done, and the call takes no longer than doing it alone.
#include <functional>

namespace tv {

// Runs work(part) once for every part in 0 .. parts - 1. `work` must not
// throw. A call made while another is sharing (from a part, or from another
// thread) runs all its parts on its own thread.
//
// `first`, when given, runs once on the calling thread after the helpers are
// woken and before it takes parts: work only that thread can do (such as
// talking to a graphics driver) overlaps with the parts the helpers take.
// It must not throw either.
void shareWork(int parts, int threads, const std::function<void(int part)>& work,
               const std::function<void()>* first = nullptr);

}  // namespace tv

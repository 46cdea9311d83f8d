#include "platform/core/work_share.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace tv {

namespace {

struct Job {
    const std::function<void(int)>* work = nullptr;
    int parts = 0;
    std::atomic<int> next{0};
    std::atomic<int> seats{0};  // helpers that may still join
};

void takeParts(Job& job) {
    for (int part; (part = job.next.fetch_add(1, std::memory_order_relaxed)) < job.parts;) (*job.work)(part);
}

// Helpers sleep on the generation word itself: a new job wakes them all at
// once, where a condition variable would hand them its mutex one by one (a
// wake-up each, in turn, which on a virtual machine costs tens of
// microseconds apiece).
struct Pool {
    std::atomic<uint32_t> generation{0};
    std::atomic<Job*> job{nullptr};
    // Helpers between looking at `job` and being done with it: the caller
    // waits for none to be left before its job goes out of scope.
    std::atomic<int> users{0};
    std::atomic<bool> sharing{false};  // one caller shares at a time
    int helpers = 0;                   // changed only by the caller that shares

    void helper() {
        uint32_t seen = generation.load();
        for (;;) {
            generation.wait(seen);
            seen = generation.load();
            users.fetch_add(1);
            Job* j = job.load();
            if (j && j->seats.fetch_sub(1) > 0) takeParts(*j);
            if (users.fetch_sub(1) == 1) users.notify_all();
        }
    }
};

// Never destroyed: its helpers sleep for the life of the process, and a
// destructor run at exit would wait on threads the system may already have
// stopped.
Pool& pool() {
    static Pool* p = new Pool;
    return *p;
}

}  // namespace

void shareWork(int parts, int threads, const std::function<void(int part)>& work,
               const std::function<void()>* first) {
    if (parts <= 0) {
        if (first) (*first)();
        return;
    }
    Job job;
    job.work = &work;
    job.parts = parts;
    const int wanted = std::min(threads, parts) - 1;
    Pool* shared = nullptr;
    if (wanted > 0) {
        Pool& p = pool();
        bool idle = false;
        if (p.sharing.compare_exchange_strong(idle, true)) {
            while (p.helpers < wanted) {
                try {
                    std::thread([&p] { p.helper(); }).detach();
                } catch (...) {
                    break;  // no thread to be had: those there are, or this one alone
                }
                ++p.helpers;
            }
            job.seats.store(std::min(wanted, p.helpers));
            if (p.helpers > 0) {
                p.job.store(&job);
                p.generation.fetch_add(1);
                p.generation.notify_all();
                shared = &p;
            } else {
                p.sharing.store(false);
            }
        }
    }
    if (first) (*first)();
    takeParts(job);
    if (!shared) return;
    // Helpers looking from now on find nothing; those that took parts are
    // waited for, as are those between looking and finding.
    shared->job.store(nullptr);
    for (int u; (u = shared->users.load()) != 0;) shared->users.wait(u);
    shared->sharing.store(false);
}

}  // namespace tv

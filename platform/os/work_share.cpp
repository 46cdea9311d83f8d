#include "platform/os/work_share.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/os/library_lifetime.h"

namespace tv {

namespace {

struct Job {
    const std::function<void(int)>* work = nullptr;
    int parts = 0;
    std::atomic<int> next{0};
    int seats = 0;   // helpers that may still join (under the pool's lock)
    int active = 0;  // helpers taking parts (under the pool's lock)
};

void takeParts(Job& job) {
    for (int part; (part = job.next.fetch_add(1, std::memory_order_relaxed)) < job.parts;) (*job.work)(part);
}

struct Pool {
    std::mutex lock;
    std::condition_variable wake, idle;
    Job* job = nullptr;
    uint64_t generation = 0;
    int helpers = 0;

    void helper() {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            wake.wait(held, [&] { return generation != seen; });
            seen = generation;
            Job* j = job;
            if (!j || j->seats == 0) continue;  // finished already, or enough helpers
            --j->seats;
            ++j->active;
            // Helpers wake one another: waking a thread costs the waker a
            // system call, tens of microseconds on a busy machine, which the
            // caller would otherwise pay for each of them.
            if (j->seats > 0) wake.notify_one();
            held.unlock();
            takeParts(*j);
            held.lock();
            if (--j->active == 0) idle.notify_all();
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
        std::lock_guard<std::mutex> held(p.lock);
        if (!p.job) {
            if (p.helpers < wanted) os::keepLibraryLoaded();  // the helpers live in its code
            while (p.helpers < wanted) {
                try {
                    std::thread([&p] { p.helper(); }).detach();
                } catch (...) {
                    break;  // no thread to be had: those there are, or this one alone
                }
                ++p.helpers;
            }
            job.seats = std::min(wanted, p.helpers);
            if (job.seats > 0) {
                p.job = &job;
                ++p.generation;
                shared = &p;
            }
        }
    }
    if (shared) shared->wake.notify_one();
    if (first) (*first)();
    takeParts(job);
    if (!shared) return;
    std::unique_lock<std::mutex> held(shared->lock);
    shared->job = nullptr;  // helpers waking from now on find nothing
    shared->idle.wait(held, [&] { return job.active == 0; });
}

}  // namespace tv

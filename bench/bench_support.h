#pragma once
// What the side-by-side benchmarks share: medians, wall-clock milliseconds,
// and running one contender in a child process of its own, so that each has
// its own GL stack and window and neither's state leaks into the other's.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <type_traits>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// 0 for no samples.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
inline double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// What `side()` returns, computed in a forked child; `failed` when the child
// hands nothing back. A child that does not exit cleanly is reported.
template <class Result, class Side>
Result inChild(Side side, Result failed) {
    static_assert(std::is_trivially_copyable_v<Result>, "the result crosses a pipe as bytes");
    int fd[2];
    if (pipe(fd) != 0) return failed;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        const Result r = side();
        if (write(fd[1], &r, sizeof r) != sizeof r) _exit(1);
        _exit(0);
    }
    close(fd[1]);
    Result r = failed;
    if (read(fd[0], &r, sizeof r) != sizeof r) r = failed;
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "a contender's process failed (status %d)\n", status);
    return r;
}

}  // namespace bench

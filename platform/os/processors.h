#pragma once
// How many processors this process may run on: its affinity, not the
// machine's total, so work split for a process held to two cores of a large
// machine (a container, a pinned host) is split in two. At least 1.
namespace tv::os {
int usableProcessors();
}

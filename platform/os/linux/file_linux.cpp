/*
 * Moves file contents through POSIX calls in two ways. SharedReadFile keeps one locked descriptor
 * open and serves positioned reads and writes from it, so openReadWriteDenyWrite must succeed
 * before readAt or writeAt; the free functions open a file, transfer it whole and close it again.
 * Both pass names through diskPath for the system call and report a failed open through fail, with
 * the name as the caller gave it. Transfers loop because the system may move fewer bytes than
 * asked, and a call interrupted by a signal is repeated.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/core/error.h"
#include "platform/os/file.h"

namespace tv::os {

namespace {
// err is an errno value the caller has saved: one that closes its descriptor first must copy errno
// before that, since close may overwrite it.
[[noreturn]] void openFailure(const std::string& name, int err) {
    fail("Cannot open file \"" + name + "\". " + std::strerror(err));
}
// Fresh memory for a large file is made present in one call rather than a
// page fault per page as the buffer is first written: a 64 MB model would
// otherwise take 16k faults, which cost more than reading it. Kernels
// without the advice (before 5.14) refuse it, and the pages come one fault
// at a time as before.
void prefault(void* p, size_t n) {
#ifdef MADV_POPULATE_WRITE
    constexpr size_t kLarge = size_t(1) << 20;
    if (n < kLarge) return;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // The advice works on whole pages, so the range shrinks inward and never touches memory
    // outside the buffer. With 4096-byte pages, p = 0x7010 and n = 0x200000 give lo = 0x8000 and
    // hi = 0x207000; the partial pages at both ends fault in normally.
    const uintptr_t lo = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(uintptr_t(page) - 1);
    const uintptr_t hi = (reinterpret_cast<uintptr_t>(p) + n) & ~(uintptr_t(page) - 1);
    if (hi > lo) madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_POPULATE_WRITE);
#else
    (void)p, (void)n;
#endif
}
}  // namespace

std::string diskPath(const std::string& name) {
    std::string p = name;
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

SharedReadFile::~SharedReadFile() { close(); }

bool SharedReadFile::isOpen() const { return fd_ >= 0; }

void SharedReadFile::openReadWriteDenyWrite(const std::string& name) {
    close();
    name_ = name;
    int fd = ::open(diskPath(name).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) openFailure(name, errno);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        openFailure(name, err);
    }
    // Open-file-description locks belong to this open, so a second open of
    // the same file (in this process too) is refused, as deny-write sharing is.
    struct flock lk {};
    // A write lock needs a descriptor open for writing, hence O_RDWR above. The zeroed l_start and
    // l_len cover the file from its start to its end, however far it grows.
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &lk) != 0) {
        int err = errno;
        ::close(fd);
        // Both codes mean that another open holds a conflicting lock; EBUSY gives a clearer
        // message.
        openFailure(name, err == EAGAIN || err == EACCES ? EBUSY : err);
    }
    // Stored only after every check has passed, so a failed open leaves the object closed.
    fd_ = fd;
}

void SharedReadFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int64_t SharedReadFile::size() const {
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0) return 0;
    return st.st_size;
}

void SharedReadFile::readAt(int64_t offset, void* dst, size_t n) const {
    auto* p = static_cast<char*>(dst);
    while (n > 0) {
        ssize_t r = ::pread(fd_, p, n, offset);
        if (r < 0 && errno == EINTR) continue;
        // Zero means the end of the file: a range running past it fails rather than coming back
        // short.
        if (r <= 0) fail("Read error in file \"" + name_ + "\"");
        p += r;
        n -= static_cast<size_t>(r);
        offset += r;
    }
}

void SharedReadFile::writeAt(int64_t offset, const void* src, size_t n) {
    auto* p = static_cast<const char*>(src);
    while (n > 0) {
        ssize_t w = ::pwrite(fd_, p, n, offset);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) fail("Write error in file \"" + name_ + "\"");
        p += w;
        n -= static_cast<size_t>(w);
        offset += w;
    }
}

bool diskFileExists(const std::string& name) {
    struct stat st {};
    return !name.empty() && ::stat(diskPath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<uint8_t> readDiskFile(const std::string& name) {
    int fd = ::open(diskPath(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) openFailure(name, errno);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        openFailure(name, err);
    }
    std::vector<uint8_t> data;
    data.reserve(static_cast<size_t>(st.st_size));
    // Must come between reserve and resize: resize writes zeros over the whole buffer and would
    // take the page faults itself. It stays within the reserved capacity, so the prefaulted memory
    // is the memory used.
    prefault(data.data(), data.capacity());
    data.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < data.size()) {
        ssize_t r = ::read(fd, data.data() + got, data.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    ::close(fd);
    // A file that shrank after fstat gives a shorter result, without trailing zeros.
    data.resize(got);
    return data;
}

void writeDiskFile(const std::string& name, const void* data, size_t n) {
    int fd = ::open(diskPath(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("Cannot create file \"" + name + "\". " + std::strerror(errno));
    auto* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            int err = errno;
            ::close(fd);
            fail("Write error in file \"" + name + "\". " + std::strerror(err));
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    ::close(fd);
}

}  // namespace tv::os

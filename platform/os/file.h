#pragma once
// Files on disk, through the OS. Names come from hosts written for Windows:
// on Linux every "\" is a folder separator when the disk is touched.
#include <cstdint>
#include <string>
#include <vector>

namespace tv::os {

// The name as the disk wants it.
std::string diskPath(const std::string& name);

// A file held open for reading and writing while other writers are kept out
// (deny-write sharing on Windows; an exclusive whole-file lock on Linux).
class SharedReadFile {
public:
    SharedReadFile() = default;
    ~SharedReadFile();
    SharedReadFile(const SharedReadFile&) = delete;
    SharedReadFile& operator=(const SharedReadFile&) = delete;

    // Fails with "Cannot open file "NAME". <reason>".
    void openReadWriteDenyWrite(const std::string& name);
    bool isOpen() const;
    void close();
    int64_t size() const;
    // Reads exactly `n` bytes at `offset`; fails if the file has fewer.
    void readAt(int64_t offset, void* dst, size_t n) const;
    void writeAt(int64_t offset, const void* src, size_t n);

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    std::string name_;
};

bool diskFileExists(const std::string& name);
// The whole file; fails with "Cannot open file "NAME". <reason>".
std::vector<uint8_t> readDiskFile(const std::string& name);
// Writes the whole file, replacing it.
void writeDiskFile(const std::string& name, const void* data, size_t n);

}  // namespace tv::os

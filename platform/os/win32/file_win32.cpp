#include <windows.h>

#include "platform/core/error.h"
#include "platform/os/file.h"

namespace tv::os {

namespace {
std::string lastErrorText(DWORD err) {
    char buf[512] = {0};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, err, 0, buf,
                             sizeof buf, nullptr);
    while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r' || buf[n - 1] == ' ')) buf[--n] = 0;
    return n ? std::string(buf) : "error " + std::to_string(err);
}
[[noreturn]] void openFailure(const std::string& name, DWORD err) {
    fail("Cannot open file \"" + name + "\". " + lastErrorText(err));
}
}  // namespace

std::string diskPath(const std::string& name) { return name; }

SharedReadFile::~SharedReadFile() { close(); }

bool SharedReadFile::isOpen() const { return handle_ != nullptr; }

void SharedReadFile::openReadWriteDenyWrite(const std::string& name) {
    close();
    name_ = name;
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) openFailure(name, GetLastError());
    handle_ = h;
}

void SharedReadFile::close() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

int64_t SharedReadFile::size() const {
    LARGE_INTEGER s;
    if (!handle_ || !GetFileSizeEx(static_cast<HANDLE>(handle_), &s)) return 0;
    return s.QuadPart;
}

void SharedReadFile::readAt(int64_t offset, void* dst, size_t n) const {
    auto* p = static_cast<char*>(dst);
    while (n > 0) {
        OVERLAPPED ov{};
        ov.Offset = static_cast<DWORD>(offset);
        ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD chunk = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n), got = 0;
        if (!ReadFile(static_cast<HANDLE>(handle_), p, chunk, &got, &ov) || got == 0)
            fail("Read error in file \"" + name_ + "\"");
        p += got;
        n -= got;
        offset += got;
    }
}

void SharedReadFile::writeAt(int64_t offset, const void* src, size_t n) {
    auto* p = static_cast<const char*>(src);
    while (n > 0) {
        OVERLAPPED ov{};
        ov.Offset = static_cast<DWORD>(offset);
        ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD chunk = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n), put = 0;
        if (!WriteFile(static_cast<HANDLE>(handle_), p, chunk, &put, &ov) || put == 0)
            fail("Write error in file \"" + name_ + "\"");
        p += put;
        n -= put;
        offset += put;
    }
}

bool diskFileExists(const std::string& name) {
    if (name.empty()) return false;
    DWORD a = GetFileAttributesA(name.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<uint8_t> readDiskFile(const std::string& name) {
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) openFailure(name, GetLastError());
    LARGE_INTEGER s{};
    GetFileSizeEx(h, &s);
    std::vector<uint8_t> data(static_cast<size_t>(s.QuadPart));
    size_t got = 0;
    while (got < data.size()) {
        DWORD chunk = static_cast<DWORD>(data.size() - got > 0x40000000 ? 0x40000000 : data.size() - got), r = 0;
        if (!ReadFile(h, data.data() + got, chunk, &r, nullptr) || r == 0) break;
        got += r;
    }
    CloseHandle(h);
    data.resize(got);
    return data;
}

void writeDiskFile(const std::string& name, const void* data, size_t n) {
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) fail("Cannot create file \"" + name + "\". " + lastErrorText(GetLastError()));
    auto* p = static_cast<const char*>(data);
    while (n > 0) {
        DWORD chunk = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n), put = 0;
        if (!WriteFile(h, p, chunk, &put, nullptr) || put == 0) {
            CloseHandle(h);
            fail("Write error in file \"" + name + "\"");
        }
        p += put;
        n -= put;
    }
    CloseHandle(h);
}

}  // namespace tv::os

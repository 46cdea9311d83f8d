// A 32-bit Windows host, run under Wine: loads torvane.dll by name as a
// scripting host does, resolves every export of the table by its undecorated
// name, checks that each removes exactly the argument block the table gives
// (8 bytes per real, 4 per text pointer), and drives the engine.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct ExportRow {
    const char* name;
    unsigned argBytes;
    char result;  // 'r' real, 't' text
    int texts;
};

const ExportRow kExports[] = {
#define TV_EXPORT(name, bytes, result, texts) {name, bytes, result, texts},
#include "export_list.inc"
#undef TV_EXPORT
};

int passes = 0, failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    ++(ok ? passes : failures);
}

// Calls `fn` with an all-zero argument block of `bytes` bytes and returns how
// many bytes of it the callee left on the stack (0 for a correct stdcall).
unsigned leftOnStack(void* fn, unsigned bytes, bool realResult) {
    unsigned left;
    if (realResult) {
        __asm__ volatile(
            "movl %%esp, %%esi\n\t"
            "subl %%edx, %%esp\n\t"
            "movl %%esp, %%edi\n\t"
            "movl %%edx, %%ecx\n\t"
            "xorl %%eax, %%eax\n\t"
            "cld\n\t"
            "rep stosb\n\t"
            "call *%%ebx\n\t"
            "fstp %%st(0)\n\t"  // the real result
            "movl %%esi, %%eax\n\t"
            "subl %%esp, %%eax\n\t"
            "movl %%esi, %%esp\n\t"
            : "=a"(left)
            : "b"(fn), "d"(bytes)
            : "esi", "edi", "ecx", "memory", "cc");
    } else {
        __asm__ volatile(
            "movl %%esp, %%esi\n\t"
            "subl %%edx, %%esp\n\t"
            "movl %%esp, %%edi\n\t"
            "movl %%edx, %%ecx\n\t"
            "xorl %%eax, %%eax\n\t"
            "cld\n\t"
            "rep stosb\n\t"
            "call *%%ebx\n\t"
            "movl %%esi, %%eax\n\t"
            "subl %%esp, %%eax\n\t"
            "movl %%esi, %%esp\n\t"
            : "=a"(left)
            : "b"(fn), "d"(bytes)
            : "esi", "edi", "ecx", "memory", "cc");
    }
    return left;
}

// Exports that must not be called with an all-zero block here: the engine's
// own lifetime is driven explicitly below.
bool skipZeroCall(const char* name) {
    return std::strcmp(name, "EngineCreate") == 0 || std::strcmp(name, "EngineDestroy") == 0;
}

void writeArchive(const char* path) {
    unsigned char bytes[12 + 5 + 128] = {0};
    std::memcpy(bytes, "PACK", 4);
    int dirOffset = 17, dirLength = 128, offset = 12, length = 5;
    std::memcpy(bytes + 4, &dirOffset, 4);
    std::memcpy(bytes + 8, &dirLength, 4);
    std::memcpy(bytes + 12, "hello", 5);
    std::strcpy(reinterpret_cast<char*>(bytes + 17), "Dir/File.txt");
    std::memcpy(bytes + 17 + 120, &offset, 4);
    std::memcpy(bytes + 17 + 124, &length, 4);
    FILE* f = std::fopen(path, "wb");
    std::fwrite(bytes, 1, sizeof bytes, f);
    std::fclose(f);
}

}  // namespace

int main() {
    HMODULE dll = LoadLibraryA("torvane.dll");
    check(dll != nullptr, "torvane.dll loads by name");
    if (!dll) return 1;

    using Real0 = double(__stdcall*)();
    using Real1 = double(__stdcall*)(double);
    using PakFn = double(__stdcall*)(const char*, double);
    using Text0 = const char*(__stdcall*)();
    auto engineCreate = reinterpret_cast<Real0>(GetProcAddress(dll, "EngineCreate"));
    auto engineDestroy = reinterpret_cast<Real0>(GetProcAddress(dll, "EngineDestroy"));
    auto update = reinterpret_cast<Real1>(GetProcAddress(dll, "Update"));
    auto setPak = reinterpret_cast<PakFn>(GetProcAddress(dll, "SetPakArchive"));
    auto lastError = reinterpret_cast<Text0>(GetProcAddress(dll, "EngineGetLastError"));
    if (!engineCreate || !engineDestroy || !update || !setPak || !lastError) {
        check(false, "the engine exports resolve");
        return 1;
    }

    check(engineCreate() == 1.0, "EngineCreate returns 1");

    // Every export: present by its undecorated name, with the right block.
    int resolved = 0;
    for (const ExportRow& e : kExports) {
        void* fn = reinterpret_cast<void*>(GetProcAddress(dll, e.name));
        if (!fn) {
            check(false, std::string(e.name) + " is exported");
            continue;
        }
        ++resolved;
        if (skipZeroCall(e.name)) continue;
        unsigned left = leftOnStack(fn, e.argBytes, e.result == 'r');
        if (left != 0)
            check(false, std::string(e.name) + " removes " + std::to_string(e.argBytes) + " bytes (left " +
                             std::to_string(left) + ")");
    }
    check(resolved == static_cast<int>(sizeof kExports / sizeof kExports[0]),
          "all " + std::to_string(resolved) + " exports resolve and keep their argument blocks");

    // The engine under Windows: archive mount (deny-write sharing), time, destroy.
    engineDestroy();
    check(engineCreate() == 1.0, "EngineCreate after a destroy");
    writeArchive("wine-test.pak");
    check(setPak("wine-test.pak", 0) == 1.0, "SetPakArchive mounts an archive");
    check(setPak("wine-test.pak", 0) == 0.0, "a second mount of a held archive is refused");
    check(std::strstr(lastError(), "wine-test.pak") != nullptr, std::string("the failure names the file: ") + lastError());
    check(setPak(nullptr, 0) == 0.0, "a null archive name fails cleanly");
    check(update(0.05) == 1.0 && update(0.0) == 1.0, "Update steps");
    check(engineDestroy() == 1.0, "EngineDestroy returns 1");
    check(update(1) == 0.0 && lastError()[0] != 0, "calls after EngineDestroy fail with a message");
    DeleteFileA("wine-test.pak");

    std::printf("%d passed, %d failed\n", passes, failures);
    FreeLibrary(dll);
    return failures == 0 ? 0 : 1;
}

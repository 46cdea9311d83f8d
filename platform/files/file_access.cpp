#include "platform/files/file_access.h"

#include "platform/os/file.h"

namespace tv::files {

namespace {
FileSource* g_source = nullptr;
}

void setFileSource(FileSource* s) { g_source = s; }

void removeFileSource(FileSource* s) {
    if (g_source == s) g_source = nullptr;
}

FileSource* currentFileSource() { return g_source; }

std::vector<uint8_t> loadFile(const std::string& name) {
    std::vector<uint8_t> bytes;
    if (g_source && g_source->read(name, bytes)) return bytes;
    return os::readDiskFile(name);
}

bool fileExists(const std::string& name) {
    if (g_source && g_source->contains(name)) return true;
    return os::diskFileExists(name);
}

}  // namespace tv::files

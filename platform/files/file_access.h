#pragma once
// The file access layer: every load by name goes through here. The file
// source (the newest mounted archive) is asked first, then the disk.
#include <cstdint>
#include <string>
#include <vector>

namespace tv::files {

// Where loads look before the disk. At most one is current.
class FileSource {
public:
    virtual ~FileSource() = default;
    // True and the bytes when the source holds `name`.
    virtual bool read(const std::string& name, std::vector<uint8_t>& out) const = 0;
    virtual bool contains(const std::string& name) const = 0;
};

void setFileSource(FileSource* s);
// Clears the current source if it is `s`.
void removeFileSource(FileSource* s);
FileSource* currentFileSource();

// The file's bytes: from the current source if it holds the name, otherwise
// from the disk (failing with the disk's open error).
std::vector<uint8_t> loadFile(const std::string& name);
bool fileExists(const std::string& name);

}  // namespace tv::files

#pragma once
// PAK archives: a 12-byte header ("PACK", directory offset, directory length)
// and a directory of 128-byte entries (120-byte name, offset, length), all
// little-endian. A mounted archive keeps its file open and reads an entry's
// bytes when a load asks for it.
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/kind.h"
#include "platform/files/file_access.h"
#include "platform/os/file.h"

namespace tv {

class TGLVfsPAK : public TComponent, public files::FileSource {
public:
    struct Entry {
        std::string name;  // as stored
        int32_t offset = 0;
        int32_t length = 0;
    };

    // Becomes the current file source at once, holding no archive until a
    // mount succeeds.
    explicit TGLVfsPAK(TComponent* owner);
    ~TGLVfsPAK() override;
    TV_KIND("PAK archive")

    // Opens `name` for reading and writing, denying other writers; turns an
    // empty file into an empty archive; reads the directory. On failure the
    // file is closed and the component holds no archive.
    void LoadFromFile(const std::string& name);

    bool mounted() const { return file_.isOpen(); }
    const std::vector<Entry>& Entries() const { return entries_; }
    // Index of the first entry whose name matches (slashes and case folded), or -1.
    int find(const std::string& name) const;

    bool read(const std::string& name, std::vector<uint8_t>& out) const override;
    bool contains(const std::string& name) const override { return find(name) >= 0; }

    // The key both entry names and looked-up names are compared by.
    static std::string foldName(const std::string& name);

private:
    os::SharedReadFile file_;
    std::string fileName_;
    std::vector<Entry> entries_;
    std::unordered_map<std::string, int> index_;  // folded name -> first entry
};

}  // namespace tv

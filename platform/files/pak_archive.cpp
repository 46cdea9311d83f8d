#include "platform/files/pak_archive.h"

#include <cstring>

#include "platform/core/error.h"
#include "platform/files/byte_reader.h"

namespace tv {

namespace {
constexpr int kHeaderSize = 12;
constexpr int kEntrySize = 128;
constexpr int kNameSize = 120;
}  // namespace

TGLVfsPAK::TGLVfsPAK(TComponent* owner) : TComponent(owner) { files::setFileSource(this); }

TGLVfsPAK::~TGLVfsPAK() {
    beginDestroy();
    files::removeFileSource(this);
}

std::string TGLVfsPAK::foldName(const std::string& name) {
    std::string s = name;
    for (char& c : s) {
        if (c == '\\') c = '/';
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

void TGLVfsPAK::LoadFromFile(const std::string& name) {
    file_.close();
    entries_.clear();
    index_.clear();
    fileName_ = name;
    file_.openReadWriteDenyWrite(name);

    // Whatever fails from here closes the file before it is reported.
    try {
        int64_t size = file_.size();
        if (size == 0) {
            uint8_t header[kHeaderSize] = {'P', 'A', 'C', 'K', kHeaderSize, 0, 0, 0, 0, 0, 0, 0};
            file_.writeAt(0, header, sizeof header);
            size = kHeaderSize;
        }
        if (size < kHeaderSize) fail(name + " - This is not PAK file");
        uint8_t header[kHeaderSize];
        file_.readAt(0, header, sizeof header);
        if (std::memcmp(header, "PACZ", 4) == 0)
            fail(name +
                 " - This is a compressed PAK file. This version of software does not support Compressed Pak files.");
        if (std::memcmp(header, "PACK", 4) != 0) fail(name + " - This is not PAK file");

        ByteReader h(header, sizeof header, name);
        h.skip(4);
        int32_t dirOffset = h.i32();
        int32_t dirLength = h.i32();
        if (dirLength < 0 || dirOffset < 0 || int64_t(dirOffset) + (dirLength / kEntrySize) * int64_t(kEntrySize) > size)
            fail(name + " - The PAK directory lies outside the file");

        int count = dirLength / kEntrySize;
        if (count > 0) {
            std::vector<uint8_t> dir(size_t(count) * kEntrySize);
            file_.readAt(dirOffset, dir.data(), dir.size());
            ByteReader r(dir.data(), dir.size(), name);
            entries_.reserve(size_t(count));
            for (int i = 0; i < count; ++i) {
                Entry e;
                e.name = r.fixedString(kNameSize);
                e.offset = r.i32();
                e.length = r.i32();
                index_.try_emplace(foldName(e.name), i);
                entries_.push_back(std::move(e));
            }
        }
    } catch (...) {
        file_.close();
        entries_.clear();
        index_.clear();
        throw;
    }
}

int TGLVfsPAK::find(const std::string& name) const {
    if (!mounted()) return -1;
    auto it = index_.find(foldName(name));
    return it == index_.end() ? -1 : it->second;
}

bool TGLVfsPAK::read(const std::string& name, std::vector<uint8_t>& out) const {
    int i = find(name);
    if (i < 0) return false;
    const Entry& e = entries_[size_t(i)];
    if (e.offset < 0 || e.length < 0 || int64_t(e.offset) + e.length > file_.size())
        fail(fileName_ + ": the entry \"" + e.name + "\" lies outside the archive");
    out.resize(size_t(e.length));
    if (e.length > 0) file_.readAt(e.offset, out.data(), out.size());
    return true;
}

}  // namespace tv

#include "platform/meshes/md3_tag_list.h"

#include <algorithm>
#include <iterator>

#include "platform/core/error.h"
#include "platform/files/byte_reader.h"
#include "platform/files/file_access.h"

namespace tv {

namespace {
constexpr size_t kHeaderSize = 108, kTagSize = 112;

std::string trimmedLower(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    std::string r = s.substr(b, e - b);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return r;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}
}  // namespace

TMD3TagList::TMD3TagList(const TMD3TagList& loaded, std::pmr::memory_resource* storage)
    : TComponent(nullptr), tagCount_(loaded.tagCount_), frameCount_(loaded.frameCount_),
      tags_(loaded.tags_.begin(), loaded.tags_.end(), storage) {}

void TMD3TagList::LoadFromFile(const std::string& fileName) {
    if (fileName.empty()) return;
    LoadFromBytes(files::loadFile(fileName), fileName);
}

void TMD3TagList::LoadFromBytes(const std::vector<uint8_t>& bytes, const std::string& source) {
    ByteReader r(bytes.data(), bytes.size(), source);
    if (bytes.size() < 4 || std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) != "IDP3")
        fail("Incorrect MD3 file ID");
    if (bytes.size() < 8) fail("Incorrect MD3 version number");
    r.seek(4);
    if (r.i32() != 15) fail("Incorrect MD3 version number");
    if (bytes.size() < kHeaderSize) r.error("is too short for an MD3 header");
    r.seek(76);
    const int32_t frames = r.i32(), tags = r.i32();
    r.seek(96);
    const int32_t offset = r.i32();
    if (frames < 0 || tags < 0) r.error("has a negative frame or tag count");
    if (offset < 0 || static_cast<size_t>(offset) > bytes.size()) r.error("has its tags outside the file");
    r.seek(static_cast<size_t>(offset));
    r.needRecords(uint64_t(frames) * uint64_t(tags), kTagSize);
    std::vector<TMD3Tag> list(static_cast<size_t>(frames) * static_cast<size_t>(tags));
    for (TMD3Tag& t : list) {
        t.Name = r.fixedString(64);
        t.Origin = {r.f32(), r.f32(), r.f32()};
        for (TAffineVector& a : t.Axis) a = {r.f32(), r.f32(), r.f32()};
    }
    frameCount_ = frames;
    tagCount_ = tags;
    tags_.assign(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
}

TMatrix TMD3TagList::GetTagMatrix(const std::string& name, int frame) const {
    if (tagCount_ <= 0 || frameCount_ <= 0) return TMatrix::identity();
    const std::string want = trimmedLower(name);
    int found = -1;
    for (int t = 0; t < tagCount_ && found < 0; ++t)
        if (lower(tags_[static_cast<size_t>(t)].Name) == want) found = t;
    if (found < 0) return TMatrix::identity();
    frame = std::clamp(frame, 0, frameCount_ - 1);
    const TMD3Tag& tag = tags_[static_cast<size_t>(frame) * static_cast<size_t>(tagCount_) + static_cast<size_t>(found)];
    TMatrix m;
    for (int i = 0; i < 3; ++i) m[i] = TVector(tag.Axis[i], 0);
    m[3] = TVector(tag.Origin, 1);
    return m;
}

}  // namespace tv

#pragma once
// Builds PAK archives for tests, including deliberately broken ones.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tvtest {

struct PakEntry {
    std::string name;
    std::string data;
};

inline void put32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

// Header, then the file bytes, then the directory.
inline std::vector<uint8_t> makePak(const std::vector<PakEntry>& entries, const char* signature = "PACK") {
    std::vector<uint8_t> b(12);
    std::memcpy(b.data(), signature, 4);
    std::vector<int32_t> offsets;
    for (const PakEntry& e : entries) {
        offsets.push_back(static_cast<int32_t>(b.size()));
        b.insert(b.end(), e.data.begin(), e.data.end());
    }
    int32_t dirOffset = static_cast<int32_t>(b.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t at = b.size();
        b.resize(at + 128, 0);
        std::memcpy(b.data() + at, entries[i].name.data(), std::min<size_t>(entries[i].name.size(), 120));
        put32(b, at + 120, offsets[i]);
        put32(b, at + 124, static_cast<int32_t>(entries[i].data.size()));
    }
    put32(b, 4, dirOffset);
    put32(b, 8, static_cast<int32_t>(entries.size() * 128));
    return b;
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return out;
}

}  // namespace tvtest

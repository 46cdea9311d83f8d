#pragma once
// Little-endian byte building for the model-reader tests: fixtures are made
// in the tests, field by field, so each one shows exactly what it exercises.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/meshes/mesh_model.h"
#include "platform/meshes/vector_file.h"

namespace readers_b {

struct Bytes {
    std::vector<uint8_t> b;

    template <class T>
    Bytes& put(T v) {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &v, sizeof(T));
        b.insert(b.end(), raw, raw + sizeof(T));
        return *this;
    }
    Bytes& i32(int32_t v) { return put(v); }
    Bytes& u32(uint32_t v) { return put(v); }
    Bytes& u16(uint16_t v) { return put(v); }
    Bytes& u8(uint8_t v) { return put(v); }
    Bytes& f32(float v) { return put(v); }
    Bytes& raw(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // Text in a zero-padded field of `n` bytes.
    Bytes& fixed(const std::string& s, size_t n) {
        std::string f = s.substr(0, n);
        f.resize(n, '\0');
        return raw(f);
    }
    Bytes& append(const Bytes& o) {
        b.insert(b.end(), o.b.begin(), o.b.end());
        return *this;
    }
    size_t size() const { return b.size(); }
    void setU32(size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
    void setI32(size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }
};

// Reads through the registry, as loading a file by name does.
inline tv::TMeshModel load(const std::vector<uint8_t>& bytes, const std::string& name) {
    tv::TMeshModel m;
    tv::findVectorFileFormat(name).Read(bytes, name, m);
    return m;
}

// The failure text of a load that must fail; empty when it succeeded.
inline std::string loadError(const std::vector<uint8_t>& bytes, const std::string& name) {
    try {
        load(bytes, name);
    } catch (const tv::EngineError& e) {
        return e.what();
    }
    return {};
}

inline int triangles(const tv::TMeshModel& m) {
    int n = 0;
    for (const tv::TMeshObject& o : m.MeshObjects) n += o.TriangleCount();
    return n;
}

}  // namespace readers_b

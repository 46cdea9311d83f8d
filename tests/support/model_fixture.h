#pragma once
// Model-reader test support: a byte builder for fixtures made field by field
// (little- or big-endian), and loading through the reader registry exactly
// as the engine does.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/error.h"
#include "platform/meshes/mesh_model.h"
#include "platform/meshes/vector_file.h"

namespace tvtest {

struct Bytes {
    std::vector<uint8_t> b;

    size_t size() const { return b.size(); }
    template <class T>
    Bytes& le(T v) {
        static_assert(std::is_arithmetic_v<T>);
        uint8_t tmp[sizeof(T)];
        std::memcpy(tmp, &v, sizeof(T));
        b.insert(b.end(), tmp, tmp + sizeof(T));
        return *this;
    }
    template <class T>
    Bytes& be(T v) {
        static_assert(std::is_arithmetic_v<T>);
        uint8_t tmp[sizeof(T)];
        std::memcpy(tmp, &v, sizeof(T));
        for (size_t i = sizeof(T); i-- > 0;) b.push_back(tmp[i]);
        return *this;
    }
    template <class T>
    Bytes& put(T v) { return le(v); }
    Bytes& i32(int32_t v) { return le(v); }
    Bytes& u32(uint32_t v) { return le(v); }
    Bytes& u16(uint16_t v) { return le(v); }
    Bytes& u8(uint8_t v) { return le(v); }
    Bytes& f32(float v) { return le(v); }
    Bytes& raw(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& cstr(const std::string& s) { return raw(s).le<uint8_t>(0); }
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
    void patchLe32(size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
    void setU32(size_t at, uint32_t v) { patchLe32(at, v); }
    void setI32(size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }
};

inline tv::TMeshModel load(const std::vector<uint8_t>& bytes, const std::string& name) {
    tv::TMeshModel m;
    tv::findVectorFileFormat(name).Read(bytes, name, m);
    return m;
}

// The message a load fails with; empty when it succeeds.
inline std::string loadError(const std::vector<uint8_t>& bytes, const std::string& name) {
    try {
        load(bytes, name);
    } catch (const tv::EngineError& e) {
        return e.what();
    }
    return {};
}

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline size_t triangleCount(const tv::TMeshModel& m) {
    size_t n = 0;
    for (const tv::TMeshObject& o : m.MeshObjects) n += static_cast<size_t>(o.TriangleCount());
    return n;
}

// Every face group index lies inside its mesh object's vertex list.
inline bool indicesInRange(const tv::TMeshModel& m) {
    for (const tv::TMeshObject& o : m.MeshObjects)
        for (const tv::TFaceGroup& g : o.FaceGroups)
            for (uint32_t i : g.VertexIndices)
                if (i >= o.Vertices.size()) return false;
    return true;
}

}  // namespace tvtest

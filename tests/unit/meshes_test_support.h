#pragma once
// Helpers for the mesh reader tests: read text or bytes as a named format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/meshes/vector_file.h"

namespace meshtest {

inline std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

inline tv::TMeshModel readBytes(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    tv::TMeshModel m;
    tv::findVectorFileFormat(fileName).Read(bytes, fileName, m);
    return m;
}

inline tv::TMeshModel readText(const std::string& fileName, const std::string& text) {
    return readBytes(fileName, bytesOf(text));
}

// The failure message of reading, or "" when it succeeds.
inline std::string readError(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    try {
        readBytes(fileName, bytes);
    } catch (const tv::EngineError& e) {
        return e.what();
    }
    return {};
}

inline int triangles(const tv::TMeshModel& m) {
    int n = 0;
    for (const auto& o : m.MeshObjects) n += o.TriangleCount();
    return n;
}

}  // namespace meshtest

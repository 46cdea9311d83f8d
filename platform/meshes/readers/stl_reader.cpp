// Stereolithography files, ASCII and binary. Many binary files begin their
// 80-byte header with the word "solid", so the two are told apart by size: a
// file whose length is exactly what its triangle count promises (84 + 50 n)
// is binary, whatever its first word. Longer binary files (padding after the
// last triangle) are accepted when they do not read as ASCII.
//
// Every solid becomes one mesh object of separate triangles, three vertices
// per facet, each carrying the facet's normal (recomputed from the corners
// when the file stores a zero one).
#include <cctype>
#include <cmath>

#include "platform/files/byte_reader.h"
#include "platform/meshes/readers/text_tokenizer.h"
#include "platform/meshes/vector_file.h"

namespace tv {

namespace {

TAffineVector facetNormal(TAffineVector stored, const TAffineVector* v) {
    if (dot(stored, stored) > 0) return normalized(stored);
    return normalized(cross(v[1] - v[0], v[2] - v[0]));
}

void addFacet(TMeshObject& mesh, TAffineVector n, const TAffineVector* v) {
    n = facetNormal(n, v);
    for (int i = 0; i < 3; ++i) {
        mesh.Vertices.push_back(v[i]);
        mesh.Normals.push_back(n);
    }
}

TMeshObject& newSolid(TMeshModel& out, std::string name) {
    TMeshObject& mesh = out.MeshObjects.emplace_back();
    mesh.Name = std::move(name);
    mesh.Mode = TMeshObjectMode::momTriangles;
    return mesh;
}

void readBinary(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out) {
    ByteReader r(bytes.data(), bytes.size(), fileName);
    r.skip(80);  // free-form header: no name convention to rely on
    uint32_t count = r.u32();
    r.needRecords(count, 50);
    TMeshObject& mesh = newSolid(out, std::string());
    mesh.Vertices.reserve(size_t{count} * 3);
    mesh.Normals.reserve(size_t{count} * 3);
    for (uint32_t i = 0; i < count; ++i) {
        TAffineVector n{r.f32(), r.f32(), r.f32()};
        TAffineVector v[3];
        for (TAffineVector& p : v) p = {r.f32(), r.f32(), r.f32()};
        r.u16();  // attribute word: colour conventions differ, so it is not used
        for (const TAffineVector& p : v)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                r.error("triangle " + std::to_string(i) + " has a corner that is not a finite number");
        addFacet(mesh, n, v);
    }
}

// "keyword" case-insensitively.
bool is(std::string_view tok, std::string_view keyword) {
    if (tok.size() != keyword.size()) return false;
    for (size_t i = 0; i < tok.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tok[i])) != keyword[i]) return false;
    return true;
}

void readAscii(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out) {
    TextTokenizer t(bytes, fileName);
    TMeshObject* mesh = nullptr;
    for (std::string_view tok = t.next(); !tok.empty(); tok = t.next()) {
        if (is(tok, "solid")) {
            mesh = &newSolid(out, std::string(t.rest()));
        } else if (is(tok, "facet")) {
            if (!mesh) t.error("a facet comes before any \"solid\"");
            if (!is(t.next(), "normal")) t.error("expected \"normal\" after \"facet\"");
            TAffineVector n{t.nextFloat("normal x"), t.nextFloat("normal y"), t.nextFloat("normal z")};
            if (!is(t.next(), "outer") || !is(t.next(), "loop")) t.error("expected \"outer loop\"");
            TAffineVector v[3];
            for (TAffineVector& p : v) {
                if (!is(t.next(), "vertex")) t.error("expected \"vertex\" (facets must be triangles)");
                p = {t.nextFloat("vertex x"), t.nextFloat("vertex y"), t.nextFloat("vertex z")};
            }
            if (!is(t.next(), "endloop")) t.error("expected \"endloop\" after three vertices");
            if (!is(t.next(), "endfacet")) t.error("expected \"endfacet\"");
            addFacet(*mesh, n, v);
        } else if (is(tok, "endsolid")) {
            t.rest();  // the name, which need not match
            mesh = nullptr;
        } else {
            t.error("unexpected \"" + std::string(tok.substr(0, 40)) + "\"");
        }
    }
    if (out.MeshObjects.empty()) t.error("no \"solid\" found: not an STL file");
}

bool startsWithSolid(const std::vector<uint8_t>& bytes) {
    size_t i = 0;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
    while (i < bytes.size() && std::isspace(bytes[i])) ++i;
    const char* word = "solid";
    for (int k = 0; k < 5; ++k, ++i)
        if (i >= bytes.size() || std::tolower(bytes[i]) != word[k]) return false;
    return i >= bytes.size() || std::isspace(bytes[i]);
}

void readStl(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out) {
    if (bytes.size() >= 84) {
        uint32_t n = static_cast<uint32_t>(bytes[80]) | static_cast<uint32_t>(bytes[81]) << 8 |
                     static_cast<uint32_t>(bytes[82]) << 16 | static_cast<uint32_t>(bytes[83]) << 24;
        uint64_t expected = 84 + uint64_t{50} * n;
        if (expected == bytes.size() || (expected < bytes.size() && !startsWithSolid(bytes)))
            return readBinary(bytes, fileName, out);
    }
    if (startsWithSolid(bytes)) return readAscii(bytes, fileName, out);
    if (bytes.size() >= 84) return readBinary(bytes, fileName, out);  // reports the shortfall
    fail(fileName + ": " + std::to_string(bytes.size()) +
         " bytes is too short for a binary STL file and the text does not begin with \"solid\"");
}

const bool registered = registerVectorFileFormat({"stl", "Stereolithography files", &readStl});

}  // namespace

}  // namespace tv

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
#include <cstring>

#include "platform/files/byte_reader.h"
#include "platform/meshes/readers/text_tokenizer.h"
#include "platform/meshes/vector_file.h"

namespace tv {

namespace {

// Corners are passed by value so that they stay in registers: read back
// from a just-written array, they stall on store forwarding.
inline TAffineVector facetNormal(TAffineVector stored, TAffineVector a, TAffineVector b, TAffineVector c) {
    if (dot(stored, stored) > 0) return normalized(stored);
    return normalized(cross(b - a, c - a));
}

inline void addFacet(TMeshObject& mesh, TAffineVector n, TAffineVector a, TAffineVector b, TAffineVector c) {
    n = facetNormal(n, a, b, c);
    mesh.Vertices.push_back(a);
    mesh.Vertices.push_back(b);
    mesh.Vertices.push_back(c);
    mesh.Normals.push_back(n);
    mesh.Normals.push_back(n);
    mesh.Normals.push_back(n);
}

bool finite(TAffineVector p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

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
    // Every record is known to be there: read them straight from the bytes
    // rather than checking each field again.
    const uint8_t* record = r.data() + r.pos();
    TMeshObject& mesh = newSolid(out, std::string());
    mesh.Vertices.resize(size_t{count} * 3);
    mesh.Normals.resize(size_t{count} * 3);
    TAffineVector* vertex = mesh.Vertices.data();
    TAffineVector* normal = mesh.Normals.data();
    for (uint32_t i = 0; i < count; ++i, record += 50, vertex += 3, normal += 3) {
        // Twelve little-endian floats (normal, three corners), then an
        // attribute word whose colour conventions differ, so it is not used.
        // Each float is loaded on its own: copying the record out whole and
        // reading it back stalls on store forwarding.
        auto f = [record](int k) {
            float x;
            std::memcpy(&x, record + 4 * k, sizeof x);
            return x;
        };
        TAffineVector a{f(3), f(4), f(5)}, b{f(6), f(7), f(8)}, c{f(9), f(10), f(11)};
        if (!finite(a) || !finite(b) || !finite(c))
            r.error("triangle " + std::to_string(i) + " has a corner that is not a finite number");
        TAffineVector n = facetNormal({f(0), f(1), f(2)}, a, b, c);
        vertex[0] = a, vertex[1] = b, vertex[2] = c;
        normal[0] = normal[1] = normal[2] = n;
    }
}

// "keyword" (lower-case letters) in any case. Setting bit 5 lower-cases an
// ASCII letter and maps nothing else onto a letter, so no locale is needed.
bool is(std::string_view tok, std::string_view keyword) {
    if (tok.size() != keyword.size()) return false;
    for (size_t i = 0; i < tok.size(); ++i)
        if ((tok[i] | 0x20) != keyword[i]) return false;
    return true;
}

// A keyword of at most eight lower-case letters, also packed into a
// little-endian word (with the mask of its bytes) for a one-step compare.
struct Keyword {
    const char* text;
    size_t size;
    uint64_t packed, mask;
};
consteval Keyword keywordOf(const char* text) {
    size_t n = 0;
    while (text[n]) ++n;
    uint64_t packed = 0;
    for (size_t i = n; i-- > 0;) packed = packed << 8 | static_cast<uint8_t>(text[i]);
    return {text, n, packed, n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1};
}
constexpr Keyword kSolid = keywordOf("solid"), kEndSolid = keywordOf("endsolid"), kFacet = keywordOf("facet"),
                  kNormal = keywordOf("normal"), kOuter = keywordOf("outer"), kLoop = keywordOf("loop"),
                  kVertex = keywordOf("vertex"), kEndLoop = keywordOf("endloop"), kEndFacet = keywordOf("endfacet");

// The common case of a well-formed file, in one pass over the text without
// line counting. It accepts exactly what the careful reader below accepts,
// builds the same solids, and returns false at the first thing it is not
// sure of (a number needing the general conversion, a keyword out of
// place...), leaving the careful reader to redo the file and report it.
class QuickAsciiScan {
public:
    QuickAsciiScan(const std::vector<uint8_t>& bytes)
        : p_(reinterpret_cast<const char*>(bytes.data())), end_(p_ + bytes.size()) {
        if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) p_ += 3;
    }

    bool run(TMeshModel& out) {
        TMeshObject* mesh = nullptr;
        for (;;) {
            skipSpace();
            if (p_ == end_) return true;
            if (keyword(kFacet)) {
                TAffineVector n, a, b, c;
                if (!mesh || !keyword(kNormal) || !vector(n) || !keyword(kOuter) || !keyword(kLoop) ||
                    !keyword(kVertex) || !vector(a) || !keyword(kVertex) || !vector(b) || !keyword(kVertex) ||
                    !vector(c) || !keyword(kEndLoop) || !keyword(kEndFacet))
                    return false;
                addFacet(*mesh, n, a, b, c);
            } else if (keyword(kSolid)) {
                mesh = &newSolid(out, std::string(restOfLine()));
                // Exporters write some 200 to 280 bytes a facet: room for 200
                // spares the regrowth, at worst reserving two fifths more than
                // is used. Only the first solid gets it, so a file of many
                // small solids is not over-reserved.
                if (out.MeshObjects.size() == 1) {
                    const size_t vertices = static_cast<size_t>(end_ - p_) / kTypicalFacetBytes * 3;
                    mesh->Vertices.reserve(vertices);
                    mesh->Normals.reserve(vertices);
                }
            } else if (keyword(kEndSolid)) {
                restOfLine();  // the name, which need not match
                mesh = nullptr;
            } else {
                return false;
            }
        }
    }

private:
    static constexpr size_t kTypicalFacetBytes = 200;

    static bool separator(char c) { return tokenizer_detail::classOf(c) != 0; }
    // On a local: stores through char pointers could change a member, so
    // the compiler would reload it on every byte.
    void skipSpace() {
        const char* p = p_;
        while (p < end_ && separator(*p)) ++p;
        p_ = p;
    }
    // The next token is `kw` in any case: true and past it. With eight bytes
    // to spare, the letters are compared in one step.
    bool keyword(const Keyword& kw) {
        skipSpace();
        const char* p = p_;
        if (static_cast<size_t>(end_ - p) < kw.size) return false;
        if (end_ - p > 8) {
            uint64_t have;
            std::memcpy(&have, p, sizeof have);
            if (((have | 0x2020202020202020) & kw.mask) != kw.packed) return false;
        } else {
            for (size_t i = 0; i < kw.size; ++i)
                if ((p[i] | 0x20) != kw.text[i]) return false;
        }
        if (p + kw.size < end_ && !separator(p[kw.size])) return false;
        p_ = p + kw.size;
        return true;
    }
    bool number(float& v) {
        skipSpace();
        const char* q = TextTokenizer::scanFloat(p_, end_, v);
        if (!q || (q < end_ && !separator(*q))) return false;
        p_ = q;
        return true;
    }
    bool vector(TAffineVector& v) { return number(v.x) && number(v.y) && number(v.z); }
    // What the line holds after blanks, without trailing blanks, as the
    // tokenizer's rest() gives it.
    std::string_view restOfLine() {
        while (p_ < end_ && tokenizer_detail::classOf(*p_) == tokenizer_detail::kBlank) ++p_;
        const char* start = p_;
        while (p_ < end_ && tokenizer_detail::classOf(*p_) != tokenizer_detail::kLineEnd) ++p_;
        const char* e = p_;
        while (e > start && tokenizer_detail::classOf(e[-1]) == tokenizer_detail::kBlank) --e;
        return {start, static_cast<size_t>(e - start)};
    }

    const char* p_;
    const char* end_;
};

void readAscii(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out) {
    const size_t before = out.MeshObjects.size();
    if (QuickAsciiScan(bytes).run(out) && out.MeshObjects.size() > 0) return;
    out.MeshObjects.resize(before);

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
            addFacet(*mesh, n, v[0], v[1], v[2]);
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

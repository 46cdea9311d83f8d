// Reading an OBJ text ahead in chunks on several threads gives exactly the
// model, and exactly the failure, that reading it line by line gives: chunk
// sizes down to one byte put every kind of statement, line end and failure
// at a chunk's edge.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/meshes/readers/obj_reader.h"
#include "tests/unit/meshes_test_support.h"

namespace tv {
namespace {

// Comparing raw bytes is stricter than == for floats: 0 and -0 count as different, while identical
// NaN bits count as equal. Empty vectors are settled by their sizes alone, because data() may then
// be null and memcmp must not be given a null pointer.
template <class T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Every field the OBJ reader fills, compared bit for bit.
std::string differences(const TMeshModel& a, const TMeshModel& b) {
    if (a.MeshObjects.size() != b.MeshObjects.size()) return "mesh object count";
    if (a.Materials.size() != b.Materials.size()) return "material count";
    for (size_t i = 0; i < a.MeshObjects.size(); ++i) {
        const TMeshObject &x = a.MeshObjects[i], &y = b.MeshObjects[i];
        const std::string at = "mesh " + std::to_string(i) + ": ";
        if (x.Name != y.Name) return at + "name";
        if (!sameBits(x.Vertices, y.Vertices)) return at + "vertices";
        if (!sameBits(x.Normals, y.Normals)) return at + "normals";
        if (!sameBits(x.TexCoords, y.TexCoords)) return at + "texture coordinates";
        if (!sameBits(x.Colors, y.Colors)) return at + "colours";
        // The counts must agree before the loop below, which indexes both models' groups by the
        // first one's count.
        if (x.FaceGroups.size() != y.FaceGroups.size()) return at + "face group count";
        for (size_t g = 0; g < x.FaceGroups.size(); ++g) {
            const TFaceGroup &p = x.FaceGroups[g], &q = y.FaceGroups[g];
            if (p.Mode != q.Mode || p.MaterialName != q.MaterialName || p.VertexIndices != q.VertexIndices)
                return at + "face group " + std::to_string(g);
        }
    }
    return {};
}

// After a failure the tests compare the model as well as the message, so whatever a failed read
// left behind has to match too.
struct Outcome {
    TMeshModel model;
    std::string error;
};

// A chunk size of 0 with one thread serves as the line-by-line reference in these tests. Only
// EngineError is turned into an outcome; any other exception escapes and fails the test.
Outcome read(const std::string& text, size_t chunkBytes, int threads) {
    Outcome o;
    try {
        readers::readObjText(meshtest::bytesOf(text), "a.obj", o.model, chunkBytes, threads);
    } catch (const EngineError& e) {
        o.error = e.what();
    }
    return o;
}

const std::string kSquare = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

// No text states its expected result, since each is judged against its own line-by-line reading. A
// new case therefore needs just a name and a text, whether it reads or fails.
const struct {
    const char* name;
    std::string text;
} kTexts[] = {
    {"indices of every form",
     kSquare + "vt 0 0\nvt 1\nvt 1 1 0.5\nvn 0 0 1\nvn 0 0 -1\n"
               "f 1/1/1 2/2/1 3/3/1\nf 1//2 3//2 4//2\nf -4/-3 -3/-2 -2/-1\nf +1 2 3\nfo 1/1 2/2 4/3\n"},
    {"groups, materials, comments and blank lines",
     kSquare + "# a comment\n\n   \ng one\nusemtl red\nf 1 2 3\nusemtl blue\nf 1 3 4\n"
               "g two\nf 1 2 4\ng one\nusemtl red\nf 2 3 4\no\nf 1 2 3\ns 1\nl 1 2\n"},
    {"polygons, convex and concave, and faces that cover nothing",
     "v 0 0 0\nv 4 0 0\nv 4 4 0\nv 2 1 0\nv 0 4 0\nf 1 2 3 5\nf 1 2 3 4 5\nf 1 2\nf 3\n"},
    {"colours, late colours and weights",
     kSquare + "f 1 2 3\nv 0 0 1 1 0 0\nv 0 0 2 1.0\nv 1 1 1 0.5 0.25 0.125\nf 5 6 7\nf 1 5 2\n"},
    {"normals given for some corners only", kSquare + "vn 0 0 1\nf 1//1 2//1 3//1\nf 1 3 4\n"},
    {"CR LF, lone CR, tabs and a byte-order mark",
     "\xEF\xBB\xBFv 0 0 0\r\nv 1 0 0\rv\t0 1 0\r\n\r\nf 1 2 3\rf\t3 2 1\n"},
    {"lines continued with a backslash", "v 0 0 \\\n 0\nv 1 0 0\nv 0 1 0\nf 1 \\\n2 3\n"},
    {"strips", kSquare + "v 2 0 0\nt 1 2 3\nq 4\nq 5\nf 1 2 3\nt 3 2 1\n"},
    {"numbers the quick conversions leave to the general one",
     "v 1e-3 -2.5E+2 0x10\nv 1 1 1\nv 0.000000001234567 12345678901234567890 3\nv inf 0 0\nf 1 2 3\n"},
    {"indices past 32 bits and odd corners", kSquare + "f 1 2 3 4294967297\n"},
    {"a position index out of range, late", kSquare + "f 1 2 3\nv 5 5 5\nf 1 2 9\n"},
    {"a negative index past the start", kSquare + "f -1 -2 -5\n"},
    {"a texture coordinate not yet defined", kSquare + "f 1/1 2/1 3/1\nvt 0 0\n"},
    {"a corner that is no index", kSquare + "f 1 2 3\nf 1 2 x3\n"},
    {"a number that is none", kSquare + "v 1 2 three\nf 1 2 3\n"},
    {"a zero index", kSquare + "f 0 1 2\n"},
    {"a vertex colour that is no number", kSquare + "v 1 2 3 4 5 six\n"},
};

TEST(MeshesObjReadAhead, GivesWhatReadingLineByLineGives) {
    for (const auto& c : kTexts) {
        const Outcome lineByLine = read(c.text, 0, 1);
        // The square's lines are 8 bytes long, so multiples of 7 fall one byte earlier in each
        // successive line. The largest size, 1 MiB, exceeds every text in the table and covers the
        // case of a single chunk.
        for (size_t chunk : {size_t(1), size_t(7), size_t(64), size_t(1) << 20})
            for (int threads : {1, 3}) {
                const Outcome ahead = read(c.text, chunk, threads);
                EXPECT_EQ(ahead.error, lineByLine.error) << c.name << ", chunks of " << chunk;
                EXPECT_EQ(differences(ahead.model, lineByLine.model), "") << c.name << ", chunks of " << chunk;
            }
    }
}

// The failures above are the reader's own, with the line they are on.
TEST(MeshesObjReadAhead, FailuresNameTheirLineAcrossChunks) {
    const Outcome o = read(kSquare + "\r\n# c\nf 1 2 3\nf 1 2 9\n", 3, 3);
    EXPECT_NE(o.error.find("a.obj: line 8: face refers to vertex 9"), std::string::npos) << o.error;
}

// A text big enough for many chunks of the registered reader's size, with
// every statement kind spread through it.
TEST(MeshesObjReadAhead, BigTextsReadAheadLikeLineByLine) {
    std::string text;
    const int side = 300;
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x)
            text += "v " + std::to_string(x) + " " + std::to_string(y * 0.37) + " " + std::to_string(x % 7 * 0.1) + "\n";
    text += "vt 0.5 0.25\nvn 0 0 1\n";
    for (int y = 0; y < side; ++y) {
        // A new group line comes every 50 rows but its name changes every 100, so rows 0 and 50
        // both name band0, with materials m0 and m2. Groups are thus taken up again far from where
        // they began.
        if (y % 50 == 0) text += "g band" + std::to_string(y / 100) + "\nusemtl m" + std::to_string(y % 3) + "\n";
        for (int x = 0; x < side; ++x) {
            // Each row holds side + 1 = 301 vertices and indices start at 1. For x = 0, y = 1 this
            // gives a = 302, b = 303, c = 603 and d = 604.
            const int a = y * (side + 1) + x + 1, b = a + 1, c = a + side + 1, d = c + 1;
            if (x % 3 == 0) text += "f " + std::to_string(a) + "/1/1 " + std::to_string(b) + "/1/1 " +
                                    std::to_string(d) + "/1/1 " + std::to_string(c) + "/1/1\n";
            else text += "f " + std::to_string(a) + " " + std::to_string(b) + " -1\n";
        }
    }
    // A smaller text could fit in one or two chunks and the comparison below would prove little.
    ASSERT_GT(text.size(), 2 * readers::kObjChunkBytes);
    const Outcome lineByLine = read(text, 0, 1);
    // Without this, two readings that failed alike would pass as agreement.
    ASSERT_EQ(lineByLine.error, "");
    const Outcome ahead = read(text, readers::kObjChunkBytes, 4);
    EXPECT_EQ(ahead.error, "");
    EXPECT_EQ(differences(ahead.model, lineByLine.model), "");
    // The registered reader takes this size ahead.
    EXPECT_EQ(differences(meshtest::readText("a.obj", text), lineByLine.model), "");
}

}  // namespace
}  // namespace tv

// The text and binary readers on small generated files: what they build, and
// the clear failures for files that promise more than they hold.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/meshes/readers/text_tokenizer.h"
#include "tests/support/pak_writer.h"
#include "tests/unit/meshes_test_support.h"

using namespace tv;
using meshtest::bytesOf;
using meshtest::readError;
using meshtest::readText;

namespace {

void put(std::vector<uint8_t>& b, const void* p, size_t n) {
    const auto* c = static_cast<const uint8_t*>(p);
    b.insert(b.end(), c, c + n);
}
// Copies the value as it lies in memory, so the result is little-endian only on a little-endian
// host. putBE below relies on the same.
template <class T>
void putLE(std::vector<uint8_t>& b, T v) { put(b, &v, sizeof v); }
template <class T>
void putBE(std::vector<uint8_t>& b, T v) {
    // The bytes are appended from last to first: 1.0f lies in memory as 00 00 80 3F and is written
    // as 3F 80 00 00.
    uint8_t tmp[sizeof v];
    std::memcpy(tmp, &v, sizeof v);
    for (size_t i = sizeof v; i-- > 0;) b.push_back(tmp[i]);
}

// The count field and the number of triangles really written are separate, so a file can promise
// more than it holds. The layout is 80 header bytes, a 4-byte count and 50 bytes for each
// triangle; the header text must fit in its 80 bytes.
std::vector<uint8_t> binaryStl(uint32_t count, uint32_t written, const char* header = "solid binary") {
    std::vector<uint8_t> b(80, 0);
    std::memcpy(b.data(), header, std::strlen(header));
    putLE(b, count);
    for (uint32_t i = 0; i < written; ++i) {
        // Three zeros for the normal, then the corners (0,0,i), (1,0,i) and (0,1,i), which run
        // counter-clockwise seen from +Z. The stored normal is left zero so that a reader has to
        // derive (0,0,1) from the winding.
        float f[12] = {0, 0, 0, 0, 0, float(i), 1, 0, float(i), 0, 1, float(i)};
        put(b, f, sizeof f);
        putLE<uint16_t>(b, 0);
    }
    return b;
}

}  // namespace

TEST(MeshesTokenizer, LinesTokensAndNumbers) {
    // One text mixes a byte-order mark, CR LF, an empty line, a lone CR and a last line with no
    // end at all.
    std::string text = "\xEF\xBB\xBFv 1 +2.5e1\r\n\r\nf  1/2\t3\rlast";
    std::vector<uint8_t> bytes = bytesOf(text);
    TextTokenizer t(bytes, "t.txt");
    ASSERT_TRUE(t.nextLine());
    EXPECT_EQ(t.word(), "v");
    EXPECT_EQ(t.wordFloat("x"), 1.0f);
    EXPECT_EQ(t.wordFloat("y"), 25.0f);
    // word() gives an empty string at the end of its line instead of going on to the next one.
    EXPECT_EQ(t.word(), "");
    ASSERT_TRUE(t.nextLine());
    // The empty line is delivered and counted like any other, which is why the "f" line below is
    // number 3.
    EXPECT_TRUE(t.lineDone());
    ASSERT_TRUE(t.nextLine());
    EXPECT_EQ(t.line(), 3);
    // The inner spaces and the tab come back untouched; only the line end is left off.
    EXPECT_EQ(t.rest(), "f  1/2\t3");
    ASSERT_TRUE(t.nextLine());
    EXPECT_EQ(t.word(), "last");
    EXPECT_FALSE(t.nextLine());

    // "nan" and "inf" are rejected although from_chars accepts them, and "1e99" because it is
    // beyond a float's range.
    for (const char* bad : {"nan", "inf", "1e99", "1.5x", "", "--1"}) {
        float f;
        EXPECT_FALSE(TextTokenizer::parseFloat(bad, f)) << bad;
    }
    std::vector<uint8_t> small = bytesOf("3\n 4 ");
    TextTokenizer s(small, "s.txt");
    EXPECT_THROW(s.nextCount("count", 1000), EngineError);
    try {
        std::vector<uint8_t> three = bytesOf("a\nb\nzz");
        TextTokenizer u(three, "u.txt");
        u.next(), u.next();
        u.nextFloat("a height");
        // Reached only if nothing was thrown; without it a missing failure would go unnoticed.
        ADD_FAILURE();
    } catch (const EngineError& e) {
        EXPECT_STREQ(e.what(), "u.txt: line 3: expected a height as a finite number, found \"zz\"");
    }
}

// rest() finds line ends with a remembered next LF: lines ending in CR
// alone, CRLF and LF must still end where they do, however they mix.
TEST(MeshesTokenizer, RestEndsEveryKindOfLine) {
    const std::string longWords(40, 'w');
    const std::string text = "a " + longWords + "\rb b\r\nc\n\rd " + longWords + "  \re\r\r\nf";
    std::vector<uint8_t> bytes = bytesOf(text);
    TextTokenizer t(bytes, "t.txt");
    std::vector<std::string> lines;
    while (t.nextLine()) lines.emplace_back(t.rest());
    // The text has LF directly followed by CR after "c". These are two line ends, not one, so an
    // empty line lies between them, and another between the CR and the CR LF after "e". The spaces
    // after the second long word are dropped.
    const std::vector<std::string> want = {"a " + longWords, "b b", "c", "", "d " + longWords, "e", "", "f"};
    EXPECT_EQ(lines, want);
    EXPECT_EQ(t.line(), 8);
}

// The quick conversions take short decimals without from_chars; whatever
// the shape of the number and wherever it ends in the buffer, the value
// must be the bit-exact one from_chars gives (and the rejections the same).
template <class T>
void expectSameAsFromChars(const std::string& tok) {
    std::string_view plain = tok;
    // from_chars accepts no leading plus, so one is taken off before asking it. A plus followed by
    // another sign stays, so that "+-1" is rejected rather than read as -1.
    if (plain.size() > 1 && plain[0] == '+' && plain[1] != '-' && plain[1] != '+') plain.remove_prefix(1);
    T want{};
    auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), want);
    // from_chars stops quietly at the first character it cannot use, so "1.5x" is caught only by
    // checking where it ended. Infinities and NaNs parse without error and need the isfinite test.
    bool valid = !tok.empty() && ec == std::errc() && end == plain.data() + plain.size() && std::isfinite(want);
    T got{};
    bool parsed;
    if constexpr (std::is_same_v<T, float>) parsed = TextTokenizer::parseFloat(tok, got);
    else parsed = TextTokenizer::parseDouble(tok, got);
    ASSERT_EQ(parsed, valid) << tok;
    if (valid) {
        // Bytes are compared because == would let 0 pass for -0.
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << tok << " " << got << " vs " << want;
    }
    // The same token read from text, alone at the end (no bytes to spare
    // after it) and followed by more text.
    for (const std::string& text : {tok, tok + " 7\n"}) {
        std::vector<uint8_t> bytes = bytesOf(text);
        TextTokenizer t(bytes, "n.txt");
        auto next = [&] {
            if constexpr (std::is_same_v<T, float>) return t.nextFloat("x");
            else return t.nextDouble("x");
        };
        if (!valid) {
            EXPECT_THROW(next(), EngineError) << tok;
            continue;
        }
        T read = next();
        EXPECT_EQ(std::memcmp(&read, &want, sizeof read), 0) << tok;
    }
    // The scanning loops' conversion: when it ends where the token does, the
    // token is a number of the same value. It may leave any number to the
    // general conversion, but not the plain shapes of at most eight digits
    // that a float holds exactly, with plenty of text after them, or the
    // scanning loops would lose their speed.
    if constexpr (std::is_same_v<T, float>) {
        // Sorts the token's characters to decide whether it is a plain short decimal. A minus is
        // allowed only in front; a plus or an exponent counts among the others. The mantissa may
        // wrap for long tokens, which is harmless because the digit limit below already excludes
        // them.
        size_t before = 0, after = 0, points = 0, others = 0;
        uint64_t mantissa = 0;
        for (size_t i = 0; i < tok.size(); ++i) {
            if (tok[i] >= '0' && tok[i] <= '9') {
                ++(points ? after : before);
                mantissa = mantissa * 10 + uint64_t(tok[i] - '0');
            } else if (tok[i] == '.') {
                ++points;
            } else if (!(i == 0 && tok[i] == '-')) {
                ++others;
            }
        }
        // A float holds every integer up to 2^24 = 16777216 exactly. "1.2345678" has one digit
        // before the point, seven after and mantissa 12345678, so it must be taken quickly.
        // "12345678" has eight digits before the point and "0.12345678" nine in all, so either may
        // be left to the general conversion.
        const bool shortShape = before + after >= 1 && before + after <= 8 && before <= 7 && after <= 7 &&
                                points <= 1 && others == 0 && mantissa <= (uint64_t{1} << 24);
        for (const std::string& text : {tok, tok + " 7 7 7 7 7 7 7 7 7\n"}) {
            float scanned = 0;
            const char* begin = text.data();
            const char* q = TextTokenizer::scanFloat(begin, begin + text.size(), scanned);
            // Ending exactly at the token's end is how the scan shows that it took the number; any
            // other end means the caller has to use the general conversion.
            const bool whole = q == begin + tok.size() && !tok.empty();
            if (whole) {
                EXPECT_TRUE(valid) << text;
            }
            // A token standing alone is exempt, since the quick path may need bytes to spare after
            // the number.
            if (shortShape && text.size() > tok.size()) {
                EXPECT_TRUE(whole) << text;
            }
            if (whole && valid) {
                EXPECT_EQ(std::memcmp(&scanned, &want, sizeof scanned), 0) << text;
            }
        }
    }
}

TEST(MeshesTokenizer, QuickNumbersMatchFromChars) {
    // Besides malformed shapes, the table holds values at the limits: 16777217 is the first
    // integer a float cannot hold and 9007199254740993 the first a double cannot. 3.4028235e38 is
    // the largest finite float, and 1e400 is too large for both types.
    const char* table[] = {"0", "-0", "+3", "7.", ".5", "-.5", "1234567", "12345678", "0.1234567", "0.12345678",
                           "16777216", "16777217", "9007199254740993", "0.000000000000000000001", "1e5", "1E-05",
                           "2.5e+3", "1e", "1e+", "1.5x", "-", "+-1", "--1", ".", "e5", "1..2", "0x10", "1e400",
                           "0.30000001192092896", "3.4028235e38", "99999999999999999999", "-123.456e-7",
                           "0.907128", "-0.863498", "1234.567", "1.2345678", "-1.2345678", "1234567.", ".1234567",
                           "1.23.456", "1.2345e7", "12345.6e"};
    for (const char* tok : table) {
        expectSameAsFromChars<float>(tok);
        expectSameAsFromChars<double>(tok);
    }
    // Generated decimals of every length either side of the point, with and
    // without sign and exponent.
    std::mt19937 rng(7);
    // Digits come from remainders of the raw generator output rather than a library distribution,
    // whose results differ between implementations. With the fixed seed every run tests the same
    // tokens.
    auto digits = [&](int n) {
        std::string d;
        for (int i = 0; i < n; ++i) d += static_cast<char>('0' + rng() % 10);
        return d;
    };
    for (int i = 0; i < 4000; ++i) {
        std::string tok = (rng() % 3 == 0) ? "-" : "";
        // Either side of the point may get no digits at all, so malformed tokens such as "-", "."
        // or "-e5" turn up as well and test the rejections.
        tok += digits(static_cast<int>(rng() % 10));
        if (rng() % 4 != 0) tok += "." + digits(static_cast<int>(rng() % 12));
        if (rng() % 5 == 0) tok += "e" + std::to_string(static_cast<int>(rng() % 50) - 25);
        if (tok.empty()) continue;  // read from text, the next token would be taken
        expectSameAsFromChars<float>(tok);
        expectSameAsFromChars<double>(tok);
    }
}

TEST(MeshesObj, GroupsMaterialsNegativeIndicesAndCornerForms) {
    // The last face returns to group "first" and material "red" after others were used. It has to
    // join the face group begun earlier instead of opening a new one, which is why red ends with
    // two triangles.
    TMeshModel m = readText("m.obj",
                            "# two groups\n"
                            "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                            "vt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\n"
                            "g first\nusemtl red\nf 1/1/1 2/2/1 3/3/1\n"
                            "usemtl blue\nf -4//-1 -2//-1 -1//-1\n"
                            "g second\nf 1 2 3 4\n"
                            "g first\nusemtl red\nf 1/1 3/3 4/1\n");
    // There are three g lines but only two names, and each name gives one mesh object.
    ASSERT_EQ(m.MeshObjects.size(), 2u);
    const TMeshObject& a = m.MeshObjects[0];
    EXPECT_EQ(a.Name, "first");
    ASSERT_EQ(a.FaceGroups.size(), 2u);
    EXPECT_EQ(a.FaceGroups[0].MaterialName, "red");
    EXPECT_EQ(a.FaceGroups[0].TriangleCount(), 2);
    EXPECT_EQ(a.FaceGroups[1].MaterialName, "blue");
    // -4 is vertex 1, -2 vertex 3, -1 vertex 4 at that point of the file.
    const auto& blue = a.FaceGroups[1].VertexIndices;
    EXPECT_EQ(a.Vertices[blue[0]], (TAffineVector{0, 0, 0}));
    EXPECT_EQ(a.Vertices[blue[1]], (TAffineVector{1, 1, 0}));
    EXPECT_EQ(a.Vertices[blue[2]], (TAffineVector{0, 1, 0}));
    // The quad of the second group is a fan of two triangles over 4 vertices.
    EXPECT_EQ(m.MeshObjects[1].TriangleCount(), 2);
    // The two triangles have six corners, but equal corners share a vertex.
    EXPECT_EQ(m.MeshObjects[1].Vertices.size(), 4u);
}

// Colours that start after the first faces: the vertices made before them
// are white, and every vertex has a colour.
TEST(MeshesObj, ColoursArrivingLateStillCoverEveryVertex) {
    TMeshModel m = readText("c.obj",
                            "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
                            "v 1 1 0 0.5 0.25 0\nf 2 4 3\n");
    ASSERT_EQ(m.MeshObjects.size(), 1u);
    const TMeshObject& o = m.MeshObjects[0];
    // The second face reuses the vertices already made for positions 2 and 3, so only position 4
    // adds one. The reused ones keep the white they were given.
    ASSERT_EQ(o.Vertices.size(), 4u);
    ASSERT_EQ(o.Colors.size(), o.Vertices.size());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(o.Colors[i], (TColorVector{1, 1, 1, 1})) << i;
    // The file gives three components; the fourth is filled with 1.
    EXPECT_EQ(o.Colors[3], (TColorVector{0.5f, 0.25f, 0, 1}));
}

TEST(MeshesObj, StripeStripsContinueOverQLines) {
    TMeshModel m = readText("s.objf", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 2 0 0\nt 1 2 3\nq 4\nq 5\nt 1 2 3\n");
    ASSERT_EQ(m.MeshObjects.size(), 1u);
    ASSERT_EQ(m.MeshObjects[0].FaceGroups.size(), 2u);
    EXPECT_EQ(m.MeshObjects[0].FaceGroups[0].Mode, TFaceGroupMeshMode::fgmmTriangleStrip);
    // The t line starts a strip with three indices and each q line adds one, making 3 + 1 + 1 = 5.
    // The second t line does not continue it but starts a face group of its own.
    EXPECT_EQ(m.MeshObjects[0].FaceGroups[0].VertexIndices.size(), 5u);
    EXPECT_EQ(m.MeshObjects[0].FaceGroups[1].TriangleCount(), 1);
}

TEST(MeshesObj, BadIndicesFailNamingTheLine) {
    // Each expected text is a fragment of the message. Indices are reported as written, so -4
    // stays -4 rather than the position it would resolve to, and the first bad corner is the one
    // named. The 21-digit index is too long for 64 bits and must be refused, not wrapped.
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        {"v 0 0 0\nf 1 2 3\n", "line 2: face refers to vertex 2 but 1 are defined"},
        {"v 0 0 0\nv 0 0 0\nv 0 0 0\nf 0 1 2\n", "refers to vertex 0"},
        {"v 0 0 0\nv 0 0 0\nv 0 0 0\nf -4 1 2\n", "refers to vertex -4"},
        {"v 0 0 0\nv 0 0 0\nv 0 0 0\nf 1/5 2 3\n", "texture coordinate 5"},
        {"v 0 0 0\nv 0 0 0\nv 0 0 0\nf 1 2 x\n", "line 4: face corner \"x\""},
        {"v 0 0 0\nv 0 0 0\nv 0 0 0\nf 1 2 3x\n", "line 4: face corner \"3x\""},
        {"v 0 0 0\nv 0 0 0\nv 0 0 0\nf 1 2 3/1/1/\n", "face corner \"3/1/1/\""},
        {"v 0 0 0\nv 0 0 0\nv 0 0 0\nf 1 2 123456789012345678901\n", "face corner \"123456789012345678901\""},
        {"v 0 nan 0\n", "line 1: expected vertex y"},
    };
    for (const Case& c : cases) {
        std::string err = readError("bad.obj", bytesOf(c.text));
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.text << " -> " << err;
        // rfind with start 0 can only match at the beginning, so this checks that the message
        // opens with the file's name.
        EXPECT_EQ(err.rfind("bad.obj: ", 0), 0u) << err;
    }
}

TEST(MeshesStl, AsciiAndBinaryToldApartBySize) {
    // The second solid is in capitals, so keywords must be matched without regard to case. Each
    // solid becomes a mesh object of its own.
    TMeshModel a = readText("a.stl",
                            "solid one\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
                            "   vertex 0 1 0\n  endloop\n endfacet\nendsolid one\n"
                            "SOLID two\nFACET NORMAL 0 0 0\nOUTER LOOP\nVERTEX 0 0 0\nVERTEX 0 1 0\nVERTEX 1 0 0\n"
                            "ENDLOOP\nENDFACET\nENDSOLID\n");
    ASSERT_EQ(a.MeshObjects.size(), 2u);
    EXPECT_EQ(a.MeshObjects[0].Name, "one");
    EXPECT_EQ(meshtest::triangles(a), 2);
    // A zero stored normal is rebuilt from the winding.
    EXPECT_EQ(a.MeshObjects[1].Normals[0], (TAffineVector{0, 0, -1}));

    // A binary file whose header starts with "solid" is still binary.
    TMeshModel b = meshtest::readBytes("b.stl", binaryStl(3, 3));
    ASSERT_EQ(b.MeshObjects.size(), 1u);
    EXPECT_EQ(b.MeshObjects[0].TriangleCount(), 3);
    EXPECT_EQ(b.MeshObjects[0].Normals[0], (TAffineVector{0, 0, 1}));

    // The file holds 84 + 2 * 50 = 184 bytes against a count of 1000, and its header does not
    // begin with "solid", so the failure must be about the count and not about ASCII syntax.
    std::string err = readError("t.stl", binaryStl(1000, 2, "exported"));
    EXPECT_NE(err.find("promises 1000 records"), std::string::npos) << err;
    err = readError("t.stl", bytesOf("solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nendloop\n"));
    EXPECT_NE(err.find("expected \"vertex\""), std::string::npos) << err;
    std::vector<uint8_t> infinite = binaryStl(2, 2);
    const float inf = INFINITY;
    // Skips the header and count (84 bytes), triangle 0 (50) and seven floats of triangle 1: three
    // of the normal, three of the first corner and the second corner's x. The infinity lands in
    // the second corner's y.
    std::memcpy(infinite.data() + 84 + 50 + 4 * 7, &inf, sizeof inf);
    err = readError("t.stl", infinite);
    EXPECT_NE(err.find("triangle 1 has a corner that is not a finite number"), std::string::npos) << err;
}

TEST(MeshesStl, AsciiLayoutsReadAlikeAndFaultsNameTheirLine) {
    // One facet written many ways: every layout gives the same solid.
    const std::string facet =
        "facet normal 0 0 0\n outer loop\n  vertex 0 0 0\n  vertex 1 0 0\n  vertex 0 1 0\n endloop\nendfacet\n";
    // This plainly written solid is the reference that the other layouts are compared with.
    TMeshModel plain = readText("p.stl", "solid s\n" + facet + facet + "endsolid s\n");
    ASSERT_EQ(plain.MeshObjects.size(), 1u);
    ASSERT_EQ(plain.MeshObjects[0].Vertices.size(), 6u);
    auto crlf = [](std::string s) {
        // Stepping by 2 passes the CR LF just inserted. A smaller step would find the same LF
        // again and the loop would never end.
        for (size_t i = 0; (i = s.find('\n', i)) != std::string::npos; i += 2) s.replace(i, 1, "\r\n");
        return s;
    };
    // Every number here equals the one in the plain facet: 100000000000000000000e-20 is 1, and
    // 1.00000000000000000000001 rounds to 1 as a float.
    const std::string digitsFacet =  // numbers needing the general conversion and exponents
        "facet normal 0 0 0 outer loop vertex 0.0000000000000000000000 0e0 0 "
        "vertex 100000000000000000000e-20 0 0 vertex 0 1.00000000000000000000001 0 endloop endfacet\n";
    // Three layouts: a byte-order mark with CR LF lines and no end after the last word, mixed-case
    // keywords with a facet all on one line or two, and a NUL and a vertical tab used as spaces.
    // That last string needs its length of 29 spelled out, because the NUL would otherwise cut it
    // short.
    for (const std::string& text : {"\xEF\xBB\xBFsolid s\n" + crlf(facet) + "\t" + facet + "endsolid",
                                    "SOLID s \t\n" + facet + digitsFacet + "EndSolid s\n",
                                    "solid s\n" + facet + std::string("facet\0normal 0 0 0\vouter loop", 29) +
                                        facet.substr(facet.find("\n  vertex")) + "endsolid s"}) {
        TMeshModel m = readText("v.stl", text);
        ASSERT_EQ(m.MeshObjects.size(), 1u) << text;
        EXPECT_EQ(m.MeshObjects[0].Name, "s");
        EXPECT_EQ(m.MeshObjects[0].Vertices, plain.MeshObjects[0].Vertices) << text;
        EXPECT_EQ(m.MeshObjects[0].Normals, plain.MeshObjects[0].Normals) << text;
    }

    // Faults after good facets: the message names the line of the fault.
    std::string good = "solid s\n" + facet + facet;  // 15 lines
    struct Case {
        std::string tail;
        const char* expect;
    } cases[] = {
        {"facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nendloop\n", "line 20: expected \"vertex\""},
        {"facet normal 0 0 1\nouter loop\nvertex 0 0x1 0\n", "line 18: expected vertex y as a finite number"},
        {"facet normal 0 0 1\nouter loop\nvertex 0 0 1e99\n", "line 18: expected vertex z"},
        {"facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n",
         "line 22: expected \"endfacet\""},
        {"endsolid\nfacet", "line 17: a facet comes before any \"solid\""},
        {"facets", "line 16: unexpected \"facets\""},
    };
    for (const Case& c : cases) {
        std::string err = readError("f.stl", bytesOf(good + c.tail));
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.tail << " -> " << err;
        EXPECT_EQ(err.rfind("f.stl: ", 0), 0u) << err;
    }
}

TEST(MeshesPly, AsciiAndBothBinaryByteOrders) {
    // The edge element lies between the vertices and the faces. A reader has no use for it here
    // but must step over exactly its one record, or the faces would be read from the wrong place.
    const std::string header =
        "ply\nformat %s 1.0\ncomment made by a test\nelement vertex 4\nproperty float x\nproperty float y\n"
        "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
        "element edge 1\nproperty int a\nproperty int b\n"
        "element face 2\nproperty list uchar int vertex_indices\nend_header\n";
    auto headerFor = [&](const char* fmt) {
        std::string h = header;
        h.replace(h.find("%s"), 2, fmt);
        return h;
    };
    // The ASCII reading is the reference for both binary ones.
    TMeshModel a = readText("a.ply", headerFor("ascii") +
                                         "0 0 0 255 0 0\n1 0 0 0 255 0\n1 1 0 0 0 255\n0 1 0 0 0 0\n"
                                         "0 1\n4 0 1 2 3\n3 0 2 3\n");
    // The same records are written in each byte order, in the order the header declares: vertices
    // with colours, one edge, then two faces.
    for (bool big : {false, true}) {
        std::vector<uint8_t> b = bytesOf(headerFor(big ? "binary_big_endian" : "binary_little_endian"));
        float v[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        uint8_t rgb[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
        for (int i = 0; i < 4; ++i) {
            for (float f : v[i]) big ? putBE(b, f) : putLE(b, f);
            // Single bytes have no byte order, so the colours are written the same way for both.
            put(b, rgb[i], 3);
        }
        for (int32_t e : {0, 1}) big ? putBE(b, e) : putLE(b, e);
        // The header declares the list's count as uchar, so it is one byte while the indices after
        // it are four bytes each.
        b.push_back(4);
        for (int32_t k : {0, 1, 2, 3}) big ? putBE(b, k) : putLE(b, k);
        b.push_back(3);
        for (int32_t k : {0, 2, 3}) big ? putBE(b, k) : putLE(b, k);
        TMeshModel m = meshtest::readBytes("b.ply", b);
        ASSERT_EQ(m.MeshObjects.size(), 1u);
        EXPECT_EQ(m.MeshObjects[0].Vertices, a.MeshObjects[0].Vertices) << big;
        EXPECT_EQ(m.MeshObjects[0].FaceGroups[0].VertexIndices, a.MeshObjects[0].FaceGroups[0].VertexIndices);
    }
    // The four-cornered face gives two triangles and the three-cornered one a third.
    EXPECT_EQ(a.MeshObjects[0].TriangleCount(), 3);
    // Colour bytes are scaled so that 255 becomes 1; alpha, which the file lacks, becomes 1.
    EXPECT_EQ(a.MeshObjects[0].Colors[1], (TColorVector{0, 1, 0, 1}));

    // In order: a vertex count the data cannot back, a face index past the only vertex, a header
    // that never ends and a wrong first word.
    struct Case {
        std::string text;
        const char* expect;
    } cases[] = {
        {"ply\nformat ascii 1.0\nelement vertex 99999\nproperty float x\nproperty float y\nproperty float z\n"
         "end_header\n0 0 0\n", "promises 99999 records"},
        {"ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n3 0 0 7\n",
         "refers to vertex 7"},
        {"ply\nformat ascii 1.0\nelement vertex 1\n", "no \"end_header\""},
        {"plx\n", "not a PLY file"},
    };
    for (const Case& c : cases) {
        std::string err = readError("c.ply", bytesOf(c.text));
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
}

TEST(MeshesGts, FacesFollowTheirOrderedEdges) {
    // A square of two triangles; the second face lists its edges so that the
    // corner order must come from the shared vertices.
    TMeshModel m = readText("s.gts",
                            "# square\n4 5 2 GtsSurface GtsFace GtsEdge GtsVertex\n"
                            "0 0 0\n1 0 0\n1 1 0\n0 1 0\n"
                            "1 2\n2 3\n3 1\n3 4\n4 1\n"
                            "1 2 3\n3 4 5\n");
    ASSERT_EQ(m.MeshObjects.size(), 1u);
    const auto& idx = m.MeshObjects[0].FaceGroups[0].VertexIndices;
    ASSERT_EQ(idx.size(), 6u);
    EXPECT_EQ((std::vector<uint32_t>(idx.begin(), idx.begin() + 3)), (std::vector<uint32_t>{0, 1, 2}));
    // Both faces face +Z: their computed normals agree.
    EXPECT_NEAR(m.MeshObjects[0].Normals[3].z, 1.0f, 1e-6);

    // The first names vertex 9 of 3 in an edge, the second lists edge 1 twice so the face does not
    // close, and the third promises 300000 vertices but holds one. Only the presence of an error
    // is checked, not its wording.
    for (const char* bad : {"3 3 1\n0 0 0\n1 0 0\n0 1 0\n1 2\n2 3\n3 9\n1 2 3\n",
                            "3 3 1\n0 0 0\n1 0 0\n0 1 0\n1 2\n2 3\n1 3\n1 1 2\n",
                            "300000 3 1\n0 0 0\n"}) {
        EXPECT_NE(readError("b.gts", bytesOf(bad)), "") << bad;
    }
}

TEST(MeshesTin, GroupsBecomeMeshObjectsFacingUp) {
    // The first group's points carry a fourth number and the second group's do not; both forms
    // must be read.
    TMeshModel m = readText("t.tin",
                            "TIN\nBEGT\nTNAM ground\nVERT 3\n0 0 5 0\n0 1 5 0\n1 0 6 1\nTRI 1\n1 2 3\nENDT\n"
                            "BEGT\nVERT 2\n0 0 0\n1 1 1\nENDT\n");
    ASSERT_EQ(m.MeshObjects.size(), 2u);
    EXPECT_EQ(m.MeshObjects[0].Name, "ground");
    const auto& v = m.MeshObjects[0].Vertices;
    const auto& i = m.MeshObjects[0].FaceGroups[0].VertexIndices;
    // Written clockwise seen from above; turned to face +Z.
    EXPECT_GT(cross(v[i[1]] - v[i[0]], v[i[2]] - v[i[0]]).z, 0);
    // A group without any TRI section is kept as a mesh object with its points and no triangles.
    EXPECT_EQ(m.MeshObjects[1].TriangleCount(), 0);

    EXPECT_NE(readError("b.tin", bytesOf("TIN\nBEGT\nVERT 2\n0 0 0\n1 1 1\nTRI 1\n1 2 3\nENDT\n")).find("vertex 3"),
              std::string::npos);
    EXPECT_NE(readError("b.tin", bytesOf("XYZ\n")).find("not a TIN file"), std::string::npos);
    // The count has to be refused for lack of data rather than by trying to read or allocate that
    // many points.
    EXPECT_NE(readError("b.tin", bytesOf("TIN\nBEGT\nVERT 9999999\n")).find("promises"), std::string::npos);
}

// Concave faces must come out as triangles that cover the outline exactly
// once: a fan from the wrong corner reaches outside it and overlaps itself.
// Outlines are given in (a, b) and written in the plane a * ea + b * eb, so
// that faces pointing along every axis, and tilted ones, are seen.
TEST(MeshesObj, ConcaveFacesAreCoveredExactlyOnce) {
    using P = std::array<double, 2>;
    // In each pair the two axes are perpendicular unit vectors, so dot products with them give (a,
    // b) back. Their cross products point along +Z, +Y and +X; the tilted pair uses 0.6 and 0.8
    // because 0.36 + 0.64 = 1.
    const TAffineVector xy[2] = {{1, 0, 0}, {0, 1, 0}}, zx[2] = {{0, 0, 1}, {1, 0, 0}},
                        yz[2] = {{0, 1, 0}, {0, 0, 1}}, tilted[2] = {{1, 0, 0}, {0, 0.6f, 0.8f}};
    struct Case {
        const char* name;
        std::vector<P> outline;
        const TAffineVector* plane;
    } cases[] = {
        {"L from its short arm", {{2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}}, xy},
        {"dart (concave quad)", {{0, 0}, {2, 1}, {0, 2}, {1, 1}}, zx},
        {"arrow with a shaft", {{0, 1}, {2, 1}, {2, 0}, {4, 2}, {2, 4}, {2, 3}, {0, 3}}, yz},
        {"U", {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, tilted},
        {"L written clockwise", {{2, 0}, {0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}}, tilted},
        {"convex pentagon", {{0, 0}, {2, 0}, {3, 1.5}, {1, 3}, {-1, 1.5}}, xy},
    };
    // Twice the signed area of a, b, c: positive when they run counter-clockwise and zero when
    // they lie on one line. It serves both for areas and for telling which side of an edge a point
    // is on.
    auto cross2 = [](const P& a, const P& b, const P& c) {
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t n = c.outline.size();
        std::string text;
        for (const P& p : c.outline) {
            const TAffineVector v = c.plane[0] * float(p[0]) + c.plane[1] * float(p[1]);
            text += "v " + std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) + "\n";
        }
        text += "f";
        for (size_t i = 1; i <= n; ++i) text += " " + std::to_string(i);
        TMeshModel m = readText("c.obj", text + "\n");
        ASSERT_EQ(m.MeshObjects.size(), 1u);
        const TMeshObject& o = m.MeshObjects[0];
        ASSERT_EQ(o.Vertices.size(), n);
        const std::vector<uint32_t>& idx = o.FaceGroups.at(0).VertexIndices;
        // Cutting a polygon of n corners without adding any gives n - 2 triangles, so the
        // six-cornered L gives 4 triangles and 12 indices.
        ASSERT_EQ(idx.size(), 3 * (n - 2));
        // Takes a vertex back from space to the outline's own (a, b) coordinates, where the checks
        // below work.
        auto flat = [&](uint32_t i) { return P{dot(o.Vertices[i], c.plane[0]), dot(o.Vertices[i], c.plane[1])}; };

        double outlineArea = 0, covered = 0;
        // Sums signed triangles from the origin to each edge. The result is 3 for the first L and
        // -3 for the one written clockwise, and the sign is used below to compare directions.
        for (size_t i = 0; i < n; ++i) outlineArea += cross2({0, 0}, c.outline[i], c.outline[(i + 1) % n]) / 2;
        std::vector<std::array<P, 3>> tris;
        for (size_t i = 0; i < idx.size(); i += 3) {
            tris.push_back({flat(idx[i]), flat(idx[i + 1]), flat(idx[i + 2])});
            const double area = cross2(tris.back()[0], tris.back()[1], tris.back()[2]) / 2;
            // The face keeps the way it was written, so its front stays in front.
            EXPECT_GT(area * outlineArea, 0) << "triangle " << i / 3;
            covered += std::fabs(area);
        }
        // Matching areas alone do not prove a clean cover, since an overlap could make up for a
        // gap elsewhere. The sampling that follows rules that out.
        EXPECT_NEAR(covered, std::fabs(outlineArea), 1e-4);

        // Sampled across the bounding box (away from the edges), every point
        // inside lies in exactly one triangle and every point outside in none.
        P lo = c.outline[0], hi = c.outline[0];
        for (const P& p : c.outline)
            for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
        auto nearEdge = [](const P& p, const P& a, const P& b) {
            const double dx = b[0] - a[0], dy = b[1] - a[1];
            // Projects p on the edge and clamps to 0..1, so that beyond either end the distance is
            // measured to that end. The edge must have some length, or this divides by zero.
            const double t = std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            return std::hypot(a[0] + t * dx - p[0], a[1] + t * dy - p[1]) < 1e-3;
        };
        int wrong = 0;
        P firstWrong{};
        for (int i = 0; i < 41; ++i)
            for (int j = 0; j < 41; ++j) {
                // The offsets 0.31 and 0.47 put each sample strictly inside its grid cell, so none
                // falls on the border of the bounding box.
                const P p{lo[0] + (hi[0] - lo[0]) * (i + 0.31) / 41, lo[1] + (hi[1] - lo[1]) * (j + 0.47) / 41};
                bool inside = false, skip = false;
                for (size_t e = 0; e < n; ++e) {
                    const P &a = c.outline[e], &b = c.outline[(e + 1) % n];
                    skip = skip || nearEdge(p, a, b);
                    // Even-odd rule: each edge crossed on the way from p towards larger a flips
                    // inside. Comparing both ends with the same > counts a shared corner once, and
                    // it also skips edges of constant b, for which the division would be by zero.
                    if ((a[1] > p[1]) != (b[1] > p[1]) && p[0] < a[0] + (p[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1]))
                        inside = !inside;
                }
                // Points close to a cut between triangles are left out too, since rounding could
                // place them in both or in neither.
                for (const auto& t : tris) skip = skip || nearEdge(p, t[0], t[1]) || nearEdge(p, t[1], t[2]) ||
                                                  nearEdge(p, t[2], t[0]);
                if (skip) continue;
                int in = 0;
                for (const auto& t : tris) {
                    // Inside means on the same side of all three edges. Both signs are accepted
                    // because some outlines are written clockwise.
                    const double d0 = cross2(t[0], t[1], p), d1 = cross2(t[1], t[2], p), d2 = cross2(t[2], t[0], p);
                    in += (d0 > 0 && d1 > 0 && d2 > 0) || (d0 < 0 && d1 < 0 && d2 < 0);
                }
                // The counter is raised only on a mismatch, and the point is stored only while it
                // was still zero, so the message shows the first bad sample.
                if (in != (inside ? 1 : 0) && wrong++ == 0) firstWrong = p;
            }
        EXPECT_EQ(wrong, 0) << "first at " << firstWrong[0] << ", " << firstWrong[1];
    }
}

// A backslash ending a line joins the next one to it, in models and in their
// material libraries; line ends of every kind, a backslash on the last line
// and comments ending in a folder name are all harmless.
TEST(MeshesObj, BackslashContinuesALine) {
    const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
    // A backslash also separates words: "2\" followed by "3" gives 2 and 3, not 23. Blanks after
    // it do not stop it from continuing the line, but at the end of a comment it must not swallow
    // the face below. One with nothing after it is simply dropped.
    struct Case {
        const char* text;
        int triangles;
    } cases[] = {
        {"f 1 2 \\\n3 4\n", 2},
        {"f 1 2\\\n3 4\n", 2},
        {"f 1 \\  \r\n 2 \\\r3 \\\n 4\n", 2},
        {"v 0.5 \\\n 2 \\\n 0\nf 1 2 5\n", 1},
        {"# written to C:\\models\\\nf 1 2 3 4\n", 2},
        {"f 1 2 3 4 \\", 2},
        {"f 1 2 3 4\\\n", 2},
        {"f 1 2 3 4\n\\", 2},
        {"f 1 2 3 \\\n", 1},
    };
    for (const Case& c : cases) {
        TMeshModel m = readText("c.obj", square + c.text);
        EXPECT_EQ(meshtest::triangles(m), c.triangles) << c.text;
        ASSERT_EQ(m.MeshObjects.size(), 1u) << c.text;
        // Corners read from the joined line are the ones the face names.
        EXPECT_EQ(m.MeshObjects[0].Vertices.size(), size_t(c.triangles + 2)) << c.text;
    }
    // Lines after a joined one keep their numbers in messages.
    std::string err = readError("c.obj", bytesOf(square + "f 1 2 \\\n 3 4\nf 1 9 3\n"));
    EXPECT_NE(err.find("line 7: face refers to vertex 9"), std::string::npos) << err;

    // The library is named without a path and has to be found beside the model, so both need a
    // real folder. The process id keeps test runs going on at the same time out of each other's
    // files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("meshes_continued_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    tvtest::writeFile((dir / "lib.mtl").string(), bytesOf("newmtl red\nKd 1 \\\n 0.5 0.25\nd \\\r\n0.5\n"));
    TMeshModel m = readText((dir / "m.obj").string(), "mtllib lib.mtl\n" + square + "usemtl red\nf 1 2 3\n");
    // Removed before the checks, so that a failing ASSERT, which leaves the test at once, does not
    // leave the folder behind.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(m.Materials.size(), 1u);
    // The joined Kd line gives the three colour values and the joined d line the alpha of 0.5.
    EXPECT_EQ(m.Materials[0].Diffuse, (TColorVector{1, 0.5f, 0.25f, 0.5f}));
}

TEST(MeshesNurbs, PatchesAreTessellatedOnTheirSurface) {
    // A rational quadratic quarter circle swept along z: every tessellated
    // point lies at distance 1 from the z axis.
    const double w = std::sqrt(0.5);
    std::string text = "nurbs 1\nsurface arc\n order 3 2\n size 3 2\n resolution 8 2\n material stone\n"
                       " knots_u 0 0 0\n 1 1 1\n points\n";
    // Points are listed along u first: the three of the arc at z = 0, then the three at z = 1. The
    // weight is the fourth number.
    for (int j = 0; j < 2; ++j) {
        text += "1 0 " + std::to_string(j) + " 1\n";
        text += "1 1 " + std::to_string(j) + " " + std::to_string(w) + "\n";
        text += "0 1 " + std::to_string(j) + " 1\n";
    }
    text += "end\n";
    TMeshModel m = readText("a.nurbs", text);
    ASSERT_EQ(m.MeshObjects.size(), 1u);
    const TMeshObject& o = m.MeshObjects[0];
    // A resolution of 8 by 2 cells needs 9 by 3 points, and each cell is cut into two triangles,
    // 32 in all.
    EXPECT_EQ(o.Vertices.size(), 9u * 3u);
    EXPECT_EQ(o.TriangleCount(), 2 * 8 * 2);
    EXPECT_EQ(o.FaceGroups[0].MaterialName, "stone");
    // The material exists although the file only names it and no library defines it.
    ASSERT_EQ(m.Materials.size(), 1u);
    for (const TAffineVector& p : o.Vertices) EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-5);
    // The first row holds points 0 to 8 along the arc, so number 4 is at u = 0.5, where x = (0.25
    // + 0.5w) / (0.5 + 0.5w) = 0.7071.
    EXPECT_NEAR(o.Vertices[4].x, std::sqrt(0.5), 1e-5);  // the middle of the arc

    // Knots 0 1 0 1 step back and are refused as such, while 0 0 0 0 never decrease but leave no
    // range to evaluate. The size of 1000 by 1000 is refused because the file holds a single
    // point.
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        {"nurbs 2\n", "version"},
        {"nurbs 1\nsurface\norder 2 2\nsize 2 2\npoints\n0 0 0\n1 0 0\n0 1 0 -1\n1 1 0\nend\n", "weight"},
        {"nurbs 1\nsurface\norder 2 2\nsize 2 2\nknots_u 0 1 0 1\n", "decrease"},
        {"nurbs 1\nsurface\norder 2 2\nsize 2 2\nknots_u 0 0 0 0\npoints\n0 0 0\n1 0 0\n0 1 0\n1 1 0\nend\n",
         "empty parameter range"},
        {"nurbs 1\nsurface\norder 2 2\nsize 1000 1000\npoints\n0 0 0\n", "promises"},
        {"nurbs 1\nsurface\norder 40 2\n", "outside 2..16"},
        {"nurbs 1\nsurface\norder 2 2\nsize 2 2\nend\n", "without its \"points\""},
    };
    for (const Case& c : cases) {
        std::string err = readError("c.nurbs", bytesOf(c.text));
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.text << " -> " << err;
    }
}

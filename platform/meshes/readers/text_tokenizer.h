#pragma once
// A bounds-safe cursor over the text of a model file, for the text readers.
// It never reads outside the buffer it was given and never allocates from a
// count in the file; every failure names the file and the line.
//
// How to use it:
//   TextTokenizer t(bytes, fileName);
//   // Line by line (OBJ, TIN, SMD ...): word() stays on the current line and
//   // gives an empty view at its end; nextLine() moves to the next one.
//   while (t.nextLine()) {
//       std::string_view key = t.word();
//       if (key == "v") { float x = t.wordFloat("vertex x"); ... }
//       else if (key.empty() || key[0] == '#') continue;   // the rest is skipped
//   }
//   // As a stream (PLY data, GTS ...): next() crosses line ends and gives an
//   // empty view at the end of the text; nextFloat / nextInt fail there.
//   uint64_t n = t.nextCount("vertex count", 3 * 2);   // each record needs >= 6 bytes
//   t.error("face 4 names vertex 12 of 8");           // "<file>: line 17: face 4 ..."
//
// The tokenizer does not copy the text: the bytes must outlive it.
// Lines end at LF, CRLF or a lone CR. Tokens are separated by spaces, tabs,
// form feeds, vertical tabs and zero bytes. Numbers are parsed in the C
// locale whatever the host's locale is; a leading '+' is accepted.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

class TextTokenizer {
public:
    TextTokenizer(const char* data, size_t size, std::string source);
    TextTokenizer(const std::vector<uint8_t>& bytes, std::string source)
        : TextTokenizer(reinterpret_cast<const char*>(bytes.data()), bytes.size(), std::move(source)) {}

    // --- line mode ---
    // Moves to the start of the next line (the first call: the first line,
    // past a UTF-8 byte-order mark). False at the end of the text.
    bool nextLine();
    // The next token of the current line; empty at its end.
    std::string_view word();
    // What is left of the current line, without surrounding blanks.
    std::string_view rest();
    // True when only blanks remain on the current line.
    bool lineDone();
    float wordFloat(const char* what);
    double wordDouble(const char* what);
    int64_t wordInt(const char* what);
    // An optional number: `fallback` when the line has no more tokens.
    float wordFloatOr(float fallback, const char* what);

    // --- stream mode ---
    // The next token wherever it is; empty at the end of the text.
    std::string_view next();
    float nextFloat(const char* what);
    double nextDouble(const char* what);
    int64_t nextInt(const char* what);
    // A count of records that each take at least `minBytesEach` bytes of text
    // (separator included): fails when the rest of the text cannot hold them.
    uint64_t nextCount(const char* what, uint64_t minBytesEach);
    // Checks a count got some other way the same way.
    void checkCount(uint64_t count, uint64_t minBytesEach, const char* what) const;

    // --- position ---
    int line() const { return line_; }  // 1-based number of the current line
    size_t offset() const { return pos_; }
    size_t remaining() const { return size_ - pos_; }
    bool atEnd() const { return pos_ >= size_; }
    const char* data() const { return data_; }
    const std::string& source() const { return source_; }
    // Moves the cursor to just past the current line's terminator (PLY: the
    // binary data begins right after "end_header").
    void skipLineEnd();

    [[noreturn]] void error(const std::string& what) const;

    // Whole-token conversions; false when the text is not entirely a number.
    static bool parseFloat(std::string_view s, float& out);
    static bool parseDouble(std::string_view s, double& out);
    static bool parseInt(std::string_view s, int64_t& out);

private:
    float toFloat(std::string_view tok, const char* what) const;
    double toDouble(std::string_view tok, const char* what) const;
    int64_t toInt(std::string_view tok, const char* what) const;
    void skipBlanks();
    // Past the line end at pos_ (if any), counting the line.
    bool consumeLineEnd();

    const char* data_;
    size_t size_;
    size_t pos_ = 0;
    int line_ = 0;
    bool started_ = false;
    std::string source_;
};

}  // namespace tv

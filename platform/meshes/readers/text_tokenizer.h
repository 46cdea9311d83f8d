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
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

namespace tokenizer_detail {
// Character classes, looked up rather than compared: the scanning loops run
// once per byte of every text model.
enum : uint8_t { kBlank = 1, kLineEnd = 2 };
struct ClassTable {
    uint8_t c[256] = {};
    constexpr ClassTable() {
        c[uint8_t(' ')] = c[uint8_t('\t')] = c[uint8_t('\f')] = c[uint8_t('\v')] = c[0] = kBlank;
        c[uint8_t('\n')] = c[uint8_t('\r')] = kLineEnd;
    }
};
inline constexpr ClassTable kClasses{};
inline uint8_t classOf(char ch) { return kClasses.c[static_cast<unsigned char>(ch)]; }

// Number conversion without from_chars for the shapes models are full of;
// inline so that scanning loops pay no call for them.
// Powers of ten that float and double hold exactly.
inline constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
template <class T>
struct Exact;
template <>
struct Exact<float> {
    static constexpr uint64_t kMaxMantissa = uint64_t{1} << 24;
    static constexpr int kMaxPow10 = 10;
};
template <>
struct Exact<double> {
    static constexpr uint64_t kMaxMantissa = uint64_t{1} << 53;
    static constexpr int kMaxPow10 = 22;
};
static_assert(std::endian::native == std::endian::little, "digit runs are read as little-endian words");

inline constexpr uint64_t kIntPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The value of eight decimal digits held one per byte, the first in the
// lowest byte, with '0' already taken from each.
inline uint64_t eightDigits(uint64_t t) {
    t = t * 10 + (t >> 8);
    return (((t & 0x000000FF000000FF) * 0x000F424000000064) + (((t >> 16) & 0x000000FF000000FF) * 0x0000271000000001)) >>
           32;
}

inline uint64_t load8(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// How many of the eight bytes (t: the text with '0' taken from each byte)
// are digits before the first one that is not. Taking '0' can borrow from
// the next byte, but only past a byte that is not a digit.
inline int leadingDigits(uint64_t t) {
    uint64_t notDigit = ((t + 0x7676767676767676) | t) & 0x8080808080808080;
    return notDigit ? std::countr_zero(notDigit) >> 3 : 8;
}

inline constexpr float kPow10f[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f};

// The usual shape, "-d.dddddd" with at most eight digits in all and no
// exponent, in a fixed number of steps: the digits either side of the point
// are put together in one word and converted at once. Null for anything
// else and near the end of the text.
template <class T, bool singleRounding>
[[gnu::always_inline]] inline const char* shortDecimal(const char* p, const char* end, T& out) {
    if (end - p < 17) return nullptr;
    const bool negative = *p == '-';
    p += negative;
    uint64_t whole = load8(p) - 0x3030303030303030;
    int wholeDigits = leadingDigits(whole);
    if (wholeDigits == 8) return nullptr;
    p += wholeDigits;
    uint64_t digits = whole;
    int fraction = 0;
    if (*p == '.') {
        // At most 9 of the 17 bytes used so far: eight more can be loaded.
        uint64_t after = load8(p + 1) - 0x3030303030303030;
        fraction = leadingDigits(after);
        if (fraction == 8) return nullptr;
        p += 1 + fraction;
        uint64_t below = wholeDigits ? (uint64_t{1} << (8 * wholeDigits)) - 1 : 0;
        digits = (whole & below) | (after << (8 * wholeDigits));
    }
    const int n = wholeDigits + fraction;
    if (n == 0 || n > 8 || (*p | 0x20) == 'e') return nullptr;
    // The digits moved to the top bytes: the emptied low bytes read as
    // leading zeros.
    uint64_t mantissa = eightDigits(n == 8 ? digits : digits << (8 * (8 - n)));
    if (mantissa > Exact<T>::kMaxMantissa) return nullptr;
    T v = static_cast<T>(static_cast<int64_t>(mantissa));  // exact; signed converts in one instruction
    if constexpr (std::is_same_v<T, float>) {
        v /= kPow10f[fraction];
    } else {
        if (!singleRounding && fraction > 0) return nullptr;
        v /= kPow10[fraction];
    }
    out = negative ? -v : v;
    return p;
}

// The commonest shape of all, eight characters of seven digits and a point
// ("0.907128", "12.34567", with or without a '-' before), in a fixed number
// of steps: the point is made a '0', all eight are checked to be digits at
// once, then the point's byte is taken out. Null for anything else,
// including eight such characters that a ninth continues.
[[gnu::always_inline]] inline const char* eightCharDecimal(const char* p, const char* end, float& out) {
    if (end - p < 10) return nullptr;
    const bool negative = *p == '-';
    p += negative;
    if (classOf(p[8]) == 0) return nullptr;
    const uint64_t w = load8(p);
    const uint64_t x = w ^ 0x2E2E2E2E2E2E2E2E;  // the point's byte becomes 0
    const uint64_t points = (x - 0x0101010101010101) & ~x & 0x8080808080808080;
    if (!points) return nullptr;
    const int k = std::countr_zero(points) >> 3;  // the first point's byte
    if (k == 0 || k == 7) return nullptr;
    const uint64_t t = (w + (uint64_t{2} << (8 * k))) - 0x3030303030303030;
    if (leadingDigits(t) != 8) return nullptr;
    const uint64_t below = (uint64_t{1} << (8 * k)) - 1, above = ~((below << 8) | 0xFF);
    // A leading zero in the lowest byte, the k digits before the point, then
    // the 7 - k after it.
    const uint64_t digits = ((t & below) << 8) | (t & above);
    // Below 10^8: the signed conversion, one instruction, gives the same float.
    const float v = static_cast<float>(static_cast<int32_t>(eightDigits(digits))) / kPow10f[7 - k];
    out = negative ? -v : v;
    return p + 8;
}

}  // namespace tokenizer_detail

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
    // For readers that scan a token themselves: where the next token of the
    // line starts (past blanks; the line end or the text's end when none),
    // and moving the cursor to just past what they took of it.
    const char* tokenStart() {
        skipBlanks();
        return data_ + pos_;
    }
    void moveTo(const char* p) { pos_ = static_cast<size_t>(p - data_); }
    // Forwards to the start of a line found some other way (`offset`, as
    // offset() gives, and its number), as if nextLine() had arrived there.
    void seekLine(size_t offset, int line) {
        started_ = true;
        pos_ = offset < size_ ? offset : size_;
        line_ = line;
    }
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
    // For readers with a scanning loop of their own: a plain decimal number
    // (sign, digits, point, exponent) starting at p, converted exactly as
    // parseFloat would; the end of its text, or null when the text there
    // needs the general conversion or is no number. The caller checks what
    // follows the number.
    static const char* scanFloat(const char* p, const char* end, float& out) {
        if (const char* q = tokenizer_detail::eightCharDecimal(p, end, out)) return q;
        if (const char* q = tokenizer_detail::shortDecimal<float, true>(p, end, out)) return q;
        return scanAnyFloat(p, end, out);
    }

private:
    static const char* scanAnyFloat(const char* p, const char* end, float& out);
    float toFloat(std::string_view tok, const char* what) const;
    double toDouble(std::string_view tok, const char* what) const;
    int64_t toInt(std::string_view tok, const char* what) const;
    // The scanning loops work on locals: through the char data the compiler
    // must assume any store may change the members, and would reload and
    // store them on every byte.
    void skipBlanks() {
        const char* d = data_;
        size_t p = pos_, n = size_;
        while (p < n && tokenizer_detail::classOf(d[p]) == tokenizer_detail::kBlank) ++p;
        pos_ = p;
    }
    // Past the line end at pos_ (if any), counting the line.
    bool consumeLineEnd() {
        if (pos_ >= size_ || tokenizer_detail::classOf(data_[pos_]) != tokenizer_detail::kLineEnd) return false;
        if (data_[pos_] == '\r' && pos_ + 1 < size_ && data_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        ++line_;
        return true;
    }
    // Past blanks and line ends to the start of the next token (or the end).
    void skipToToken() {
        const char* d = data_;
        size_t p = pos_, n = size_;
        int line = line_;
        while (p < n) {
            uint8_t c = tokenizer_detail::classOf(d[p]);
            if (c == tokenizer_detail::kBlank) {
                ++p;
            } else if (c == tokenizer_detail::kLineEnd) {
                if (d[p] == '\r' && p + 1 < n && d[p + 1] == '\n') ++p;
                ++p;
                ++line;
            } else {
                break;
            }
        }
        pos_ = p;
        line_ = line;
    }
    // A plain decimal number starting at pos_ and ending at a separator:
    // true and the cursor past it; false, and nothing moved, when the token
    // needs the general conversion (or is not a number).
    bool quickFloat(float& out);
    bool quickDouble(double& out);

    const char* data_;
    size_t size_;
    size_t pos_ = 0;
    int line_ = 0;
    bool started_ = false;
    // The first LF at or after where rest() last looked (size_: none left);
    // stale once the cursor is past it. The cursor only moves forwards.
    size_t nextLf_ = 0;
    bool lfKnown_ = false;
    std::string source_;
};

inline std::string_view TextTokenizer::word() {
    skipBlanks();
    const char* d = data_;
    size_t start = pos_, p = pos_, n = size_;
    while (p < n && tokenizer_detail::classOf(d[p]) == 0) ++p;
    pos_ = p;
    return {d + start, p - start};
}

inline bool TextTokenizer::lineDone() {
    skipBlanks();
    return pos_ >= size_ || tokenizer_detail::classOf(data_[pos_]) == tokenizer_detail::kLineEnd;
}

inline std::string_view TextTokenizer::next() {
    started_ = true;
    skipToToken();
    return word();
}

}  // namespace tv

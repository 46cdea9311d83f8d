#include "platform/meshes/readers/text_tokenizer.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "platform/core/error.h"

namespace tv {

namespace {

using namespace tokenizer_detail;

inline bool isLineEnd(char c) { return tokenizer_detail::classOf(c) == tokenizer_detail::kLineEnd; }

// from_chars takes no leading '+', which exporters do write.
inline std::string_view dropPlus(std::string_view s) {
    if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
    return s;
}

// x87 arithmetic (the 32-bit Windows build) rounds a double quotient twice,
// through the extended format, which can miss by one unit; there doubles
// take the fast path only when no rounding happens at all. Floats are safe
// either way: the extended format is wide enough that rounding it again to
// 24 bits gives the correctly rounded float.
constexpr bool kSingleRounding = FLT_EVAL_METHOD == 0;

// Adds the decimal digits at p to `mantissa` (which wraps harmlessly once
// more than 19 have been seen: the caller rejects those) and counts them in
// `digits`; returns the end of the run. Eight bytes are tested and
// converted at a time while eight can be loaded.
inline const char* digitRun(const char* p, const char* end, uint64_t& mantissa, int& digits) {
    while (end - p >= 8) {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        uint64_t t = v - 0x3030303030303030;
        int n = leadingDigits(t);
        if (n == 0) return p;
        // Digits moved to the top bytes: the emptied low bytes read as
        // leading zeros.
        mantissa = mantissa * kIntPow10[n] + eightDigits(n == 8 ? t : t << (8 * (8 - n)));
        digits += n;
        p += n;
        if (n < 8) return p;
    }
    for (; p < end && unsigned(*p - '0') < 10; ++p, ++digits) mantissa = mantissa * 10 + unsigned(*p - '0');
    return p;
}

// Plain decimals of a few digits ("-0.863498", "12", "1.5e-3"), which is
// nearly every number a model holds. When the digits fit the type's
// mantissa and the power of ten is exact in the type, one IEEE division or
// multiplication rounds correctly, so the value is the one from_chars gives.
// Returns the end of the number, or null, without judging the text, for
// anything else.
template <class T>
const char* anyDecimal(const char* p, const char* end, T& out) {
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    p = digitRun(p, end, mantissa, digits);
    if (p < end && *p == '.') {
        int before = digits;
        p = digitRun(p + 1, end, mantissa, digits);
        fraction = digits - before;
    }
    // 19 digits cannot overflow the accumulator.
    if (digits == 0 || digits > 19 || mantissa > Exact<T>::kMaxMantissa) return nullptr;
    int exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool minus = false;
        if (p < end && (*p == '-' || *p == '+')) minus = *p++ == '-';
        if (p == end || unsigned(*p - '0') >= 10) return nullptr;
        for (int n = 0; p < end && unsigned(*p - '0') < 10; ++p, ++n) {
            if (n == 4) return nullptr;
            exponent = exponent * 10 + (*p - '0');
        }
        if (minus) exponent = -exponent;
    }
    exponent -= fraction;
    if (exponent < -Exact<T>::kMaxPow10 || exponent > Exact<T>::kMaxPow10) return nullptr;
    if constexpr (std::is_same_v<T, double> && !kSingleRounding) {
        if (exponent < 0 || exponent > 15 ||
            mantissa > Exact<double>::kMaxMantissa / static_cast<uint64_t>(kPow10[exponent]))
            return nullptr;
    }
    // Exact: at most kMaxMantissa. Signed converts in one instruction.
    T v = static_cast<T>(static_cast<int64_t>(mantissa));
    T scale = static_cast<T>(kPow10[exponent < 0 ? -exponent : exponent]);
    v = exponent < 0 ? v / scale : v * scale;
    out = negative ? -v : v;
    return p;
}

template <class T>
inline const char* fastReal(const char* p, const char* end, T& out) {
    if (const char* q = shortDecimal<T, kSingleRounding>(p, end, out)) return q;
    return anyDecimal(p, end, out);
}

template <class T>
bool fastReal(std::string_view s, T& out) {
    return fastReal(s.data(), s.data() + s.size(), out) == s.data() + s.size();
}

template <class T>
bool parseReal(std::string_view s, T& out) {
    if (fastReal(s, out)) return true;
    s = dropPlus(s);
    if (s.empty()) return false;
    T v{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

std::string quoted(std::string_view tok) {
    // Long garbage tokens would swamp the message.
    constexpr size_t kMax = 40;
    std::string s(tok.substr(0, kMax));
    if (tok.size() > kMax) s += "...";
    return "\"" + s + "\"";
}

}  // namespace

TextTokenizer::TextTokenizer(const char* data, size_t size, std::string source)
    : data_(data), size_(data ? size : 0), line_(1), source_(std::move(source)) {
    if (size_ >= 3 && static_cast<unsigned char>(data_[0]) == 0xEF && static_cast<unsigned char>(data_[1]) == 0xBB &&
        static_cast<unsigned char>(data_[2]) == 0xBF)
        pos_ = 3;
}

void TextTokenizer::skipLineEnd() {
    while (pos_ < size_ && !isLineEnd(data_[pos_])) ++pos_;
    consumeLineEnd();
}

bool TextTokenizer::nextLine() {
    if (!started_) {
        started_ = true;
        return pos_ < size_;
    }
    skipLineEnd();
    return pos_ < size_;
}

std::string_view TextTokenizer::rest() {
    skipBlanks();
    size_t start = pos_;
    // To the first CR or LF at memchr speed. The next LF is remembered, so
    // that text whose lines end in a lone CR is not searched to its end for
    // an LF on every line.
    if (pos_ < size_) {
        if (!lfKnown_ || nextLf_ < pos_) {
            lfKnown_ = true;
            const void* lf = std::memchr(data_ + pos_, '\n', size_ - pos_);
            nextLf_ = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data_) : size_;
        }
        const void* cr = std::memchr(data_ + pos_, '\r', nextLf_ - pos_);
        pos_ = cr ? static_cast<size_t>(static_cast<const char*>(cr) - data_) : nextLf_;
    }
    while (pos_ < size_ && !isLineEnd(data_[pos_])) ++pos_;
    size_t end = pos_;
    while (end > start && tokenizer_detail::classOf(data_[end - 1]) == tokenizer_detail::kBlank) --end;
    return {data_ + start, end - start};
}

bool TextTokenizer::parseFloat(std::string_view s, float& out) { return parseReal(s, out); }
bool TextTokenizer::parseDouble(std::string_view s, double& out) { return parseReal(s, out); }

bool TextTokenizer::parseInt(std::string_view s, int64_t& out) {
    s = dropPlus(s);
    if (s.empty()) return false;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    out = v;
    return true;
}

float TextTokenizer::toFloat(std::string_view tok, const char* what) const {
    if (tok.empty()) error(std::string("expected ") + what + ", found the end of the line");
    float v;
    if (!parseFloat(tok, v)) error(std::string("expected ") + what + " as a finite number, found " + quoted(tok));
    return v;
}

double TextTokenizer::toDouble(std::string_view tok, const char* what) const {
    if (tok.empty()) error(std::string("expected ") + what + ", found the end of the line");
    double v;
    if (!parseDouble(tok, v)) error(std::string("expected ") + what + " as a finite number, found " + quoted(tok));
    return v;
}

int64_t TextTokenizer::toInt(std::string_view tok, const char* what) const {
    if (tok.empty()) error(std::string("expected ") + what + ", found the end of the line");
    int64_t v;
    if (!parseInt(tok, v)) error(std::string("expected ") + what + " as a whole number, found " + quoted(tok));
    return v;
}

const char* TextTokenizer::scanAnyFloat(const char* p, const char* end, float& out) { return anyDecimal(p, end, out); }

bool TextTokenizer::quickFloat(float& out) {
    const char* end = data_ + size_;
    const char* q = fastReal(data_ + pos_, end, out);
    if (!q || (q < end && tokenizer_detail::classOf(*q) == 0)) return false;
    pos_ = static_cast<size_t>(q - data_);
    return true;
}

bool TextTokenizer::quickDouble(double& out) {
    const char* end = data_ + size_;
    const char* q = fastReal(data_ + pos_, end, out);
    if (!q || (q < end && tokenizer_detail::classOf(*q) == 0)) return false;
    pos_ = static_cast<size_t>(q - data_);
    return true;
}

float TextTokenizer::wordFloat(const char* what) {
    skipBlanks();
    float v;
    return quickFloat(v) ? v : toFloat(word(), what);
}

double TextTokenizer::wordDouble(const char* what) {
    skipBlanks();
    double v;
    return quickDouble(v) ? v : toDouble(word(), what);
}
int64_t TextTokenizer::wordInt(const char* what) { return toInt(word(), what); }

float TextTokenizer::wordFloatOr(float fallback, const char* what) {
    // No token is left exactly when blanks lead to the line's end.
    if (lineDone()) return fallback;
    float v;
    return quickFloat(v) ? v : toFloat(word(), what);
}

float TextTokenizer::nextFloat(const char* what) {
    started_ = true;
    skipToToken();
    float v;
    if (quickFloat(v)) return v;
    std::string_view tok = word();
    if (tok.empty()) error(std::string("expected ") + what + ", found the end of the file");
    return toFloat(tok, what);
}

double TextTokenizer::nextDouble(const char* what) {
    started_ = true;
    skipToToken();
    double v;
    if (quickDouble(v)) return v;
    std::string_view tok = word();
    if (tok.empty()) error(std::string("expected ") + what + ", found the end of the file");
    return toDouble(tok, what);
}

int64_t TextTokenizer::nextInt(const char* what) {
    std::string_view tok = next();
    if (tok.empty()) error(std::string("expected ") + what + ", found the end of the file");
    return toInt(tok, what);
}

void TextTokenizer::checkCount(uint64_t count, uint64_t minBytesEach, const char* what) const {
    if (minBytesEach != 0 && count > remaining() / minBytesEach)
        error(std::string(what) + " promises " + std::to_string(count) + " records but only " +
              std::to_string(remaining()) + " bytes of text remain");
}

uint64_t TextTokenizer::nextCount(const char* what, uint64_t minBytesEach) {
    int64_t n = nextInt(what);
    if (n < 0) error(std::string(what) + " is negative (" + std::to_string(n) + ")");
    checkCount(static_cast<uint64_t>(n), minBytesEach, what);
    return static_cast<uint64_t>(n);
}

void TextTokenizer::error(const std::string& what) const {
    std::string where = "line " + std::to_string(line_);
    fail(source_.empty() ? where + ": " + what : source_ + ": " + where + ": " + what);
}

}  // namespace tv

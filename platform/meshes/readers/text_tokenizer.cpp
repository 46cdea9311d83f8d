#include "platform/meshes/readers/text_tokenizer.h"

#include <charconv>
#include <cmath>

#include "platform/core/error.h"

namespace tv {

namespace {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\0'; }
inline bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// from_chars takes no leading '+', which exporters do write.
inline std::string_view dropPlus(std::string_view s) {
    if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
    return s;
}

template <class T>
bool parseReal(std::string_view s, T& out) {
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

bool TextTokenizer::consumeLineEnd() {
    if (pos_ >= size_ || !isLineEnd(data_[pos_])) return false;
    if (data_[pos_] == '\r' && pos_ + 1 < size_ && data_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
    return true;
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

void TextTokenizer::skipBlanks() {
    while (pos_ < size_ && isBlank(data_[pos_])) ++pos_;
}

std::string_view TextTokenizer::word() {
    skipBlanks();
    size_t start = pos_;
    while (pos_ < size_ && !isBlank(data_[pos_]) && !isLineEnd(data_[pos_])) ++pos_;
    return {data_ + start, pos_ - start};
}

std::string_view TextTokenizer::rest() {
    skipBlanks();
    size_t start = pos_;
    while (pos_ < size_ && !isLineEnd(data_[pos_])) ++pos_;
    size_t end = pos_;
    while (end > start && isBlank(data_[end - 1])) --end;
    return {data_ + start, end - start};
}

bool TextTokenizer::lineDone() {
    skipBlanks();
    return pos_ >= size_ || isLineEnd(data_[pos_]);
}

std::string_view TextTokenizer::next() {
    started_ = true;
    for (;;) {
        skipBlanks();
        if (!consumeLineEnd()) break;
    }
    return word();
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

float TextTokenizer::wordFloat(const char* what) { return toFloat(word(), what); }
double TextTokenizer::wordDouble(const char* what) { return toDouble(word(), what); }
int64_t TextTokenizer::wordInt(const char* what) { return toInt(word(), what); }

float TextTokenizer::wordFloatOr(float fallback, const char* what) {
    std::string_view tok = word();
    return tok.empty() ? fallback : toFloat(tok, what);
}

float TextTokenizer::nextFloat(const char* what) {
    std::string_view tok = next();
    if (tok.empty()) error(std::string("expected ") + what + ", found the end of the file");
    return toFloat(tok, what);
}

double TextTokenizer::nextDouble(const char* what) {
    std::string_view tok = next();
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

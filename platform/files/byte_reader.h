#pragma once
// A bounds-checked cursor over bytes in memory. Every read checks what is
// left first and fails with a message naming the source and the problem, so
// readers never step outside the buffer whatever a file claims.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/error.h"

namespace tv {

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size, std::string source = {})
        : data_(data), size_(size), ownSource_(std::move(source)) {}

    size_t size() const { return size_; }
    size_t pos() const { return pos_; }
    size_t remaining() const { return size_ - pos_; }
    bool atEnd() const { return pos_ >= size_; }
    const uint8_t* data() const { return data_; }
    const std::string& source() const { return sharedSource_ ? *sharedSource_ : ownSource_; }

    void seek(size_t p) {
        if (p > size_) error("offset " + std::to_string(p) + " lies past the end (" + std::to_string(size_) + " bytes)");
        pos_ = p;
    }
    void skip(size_t n) { need(n), pos_ += n; }
    // True when `n` more bytes can be read.
    bool has(size_t n) const { return n <= size_ - pos_; }
    // Inline, with the message built out of line: chunked formats check
    // every field, and the check must cost a compare.
    void need(size_t n) const {
        if (!has(n)) [[unlikely]]
            tooShort(n);
    }
    // Checks that `count` records of `each` bytes can still be read, without
    // overflowing, before anything is allocated for them.
    void needRecords(uint64_t count, uint64_t each) const {
        if (each != 0 && count > remaining() / each) [[unlikely]]
            tooFewRecords(count, each);
    }

    // Little-endian scalars (the usual case for the formats we read).
    template <class T>
    T le() {
        static_assert(std::is_arithmetic_v<T>);
        need(sizeof(T));
        T v;
        std::memcpy(&v, data_ + pos_, sizeof(T));  // every supported target is little-endian
        pos_ += sizeof(T);
        return v;
    }
    template <class T>
    T be() {
        static_assert(std::is_arithmetic_v<T>);
        need(sizeof(T));
        uint8_t b[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i) b[i] = data_[pos_ + sizeof(T) - 1 - i];
        T v;
        std::memcpy(&v, b, sizeof(T));
        pos_ += sizeof(T);
        return v;
    }
    uint8_t u8() { return le<uint8_t>(); }
    uint16_t u16() { return le<uint16_t>(); }
    uint32_t u32() { return le<uint32_t>(); }
    int16_t i16() { return le<int16_t>(); }
    int32_t i32() { return le<int32_t>(); }
    float f32() { return le<float>(); }

    void bytes(void* dst, size_t n) {
        need(n);
        if (n) std::memcpy(dst, data_ + pos_, n);  // an empty list may have no storage
        pos_ += n;
    }
    std::string_view view(size_t n) {
        need(n);
        std::string_view v(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return v;
    }
    // A fixed-size field holding text ended by the first zero or the field's end.
    std::string fixedString(size_t n) {
        std::string_view v = view(n);
        size_t z = v.find('\0');
        return std::string(v.substr(0, z));
    }
    // Text up to (and past) a zero byte; fails if none comes before the end.
    std::string zeroString() {
        const void* z = std::memchr(data_ + pos_, 0, remaining());
        if (!z) error("text at offset " + std::to_string(pos_) + " has no terminating zero");
        size_t n = static_cast<size_t>(static_cast<const uint8_t*>(z) - (data_ + pos_));
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n + 1;
        return s;
    }
    // A reader over the next `n` bytes, advancing this one past them. It
    // refers to this reader's source name rather than copying it (a file
    // of small chunks would copy its path for every one), so it must not
    // outlive this reader.
    ByteReader sub(size_t n) {
        need(n);
        ByteReader r(data_ + pos_, n);
        r.sharedSource_ = &source();
        pos_ += n;
        return r;
    }

    [[noreturn]] void error(const std::string& what) const {
        const std::string& s = source();
        fail(s.empty() ? what : s + ": " + what);
    }

private:
    [[noreturn, gnu::noinline, gnu::cold]] void tooShort(size_t n) const {
        error("needs " + std::to_string(n) + " bytes at offset " + std::to_string(pos_) + " but only " +
              std::to_string(remaining()) + " remain");
    }
    [[noreturn, gnu::noinline, gnu::cold]] void tooFewRecords(uint64_t count, uint64_t each) const {
        error("promises " + std::to_string(count) + " records of " + std::to_string(each) + " bytes but only " +
              std::to_string(remaining()) + " bytes remain");
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    // A copy names what the original names: its own copy of the text, or the
    // text of the reader a part came from.
    std::string ownSource_;                       // empty in a part
    const std::string* sharedSource_ = nullptr;  // a part's: the name of the reader it came from
};

}  // namespace tv

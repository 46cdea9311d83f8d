#pragma once
// The corners of OBJ face statements ("v", "v/vt", "v//vn", "v/vt/vn"), read
// straight from the text: shared by the reader and its read-ahead of chunks.
#include <charconv>
#include <cstdint>
#include <string_view>

#include "platform/meshes/readers/text_tokenizer.h"

namespace tv::readers::obj {

struct Corner {
    int64_t v = 0, vt = 0, vn = 0;  // 1-based or negative as written; 0: absent
};

inline bool parseIndex(const char*& p, const char* end, int64_t& out) {
    if (p < end && *p == '+') ++p;
    // Plain positive indices, nearly all of them, without the general
    // conversion: up to seven digits at once where eight bytes can be
    // loaded, otherwise one by one, up to 18 (which cannot overflow).
    if (end - p >= 8) {
        using namespace tokenizer_detail;
        const uint64_t t = load8(p) - 0x3030303030303030;
        const int n = leadingDigits(t);
        if (n > 0 && n < 8) {
            out = static_cast<int64_t>(eightDigits(t << (8 * (8 - n))));
            p += n;
            return true;
        }
    }
    {
        const char* q = p;
        int64_t v = 0;
        while (q < end && q - p < 18 && unsigned(*q - '0') < 10) v = v * 10 + (*q++ - '0');
        if (q > p && (q == end || unsigned(*q - '0') >= 10)) {
            out = v;
            p = q;
            return true;
        }
    }
    auto [q, ec] = std::from_chars(p, end, out);
    if (ec != std::errc()) return false;
    p = q;
    return true;
}

// From p up to the end of its token (a separator or `end`), with p left
// there; false when the token is not all a corner.
inline bool parseCorner(const char*& p, const char* end, Corner& c) {
    using tokenizer_detail::classOf;
    auto done = [&] { return p == end || classOf(*p) != 0; };
    c = Corner{};
    if (!parseIndex(p, end, c.v)) return false;
    if (done()) return true;
    if (*p++ != '/') return false;
    if (!done() && *p != '/' && !parseIndex(p, end, c.vt)) return false;
    if (done()) return true;
    if (*p++ != '/') return false;
    if (!parseIndex(p, end, c.vn)) return false;
    return done();
}

inline bool parseCorner(std::string_view tok, Corner& c) {
    const char* p = tok.data();
    return parseCorner(p, p + tok.size(), c) && p == tok.data() + tok.size();
}

}  // namespace tv::readers::obj

// replay: plays a session recorded with TORVANE_RECORD=<file> against the
// library, call by call, and reports the first call whose result differs
// from the recorded one. Format: docs/recording.md.
//
//     replay session.tvr
//
// A recorded window (an argument named "window" that is not 0) is replaced by
// a window of the replay's own. Results that depend on the clock (frame
// rates, the frame's phase timings) are replayed but not compared. The same
// source builds on both platforms: every export is called through its
// address (export_dispatch.inc), which replay_host_*.cpp finds.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "replay_host.h"
#include "torvane.h"

namespace {

using Caller = void (*)(TvAnyExport, const double*, const char* const*, double&, const char*&);

// `kinds` and `names` are comma-separated lists that run in parallel, one entry per argument,
// since main indexes both by argument position. `result` is 't' for a text; any other value is
// taken as a real.
struct Export {
    std::string kinds, names;
    char result;
    Caller call;
};

// Built once, at the first call, by including the dispatch rows with a macro that turns each into
// a map entry.
const std::map<std::string, Export>& exports() {
    static const std::map<std::string, Export> all = [] {
        std::map<std::string, Export> m;
#define TV_DISPATCH_ROW(name, kinds, names, result, caller) m[name] = Export{kinds, names, result, caller};
#include "export_dispatch.inc"
#undef TV_DISPATCH_ROW
        return m;
    }();
    return all;
}

// Frame rates and the frame's phase timings are measured on the clock.
bool clockDependent(const std::string& name) {
    // Searching backwards from position 0 can match only at the start, so the second test wants a
    // name that begins with ViewerGetFrame and ends in Time.
    return name.find("FramesPerSecond") != std::string::npos ||
           (name.rfind("ViewerGetFrame", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, "Time") == 0);
}

// An empty list gives no items, not one empty item, so an export without arguments matches a
// record with an argument count of 0. For "real,text" the comma is found at 4, "real" is taken,
// and the search resumes at 5 for "text".
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    if (s.empty()) return out;
    size_t start = 0;
    for (;;) {
        const size_t comma = s.find(',', start);
        out.push_back(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

// A bounds-checked reader over the file's bytes.
struct Reader {
    // Held by reference: the bytes must outlive the reader.
    const std::vector<unsigned char>& b;
    size_t at = 0;
    // Once false it stays false: later reads return zero or empty and leave `at` where it is, so
    // callers may read several fields and check once.
    bool ok = true;
    bool need(size_t n) {
        // `at` never passes the end, so the subtraction cannot wrap, whereas `at + n` could
        // overflow for a huge n.
        if (!ok || b.size() - at < n) ok = false;
        return ok;
    }
    uint32_t u8() { return need(1) ? b[at++] : 0; }
    uint32_t u32() {
        if (!need(4)) return 0;
        // Lowest byte first, whatever the host's order: 01 02 00 00 reads as 1 + 2 * 256 = 513.
        // The casts come before the shifts so that a high top byte does not shift into an int's
        // sign.
        uint32_t v = uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
        at += 4;
        return v;
    }
    double f64() {
        if (!need(8)) return 0;
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= uint64_t(b[at + size_t(i)]) << (8 * i);
        at += 8;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    std::string bytes(size_t n) {
        // Checked before the string is made, so a corrupt length cannot cause a huge allocation.
        if (!need(n)) return {};
        std::string s(reinterpret_cast<const char*>(b.data() + at), n);
        at += n;
        return s;
    }
};

// A value as recorded: a real, a text, or a null text.
struct Value {
    char kind = 'r';  // 'r', 't' or 'n'
    double real = 0;
    std::string text;
};

// A tag byte, then 8 bytes for a real, a length and the characters for a text, and nothing for a
// null. An unknown tag fails the reader, as its size cannot be known.
Value readValue(Reader& c) {
    Value v;
    v.kind = static_cast<char>(c.u8());
    if (v.kind == 'r')
        v.real = c.f64();
    else if (v.kind == 't')
        v.text = c.bytes(c.u32());
    else if (v.kind != 'n')
        c.ok = false;
    return v;
}

std::string show(const Value& v) {
    if (v.kind == 'n') return "null";
    if (v.kind == 't') return "\"" + (v.text.size() > 60 ? v.text.substr(0, 60) + "..." : v.text) + "\"";
    char buf[64];
    // 17 significant digits tell any two different doubles apart, so a reported difference is
    // visible even in the last bit.
    std::snprintf(buf, sizeof buf, "%.17g", v.real);
    return buf;
}

// Compares bits, so 0.0 and -0.0 differ; NaNs count as equal whatever their payload.
bool sameReal(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

// The export's address, found at its first call; null if this library lacks it.
TvAnyExport address(const std::string& name) {
    static std::map<std::string, TvAnyExport> found;
    auto it = found.find(name);
    // A null address is kept too, so a missing export is looked up only once.
    if (it == found.end()) it = found.emplace(name, replay::lookup(name.c_str())).first;
    return it->second;
}

std::string lastError() {
    const TvAnyExport f = address("EngineGetLastError");
    if (!f) return {};
    double real = 0;
    const char* text = nullptr;
    exports().at("EngineGetLastError").call(f, nullptr, nullptr, real, text);
    return text ? text : "";
}

}  // namespace

// Exit status: 0 when the session plays through, 1 when a call differs or does not fit this
// library, 2 when the arguments, the library or the session file fail.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: replay SESSION.tvr\n");
        return 2;
    }
    std::string why;
    // Comes before any lookup, and before the session is opened because it may start the program
    // again.
    if (!replay::loadLibrary(argv, why)) {
        std::fprintf(stderr, "replay: %s\n", why.c_str());
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot open %s\n", argv[1]);
        return 2;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Reader c{bytes};
    if (c.bytes(7) != "TVREC1\n") {
        std::fprintf(stderr, "replay: %s is not a recorded session\n", argv[1]);
        return 2;
    }
    size_t count = 0, uncompared = 0;
    // A record is a 4-byte length, then a name with its 1-byte length, a 1-byte argument count,
    // the arguments and the result. A call "Foo" with one real argument and a real result has
    // length 1 + 3 + 1 + 9 + 9 = 23.
    while (c.at < bytes.size()) {
        const size_t start = c.at;
        const uint32_t length = c.u32();
        // Also catches a cut-off length field, since the failed read keeps `need` false. The check
        // after the loop reports it.
        if (!c.need(length)) break;
        const size_t end = c.at + length;
        const std::string name = c.bytes(c.u8());
        const uint32_t argCount = c.u8();
        std::vector<Value> args;
        for (uint32_t i = 0; i < argCount && c.ok; ++i) args.push_back(readValue(c));
        const Value recorded = readValue(c);
        // The reader is bounded by the file, not the record, so fields that run past the record's
        // end or stop short of it are caught here.
        if (!c.ok || c.at != end) {
            std::fprintf(stderr, "replay: record %zu (byte %zu) is malformed\n", count + 1, start);
            return 2;
        }
        ++count;
        auto it = exports().find(name);
        const TvAnyExport f = it == exports().end() ? nullptr : address(name);
        const std::vector<std::string> kinds = f ? split(it->second.kinds) : std::vector<std::string>{};
        bool fits = f && kinds.size() == args.size();
        // A text argument may be recorded as null; a real must be a real. The counts are compared
        // first, which keeps `kinds[i]` in range.
        for (size_t i = 0; fits && i < args.size(); ++i)
            fits = kinds[i] == "text" ? args[i].kind != 'r' : args[i].kind == 'r';
        if (!fits) {
            std::printf("call %zu: %s is not an export of this library (or takes other arguments)\n", count,
                        name.c_str());
            return 1;
        }
        const std::vector<std::string> names = split(it->second.names);
        // Both arrays span all arguments, so each keeps its own index; the slot of the other kind
        // stays 0 or null.
        std::vector<double> reals(args.size(), 0);
        std::vector<const char*> texts(args.size(), nullptr);
        std::string call = name + "(";
        for (size_t i = 0; i < args.size(); ++i) {
            if (kinds[i] == "text") {
                // Points into `args`, which must stay unchanged until the call is made.
                if (args[i].kind == 't') texts[i] = args[i].text.c_str();
            } else {
                reals[i] = args[i].real;
                if (names[i] == "window" && reals[i] != 0) reals[i] = replay::window();
            }
            // Shows the recorded value, so a report gives the original window handle and not the
            // replacement.
            call += (i ? ", " : "") + show(args[i]);
        }
        call += ")";
        double real = 0;
        const char* text = nullptr;
        it->second.call(f, reals.data(), texts.data(), real, text);
        Value replayed;
        if (it->second.result == 't') {
            replayed.kind = 't';
            // A null result is treated as an empty text.
            replayed.text = text ? text : "";
        } else {
            replayed.real = real;
        }
        if (clockDependent(name)) {
            ++uncompared;
            continue;
        }
        // Kinds are compared first, so a text is never measured against a real.
        const bool same = recorded.kind == replayed.kind &&
                          (recorded.kind == 't' ? recorded.text == replayed.text : sameReal(recorded.real, replayed.real));
        if (!same) {
            std::printf("call %zu differs: %s\n  recorded %s\n  replayed %s\n", count, call.c_str(),
                        show(recorded).c_str(), show(replayed).c_str());
            // Asked for only after the mismatch is printed and just before leaving, so this extra
            // call cannot disturb the replayed sequence.
            const std::string error = lastError();
            if (!error.empty()) std::printf("  last error: %s\n", error.c_str());
            return 1;
        }
    }
    if (!c.ok) {
        std::fprintf(stderr, "replay: the session ends inside a record (after %zu calls)\n", count);
        return 2;
    }
    std::printf("%zu calls replayed, every result equal", count);
    if (uncompared) std::printf(" (%zu clock-dependent results not compared)", uncompared);
    std::printf("\n");
    return 0;
}

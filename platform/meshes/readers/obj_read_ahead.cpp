#include "platform/meshes/readers/obj_read_ahead.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>
#include <climits>
#include <cstring>

#include "platform/core/error.h"
#include "platform/os/work_share.h"
#include "platform/meshes/readers/obj_corner.h"
#include "platform/meshes/readers/text_tokenizer.h"

namespace tv::readers::obj {

namespace {

bool fitsInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Reads one statement the way the reader does; false (and nothing kept)
// when the line is anything else or fails: the reader then reads it itself.
// The numbers come from the tokenizer's own conversions, so they are the
// ones the reader would get.
bool take(TextTokenizer& t, std::string_view key, Chunk& c, Statement& kind) {
    if (key == "v") {
        const float x = t.wordFloat("x"), y = t.wordFloat("y"), z = t.wordFloat("z");
        // A fourth number is a weight, which the reader drops; six are a
        // colour, which the reader handles.
        if (!t.word().empty() && !t.word().empty()) return false;
        c.positions.push_back({x, y, z});
        kind = Statement::Positions;
        return true;
    }
    if (key == "vt") {
        const float s = t.wordFloat("s");
        const float tt = t.wordFloatOr(0, "t");
        const float r = t.wordFloatOr(0, "r");
        c.texCoords.push_back({s, tt, r});
        kind = Statement::TexCoords;
        return true;
    }
    if (key == "vn") {
        const float x = t.wordFloat("x"), y = t.wordFloat("y"), z = t.wordFloat("z");
        c.normals.push_back({x, y, z});
        kind = Statement::Normals;
        return true;
    }
    if (key == "f" || key == "fo") {
        const size_t before = c.corners.size();
        const char* end = t.data() + t.offset() + t.remaining();
        uint32_t n = 0;
        for (;;) {
            const char* p = t.tokenStart();
            if (p == end || tokenizer_detail::classOf(*p) != 0) break;
            Corner k;
            if (parseCorner(p, end, k)) {
                t.moveTo(p);
            } else if (!parseCorner(t.word(), k)) {
                c.corners.resize(before);
                return false;
            }
            if (!fitsInt32(k.v) || !fitsInt32(k.vt) || !fitsInt32(k.vn) || n == UINT32_MAX) {
                c.corners.resize(before);
                return false;
            }
            c.corners.insert(c.corners.end(),
                             {static_cast<int32_t>(k.v), static_cast<int32_t>(k.vt), static_cast<int32_t>(k.vn)});
            ++n;
        }
        c.faceCorners.push_back(n);
        kind = Statement::Faces;
        return true;
    }
    return false;
}

// Reads the chunk; with `stopAt` set, only up to its face number
// `stopAtFace`, giving where that face's line starts.
void scan(const char* text, Chunk& c, bool stopAt = false, size_t stopAtFace = 0, size_t* offset = nullptr,
          int* line = nullptr) {
    TextTokenizer t(text + c.begin, c.end - c.begin, {});
    while (t.nextLine()) {
        const size_t start = t.offset();
        const int at = t.line();
        const std::string_view key = t.word();
        if (key.empty() || key[0] == '#') continue;
        if (stopAt && (key == "f" || key == "fo") && c.faceCorners.size() == stopAtFace) {
            *offset = c.begin + start;
            *line = at;
        }
        Statement kind = Statement::Other;
        const size_t p = c.positions.size(), tc = c.texCoords.size(), nn = c.normals.size();
        bool taken = false;
        try {
            taken = take(t, key, c, kind);
        } catch (const EngineError&) {
            c.positions.resize(p);
            c.texCoords.resize(tc);
            c.normals.resize(nn);
        }
        if (!taken) {
            c.runs.push_back({Statement::Other, 1, c.begin + start, at});
            continue;
        }
        if (stopAt && kind == Statement::Faces && c.faceCorners.size() > stopAtFace) return;
        if (!c.runs.empty() && c.runs.back().kind == kind && c.runs.back().count < UINT32_MAX)
            ++c.runs.back().count;
        else
            c.runs.push_back({kind, 1, 0, 0});
    }
    c.lines = t.line() - 1;
}

}  // namespace

void readAhead(const char* text, size_t size, size_t chunkBytes, int threads,
               const std::function<void(Chunk&)>& take) {
    std::vector<Chunk> chunks;
    chunkBytes = std::max<size_t>(chunkBytes, 1);
    for (size_t begin = 0; begin < size;) {
        size_t end = begin + std::min(chunkBytes, size - begin);
        // Just past an LF, so that no CR LF is split and the next chunk starts
        // a line; never before a byte-order mark, which only the text's start
        // may have.
        for (;;) {
            const void* lf = end < size ? std::memchr(text + end - 1, '\n', size - end + 1) : nullptr;
            end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text) + 1 : size;
            if (end == size || static_cast<unsigned char>(text[end]) != 0xEF) break;
            ++end;
        }
        Chunk& c = chunks.emplace_back();
        c.begin = begin;
        c.end = end;
        begin = end;
    }
    const size_t n = chunks.size();
    std::unique_ptr<std::atomic<uint8_t>[]> done(new std::atomic<uint8_t>[n]);
    for (size_t k = 0; k < n; ++k) done[k].store(0, std::memory_order_relaxed);
    std::atomic<size_t> next{0};  // the first chunk no thread has taken to read
    std::atomic<bool> stop{false};
    auto read = [&](size_t k) {
        if (!stop.load(std::memory_order_relaxed)) {
            try {
                scan(text, chunks[k]);
            } catch (...) {
                chunks[k].failure = std::current_exception();
            }
        }
        done[k].store(1, std::memory_order_release);
        done[k].notify_all();
    };
    // The chunks are taken on this thread, in order, while the others read
    // on: a chunk not yet read when its turn comes is read here if no one
    // has started it, and waited for if someone has. While it takes them,
    // the others read at most `window` chunks beyond it, so that what waits
    // to be taken of a huge text stays bounded (the 32-bit build has little
    // room): wide enough that the readers, faster than the taker, seldom
    // wait (two chunks per thread made them wait and measured slower).
    constexpr size_t window = 32;
    std::atomic<size_t> consumed{0};  // chunks taken so far
    std::atomic<bool> taking{false};
    std::exception_ptr failure;
    bool taken = false;
    auto takeAll = [&] {
        taken = true;
        taking = true;
        try {
            for (size_t k = 0; k < n; ++k) {
                size_t unread = k;
                if (next.compare_exchange_strong(unread, k + 1)) read(k);
                done[k].wait(0, std::memory_order_acquire);
                if (chunks[k].failure) std::rethrow_exception(chunks[k].failure);
                take(chunks[k]);
                chunks[k] = Chunk{};
                consumed.store(k + 1);
                consumed.notify_all();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        stop = true;
        taking = false;
        consumed.store(n);
        consumed.notify_all();
    };
    const std::thread::id self = std::this_thread::get_id();
    shareWork(std::max(threads, 1), threads, [&](int) {
        if (std::this_thread::get_id() == self && !taken) takeAll();
        for (;;) {
            size_t k = next.load();
            if (k >= n) return;
            // Only a taker at work is waited for: it moves on without help.
            const size_t upTo = consumed.load();
            if (taking.load() && k >= upTo + window) {
                consumed.wait(upTo);
                continue;
            }
            if (next.compare_exchange_weak(k, k + 1)) read(k);
        }
    });
    // Every part went to other threads: all is read by now.
    if (!taken) takeAll();
    if (failure) std::rethrow_exception(failure);
}

void locateFace(const char* text, const Chunk& chunk, size_t face, size_t& offset, int& line) {
    Chunk again;
    again.begin = chunk.begin;
    again.end = chunk.end;
    offset = chunk.begin;
    line = 1;
    scan(text, again, true, face, &offset, &line);
}

}  // namespace tv::readers::obj

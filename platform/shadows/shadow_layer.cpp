#include "platform/shadows/shadow_layer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/core/wait_briefly.h"
#include "platform/os/processors.h"
#include "platform/os/work_share.h"
#include "platform/shadows/shadow_tester.h"

namespace tv {

namespace {

using shadow_test::withTester;

// Grid lines of the 16-in-1 test: every fourth index, and the last.
std::vector<int> gridLines(int n) {
    std::vector<int> g;
    for (int i = 0; i < n; i += 4) g.push_back(i);
    if (n > 0 && g.back() != n - 1) g.push_back(n - 1);
    return g;
}

// Rows [y0, y1) one pixel at a time.
template <class Tester>
size_t layerRowsPerPixel(const Tester& t, const TShadowLayerJob& job, int y0, int y1) {
    const int w = job.width;
    std::vector<int> columns(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) columns[size_t(x)] = x;
    for (int y = y0; y < y1; ++y) t.columns(t.row(y), columns.data(), size_t(w), job.out + size_t(y) * size_t(w));
    return size_t(y1 - y0) * size_t(w);
}

// Block rows [k0, k1) of the 16-in-1 grid: the grid points are tested, and a
// block whose four corners agree takes their value; the pixels of the others
// are tested one by one. Blocks hold their top and left edges; the last
// block of a row or column holds its far edge too. Output goes row by row,
// neighbouring agreeing blocks of one value filled as one run.
template <class Tester>
size_t layerBlocks(const Tester& t, const TShadowLayerJob& job, const std::vector<int>& gx, const std::vector<int>& gy,
                   size_t k0, size_t k1) {
    const int w = job.width;
    const size_t nx = gx.size(), lastRow = gy.size() - 1;
    const size_t blocks = nx > 1 ? nx - 1 : 1;
    size_t tested = 0;
    std::vector<uint8_t> top(nx), bottom(nx);
    // Per block: 1 when its corners agree.
    std::vector<uint8_t> agree(blocks);
    // The columns of a block row's disagreeing blocks, tested one by one:
    // all of them, and those that are not grid columns; the grid columns
    // with the index of their grid value.
    std::vector<int> all(static_cast<size_t>(w)), inner(static_cast<size_t>(w));
    std::vector<std::pair<int, size_t>> onGrid(static_cast<size_t>(w));
    std::vector<uint8_t> values(static_cast<size_t>(w));
    auto gridRow = [&](int y, std::vector<uint8_t>& vals) {
        t.columns(t.row(y), gx.data(), nx, vals.data());
        tested += nx;
    };
    auto testRow = [&](int y, const std::vector<int>& columns, size_t n) {
        if (n == 0) return;
        uint8_t* out = job.out + size_t(y) * size_t(w);
        t.columns(t.row(y), columns.data(), n, values.data());
        for (size_t j = 0; j < n; ++j) out[columns[size_t(j)]] = values[j];
        tested += n;
    };
    gridRow(gy[k0], top);
    // The top grid row of a part is the bottom one of the part above:
    // tested again here, counted there.
    if (k0 > 0) tested -= nx;
    for (size_t k = k0; k < k1; ++k) {
        const int y0 = gy[k], y1 = gy[std::min(k + 1, lastRow)];
        if (y1 != y0)
            gridRow(y1, bottom);
        else
            bottom = top;
        const int yEnd = (k + 1 >= lastRow) ? y1 + 1 : y1;
        for (size_t i = 0; i < blocks; ++i) {
            const size_t i1 = std::min(i + 1, nx - 1);
            const uint8_t v = top[i];
            agree[i] = top[i1] == v && bottom[i] == v && bottom[i1] == v;
        }
        // The block row's first row: agreeing blocks take their corners'
        // value on every row, filled here in runs and copied to the rows
        // below; the columns of the others are listed.
        uint8_t* first = job.out + size_t(y0) * size_t(w);
        size_t nAll = 0, nInner = 0, nGrid = 0;
        for (size_t i = 0; i < blocks;) {
            if (agree[i]) {
                const uint8_t v = top[i];
                size_t j = i + 1;
                while (j < blocks && agree[j] && top[j] == v) ++j;
                const int x0 = gx[i], xEnd = (j >= blocks) ? gx[std::min(j, nx - 1)] + 1 : gx[j];
                std::memset(first + x0, v, size_t(xEnd - x0));
                i = j;
                continue;
            }
            const size_t i1 = std::min(i + 1, nx - 1);
            const int x0 = gx[i], x1 = gx[i1];
            const int xEnd = (i + 1 >= blocks) ? x1 + 1 : x1;
            for (int x = x0; x < xEnd; ++x) {
                all[nAll++] = x;
                if (x == x0 || x == x1)
                    onGrid[nGrid++] = {x, x == x0 ? i : i1};
                else
                    inner[nInner++] = x;
            }
            ++i;
        }
        for (int y = y0; y < yEnd; ++y) {
            uint8_t* out = job.out + size_t(y) * size_t(w);
            if (y != y0) std::memcpy(out, first, size_t(w));
            if (y != y0 && y != y1) {
                testRow(y, all, nAll);
                continue;
            }
            // A grid row: its grid pixels are tested already.
            testRow(y, inner, nInner);
            const std::vector<uint8_t>& g = y == y0 ? top : bottom;
            for (size_t j = 0; j < nGrid; ++j) out[onGrid[j].first] = g[onGrid[j].second];
        }
        std::swap(top, bottom);
    }
    return tested;
}

// Rows [y0, y1)'s spans of values that are not 0.
void findRowSpans(const TShadowLayerJob& job, int y0, int y1) {
    const int w = job.width;
    for (int y = y0; y < y1; ++y) {
        const uint8_t* row = job.out + size_t(y) * size_t(w);
        int first = 0;
        uint64_t eight;
        while (first + 8 <= w && (std::memcpy(&eight, row + first, 8), eight == 0)) first += 8;
        while (first < w && row[first] == 0) ++first;
        int end = w;
        if (first == w) {
            end = w;
        } else {
            while (end - 8 >= first && (std::memcpy(&eight, row + end - 8, 8), eight == 0)) end -= 8;
            while (row[end - 1] == 0) --end;
        }
        job.rowSpans[2 * size_t(y)] = first;
        job.rowSpans[2 * size_t(y) + 1] = end;
    }
}

// Layers are shared out so that each thread has at least this many pixels
// of the layer: waking a thread and handing it work costs microseconds.
constexpr int64_t kPixelsPerThread = int64_t(1) << 16;
constexpr int kMaxThreads = 8;

template <class Tester>
size_t computeLayer(const Tester& t, const TShadowLayerJob& job) {
    const int64_t pixels = int64_t(job.width) * job.height;
    int threads = job.threads;
    if (threads <= 0) {
        static const int cores = os::usableProcessors();
        // Measured at 640 x 480: 16-in-1 gains little past four threads (its
        // work is a few hundred microseconds), the pixel test little past eight.
        const bool sixteen = job.settings.optimise16in1;
        const int64_t perThread = sixteen ? kPixelsPerThread : kPixelsPerThread / 2;
        threads = static_cast<int>(std::clamp<int64_t>(pixels / perThread, 1, std::min(cores, sixteen ? 4 : 8)));
    }
    threads = std::clamp(threads, 1, kMaxThreads);

    std::vector<int> gx, gy;
    size_t units = size_t(job.height);  // rows, or block rows for 16-in-1
    if (job.settings.optimise16in1) {
        gx = gridLines(job.width);
        gy = gridLines(job.height);
        units = gy.size() > 1 ? gy.size() - 1 : 1;
    }
    // Parts of a few bands each, taken in turn by the threads there are:
    // small enough that a thread that starts late leaves little to wait for.
    const size_t perPart = job.settings.optimise16in1 ? 8 : 16;
    const size_t parts = (units + perPart - 1) / perPart;
    std::vector<size_t> counts(parts);
    auto make = [&](size_t part) {
        const size_t u0 = part * perPart, u1 = std::min(units, u0 + perPart);
        if (job.viewerRowsIn) {
            // The part's rows from the top, the grid line below it included;
            // rows below the viewer's read nothing.
            const int lastRow = job.settings.optimise16in1 ? gy[std::min(u1, gy.size() - 1)] + 1 : static_cast<int>(u1);
            const int rows = std::min(lastRow, job.viewer.height);
            for (int rounds = 0; job.viewerRowsIn->load(std::memory_order_acquire) < rows; ++rounds) waitBriefly(rounds);
        }
        int y0 = static_cast<int>(u0), y1 = static_cast<int>(u1);
        if (job.settings.optimise16in1) {
            counts[part] = layerBlocks(t, job, gx, gy, u0, u1);
            // A part's rows: from its top grid line to the next part's, the
            // last part's through the bottom row.
            y0 = gy[u0];
            y1 = u1 >= units ? job.height : gy[u1];
        } else {
            counts[part] = layerRowsPerPixel(t, job, y0, y1);
        }
        if (job.rowSpans) findRowSpans(job, y0, y1);
        if (job.rowsMade) job.rowsMade(y0, y1);
    };
    // Parts are taken from the top, by whichever thread is free.
    std::atomic<size_t> next{0};
    const std::function<bool()> makeOne = [&] {
        const size_t part = next.fetch_add(1, std::memory_order_relaxed);
        if (part >= parts) return false;
        make(part);
        return true;
    };
    const std::function<void()> first = [&] { job.whileMaking(makeOne); };
    const int takers = static_cast<int>(std::min(size_t(threads), parts));
    shareWork(takers, takers, [&](int) { while (makeOne()) {} }, job.whileMaking ? &first : nullptr);
    size_t tested = 0;
    for (size_t c : counts) tested += c;
    return tested;
}

}  // namespace

int shadowValueAt(const TShadowLayerJob& job, int x, int y) {
    return withTester(job, [&](const auto& t) { return t.value(t.row(y), x); });
}

size_t computeShadowLayer(const TShadowLayerJob& job) {
    if (job.width <= 0 || job.height <= 0 || !job.out) {
        if (job.whileMaking) job.whileMaking([] { return false; });
        return 0;
    }
    return withTester(job, [&](const auto& t) { return computeLayer(t, job); });
}

}  // namespace tv

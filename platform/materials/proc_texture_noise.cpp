#include "platform/materials/proc_texture_noise.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/materials/material.h"
#include "platform/os/processors.h"

namespace tv {

namespace {

// splitmix64: small, fast and good enough to scatter a seed into a table.
struct SplitMix {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [-1, 1).
    double signedUnit() { return double(next() >> 11) * (2.0 / 9007199254740992.0) - 1.0; }
};

float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// The lattice cell of a coordinate and the position inside it, safe for any
// finite value: the cell index is taken modulo the period before it becomes
// an integer, so a phase of 1e30 cannot overflow.
void cellOf(double v, int period, int& cell, float& frac) {
    const double f = std::floor(v);
    frac = static_cast<float>(v - f);
    double m = std::fmod(f, double(period));
    if (m < 0) m += period;
    cell = static_cast<int>(m);
    if (cell >= period) cell = 0;  // fmod of a value just below a multiple
}

constexpr int kOctaves = 5;
// Octaves sit at different depths of the third axis, so they do not all
// vanish together where the first two axes meet the lattice.
constexpr double kOctaveDepth[kOctaves] = {0.31, 1.73, 3.29, 4.61, 6.87};
// Lattice cells across the longer side of the picture at the first octave.
constexpr double kCellsAcross = 4;
// Fractal sums have a narrow spread; this stretches it over the grey range.
constexpr float kContrast = 2.0f;

uint8_t levelOf(float sum) {
    const float v = 127.5f + sum * (127.5f * kContrast);
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<uint8_t>(std::lround(v));
}

int32_t freshSeed() {
    // Each image differs from the last without drawing on any shared random
    // state: the clock, a counter and the image's address, scattered.
    static std::atomic<uint64_t> counter{0};
    SplitMix m{static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (counter.fetch_add(1) * 0xD1B54A32D192ED03ull)};
    return static_cast<int32_t>(m.next() % 2147483646u) + 1;
}

}  // namespace

// --- TGradientNoise ------------------------------------------------------------

TGradientNoise::TGradientNoise(int32_t seed) { reseed(seed); }

void TGradientNoise::reseed(int32_t seed) {
    SplitMix m{static_cast<uint64_t>(static_cast<uint32_t>(seed)) * 0x2545F4914F6CDD1Dull + 0x1234567};
    for (int i = 0; i < 256; ++i) perm_[size_t(i)] = static_cast<uint8_t>(i);
    for (int i = 255; i > 0; --i) std::swap(perm_[size_t(i)], perm_[size_t(m.next() % uint64_t(i + 1))]);
    for (auto& g : gradients_) {
        // Uniform directions: points of the unit ball, normalised.
        double x, y, z, l;
        do {
            x = m.signedUnit();
            y = m.signedUnit();
            z = m.signedUnit();
            l = x * x + y * y + z * z;
        } while (l > 1 || l < 1e-4);
        l = std::sqrt(l);
        g = {float(x / l), float(y / l), float(z / l)};
    }
}

float TGradientNoise::at(double x, double y, double z, int periodX, int periodY) const {
    float out = 0;
    row(x, 0, 1, y, z, periodX, periodY, &out);
    return out;
}

void TGradientNoise::row(double x0, double dx, int count, double y, double z, int periodX, int periodY,
                         float* out) const {
    const int px = periodX >= 1 && periodX <= 256 ? periodX : 256;
    const int py = periodY >= 1 && periodY <= 256 ? periodY : 256;
    int iy, iz;
    float fy, fz;
    cellOf(y, py, iy, fy);
    cellOf(z, 256, iz, fz);
    const int iy1 = iy + 1 == py ? 0 : iy + 1, iz1 = (iz + 1) & 255;
    const float wy = fade(fy), wz = fade(fz);
    // Weights of the four (y, z) corners of a cell.
    const float w00 = (1 - wy) * (1 - wz), w10 = wy * (1 - wz), w01 = (1 - wy) * wz, w11 = wy * wz;

    int i = 0;
    while (i < count) {
        int ix;
        float fx0;
        const double xStart = x0 + double(i) * dx;
        cellOf(xStart, px, ix, fx0);
        const int ix1 = ix + 1 == px ? 0 : ix + 1;
        // Each corner's gradient dot product is linear in fx: gx * fx + k.
        // Summed over the (y, z) corners with their weights, the cell is two
        // lines in fx, blended by fade(fx).
        float bl = 0, al = 0, br = 0, ar = 0;
        auto corner = [&](int cx, int cy, int cz, float oy, float oz, float w, bool right) {
            const auto& g = gradients_[size_t(hash(cx, cy, cz))];
            const float k = g[1] * oy + g[2] * oz - (right ? g[0] : 0.0f);
            if (right) {
                br += w * g[0];
                ar += w * k;
            } else {
                bl += w * g[0];
                al += w * k;
            }
        };
        for (int side = 0; side < 2; ++side) {
            const int cx = side ? ix1 : ix;
            const bool right = side == 1;
            corner(cx, iy, iz, fy, fz, w00, right);
            corner(cx, iy1, iz, fy - 1, fz, w10, right);
            corner(cx, iy, iz1, fy, fz - 1, w01, right);
            corner(cx, iy1, iz1, fy - 1, fz - 1, w11, right);
        }
        // The pixels that stay in this cell.
        const double cellEnd = std::floor(xStart) + 1;
        int j = i;
        do {
            const double x = x0 + double(j) * dx;
            if (j > i && x >= cellEnd) break;
            const float fx = j == i ? fx0 : static_cast<float>(x - (cellEnd - 1));
            const float l = bl * fx + al, r = br * fx + ar;
            out[j] = l + fade(fx) * (r - l);
            ++j;
        } while (j < count && dx > 0);
        i = j;
    }
}

// --- TGLProcTextureNoise --------------------------------------------------------

TGLProcTextureNoise::TGLProcTextureNoise() : seed_(freshSeed()), noise_(seed_) {}

void TGLProcTextureNoise::invalidate() {
    valid_ = false;
    picture_ = TPicture{};
    changed();
}

void TGLProcTextureNoise::SetWidth(int w) {
    w = std::clamp(w, 1, kMaxSide);
    if (w == width_) return;
    width_ = w;
    invalidate();
}

void TGLProcTextureNoise::SetHeight(int h) {
    h = std::clamp(h, 1, kMaxSide);
    if (h == height_) return;
    height_ = h;
    invalidate();
}

void TGLProcTextureNoise::SetMinCut(uint8_t cut) {
    if (cut == minCut_) return;
    minCut_ = cut;
    invalidate();
}

bool TGLProcTextureNoise::SetNoiseSharpness(float s) {
    if (std::isnan(s)) return false;
    if (s > 1) s = 1;
    if (s == sharpness_) return true;
    sharpness_ = s;
    invalidate();
    return true;
}

void TGLProcTextureNoise::SetSeamless(bool on) {
    if (on == seamless_) return;
    seamless_ = on;
    invalidate();
}

void TGLProcTextureNoise::SetNoiseRandSeed(int32_t seed) {
    if (seed <= 0) seed = 1;
    if (seed == seed_) return;
    seed_ = seed;
    noise_.reseed(seed);
    invalidate();
}

bool TGLProcTextureNoise::NoiseAnimate(float step) {
    const float next = phase_ + step;
    if (!std::isfinite(step) || !std::isfinite(next)) return false;
    phase_ = next;
    invalidate();
    return true;
}

uint8_t noiseCutLevel(uint8_t g, uint8_t minCut, float sharpness) {
    if (minCut == 0) return g;
    if (g <= minCut) return 0;
    const double v = 255.0 * std::pow(double(sharpness), double(g - minCut));
    // Sharpness is at most 1 but may be negative, which makes the power
    // alternate in sign: the level is held to 0..255.
    const double level = 255.0 - std::round(v);
    if (!(level > 0)) return 0;
    if (level >= 255) return 255;
    return static_cast<uint8_t>(level);
}

// Lattice units per pixel: the seamless variant fits a whole number of cells
// into each side, so the lattice wraps exactly at the picture's edges.
double TGLProcTextureNoise::scale() const { return kCellsAcross / double(std::max(width_, height_)); }
int TGLProcTextureNoise::periodX() const {
    return std::max(1, int(std::lround(kCellsAcross * width_ / double(std::max(width_, height_)))));
}
int TGLProcTextureNoise::periodY() const {
    return std::max(1, int(std::lround(kCellsAcross * height_ / double(std::max(width_, height_)))));
}

uint8_t TGLProcTextureNoise::rawLevel(double x, double y) const {
    const double sx = seamless_ ? double(periodX()) / width_ : scale();
    const double sy = seamless_ ? double(periodY()) / height_ : scale();
    float sum = 0, amp = 1;
    for (int k = 0; k < kOctaves; ++k) {
        const double f = double(1 << k);
        const int pX = seamless_ ? periodX() << k : 0, pY = seamless_ ? periodY() << k : 0;
        float v = 0;
        noise_.row(x * sx * f, sx * f, 1, y * sy * f, double(phase_) * f + kOctaveDepth[k], pX, pY, &v);
        sum += amp * v;
        amp *= 0.5f;
    }
    return levelOf(sum / 1.9375f);
}

void TGLProcTextureNoise::generateRows(int y0, int y1, const std::array<uint8_t, 256>& rule) {
    const int w = width_;
    const double sx = seamless_ ? double(periodX()) / width_ : scale();
    const double sy = seamless_ ? double(periodY()) / height_ : scale();
    std::vector<float> sum(static_cast<size_t>(w)), octave(static_cast<size_t>(w));
    for (int y = y0; y < y1; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        float amp = 1;
        for (int k = 0; k < kOctaves; ++k) {
            const double f = double(1 << k);
            const int pX = seamless_ ? periodX() << k : 0, pY = seamless_ ? periodY() << k : 0;
            noise_.row(0.0 * sx * f, sx * f, w, y * sy * f, double(phase_) * f + kOctaveDepth[k], pX, pY,
                       octave.data());
            for (int x = 0; x < w; ++x) sum[size_t(x)] += amp * octave[size_t(x)];
            amp *= 0.5f;
        }
        uint8_t* out = picture_.RGBA.data() + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x) {
            const uint8_t g = rule[levelOf(sum[size_t(x)] / 1.9375f)];
            out[0] = out[1] = out[2] = out[3] = g;
            out += 4;
        }
    }
}

void TGLProcTextureNoise::generate() {
    picture_ = TPicture{};
    picture_.Width = width_;
    picture_.Height = height_;
    picture_.RGBA.resize(size_t(width_) * size_t(height_) * 4);
    std::array<uint8_t, 256> rule{};
    for (int g = 0; g < 256; ++g) rule[size_t(g)] = noiseCutLevel(uint8_t(g), minCut_, sharpness_);

    // Large pictures are split into bands of rows, one per usable processor;
    // every worker is joined before the picture is handed out.
    constexpr int64_t kPixelsPerThread = 128 * 1024;
    int bands = Threads > 0 ? Threads : std::min(os::usableProcessors(), 8);
    bands = int(std::min<int64_t>({int64_t(bands), int64_t(height_),
                                   std::max<int64_t>(1, int64_t(width_) * height_ / kPixelsPerThread)}));
    bands = std::max(bands, 1);
    std::vector<std::thread> workers;
    workers.reserve(size_t(bands));
    std::vector<char> bandFailed(size_t(bands), 0);
    int started = 0;
    auto edge = [&](int b) { return int(int64_t(height_) * b / bands); };
    for (; started < bands - 1; ++started) {
        try {
            workers.emplace_back([this, &rule, &bandFailed, b = started, y0 = edge(started), y1 = edge(started + 1)] {
                try {
                    generateRows(y0, y1, rule);
                } catch (...) {
                    bandFailed[size_t(b)] = 1;  // only memory for a row can run out
                }
            });
        } catch (...) {
            break;  // no thread to be had: this thread takes the rest
        }
    }
    generateRows(edge(started), height_, rule);
    for (auto& t : workers) t.join();
    // A band whose worker ran out of memory is done again here, where a
    // second failure reaches the caller.
    for (int b = 0; b < started; ++b)
        if (bandFailed[size_t(b)]) generateRows(edge(b), edge(b + 1), rule);
    valid_ = true;
    ++generations_;
}

TGLLibMaterial& addNoiseMaterial(TGLMaterialLibrary& library, const std::string& name) {
    TGLLibMaterial& m = library.Materials().Add();
    m.SetName(name);
    m.Material.Texture.Disabled = false;
    m.Material.Texture.SetImage(std::make_unique<TGLProcTextureNoise>());
    return m;
}

const TPicture* TGLProcTextureNoise::picture() {
    if (!valid_) generate();
    return &picture_;
}

}  // namespace tv

namespace tv {
namespace {
// Lets a texture's ImageClassName name the noise image.
const bool kRegistered = (registerTextureImageClass(TGLProcTextureNoise::ClassName,
                                                    [] { return std::make_unique<TGLProcTextureNoise>(); }),
                          true);
}  // namespace
}  // namespace tv

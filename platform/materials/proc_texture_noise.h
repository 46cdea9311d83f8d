#pragma once
// A texture image generated from seeded fractal gradient noise: a grey cloud
// pattern whose size, contrast, tiling, seed and animation phase the host
// sets. The picture is built lazily, on the first request after a change, so
// a run of setters costs one generation at the next draw.
//
// Pixel rule: every pixel holds one grey level g (0..255) in red, green, blue
// and alpha. With MinCut m above 0, g <= m becomes 0 and g > m becomes
// 255 - round(255 * NoiseSharpness^(g - m)); with m = 0 the generated level
// stays as it is.
#include <array>
#include <cstdint>

#include "platform/materials/texture.h"

namespace tv {

// Seeded 3D gradient noise, periodic in every lattice axis with period 256
// (and, on request, with a shorter period in x and y for tiling). Each
// instance holds its own permutation and gradients: seeding one never
// touches any other random state.
class TGradientNoise {
public:
    explicit TGradientNoise(int32_t seed = 1);
    void reseed(int32_t seed);

    // Noise at (x, y, z) in lattice units, about -1..1. periodX / periodY of
    // 1..256 wrap the lattice in that axis (0: period 256).
    float at(double x, double y, double z, int periodX = 0, int periodY = 0) const;

    // One row of noise: out[i] = at(x0 + i * dx, y, z) for i < count, with
    // the lattice wrapped as in at(). The generator's inner loop.
    void row(double x0, double dx, int count, double y, double z, int periodX, int periodY, float* out) const;

private:
    int hash(int x, int y, int z) const { return perm_[(perm_[(perm_[x & 255] + y) & 255] + z) & 255]; }
    std::array<uint8_t, 256> perm_{};
    std::array<std::array<float, 3>, 256> gradients_{};
};

class TGLProcTextureNoise : public TGLTextureImage {
public:
    static constexpr const char* ClassName = "TGLProcTextureNoise";
    // The largest side generated. Wider requests are held to it: beyond it a
    // texture is larger than drivers take (and 4096^2 is 64 MiB of pixels).
    static constexpr int kMaxSide = 4096;

    TGLProcTextureNoise();
    const char* ImageClassName() const override { return ClassName; }

    const TPicture* picture() override;
    // A generated image has nothing to save.
    void SaveToFile(const std::string&) override {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Values not above 0 become 1; values above kMaxSide become kMaxSide.
    void SetWidth(int w);
    void SetHeight(int h);

    uint8_t MinCut() const { return minCut_; }
    void SetMinCut(uint8_t cut);

    float NoiseSharpness() const { return sharpness_; }
    // Values above 1 become 1. NaN is refused (false, nothing changes).
    bool SetNoiseSharpness(float s);

    bool Seamless() const { return seamless_; }
    void SetSeamless(bool on);

    int32_t NoiseRandSeed() const { return seed_; }
    // Values not above 0 become 1; the gradients are rebuilt from the seed.
    void SetNoiseRandSeed(int32_t seed);

    float AnimationPhase() const { return phase_; }
    // Adds the step to the phase and always regenerates (a step of 0 too).
    // A step that is not finite is refused (false, nothing changes).
    bool NoiseAnimate(float step);

    // How many pictures have been generated (for tests of laziness).
    uint64_t generations() const { return generations_; }
    // The grey level the generator gives the pixel (x, y) before the MinCut
    // rule, for any real x, y: generated pixels sample it at whole numbers.
    uint8_t rawLevel(double x, double y) const;

    // Worker threads a large picture is split over (0: the processors the
    // process may use, at most 8). Tests and benchmarks set it.
    int Threads = 0;

private:
    void invalidate();
    void generate();
    void generateRows(int y0, int y1, const std::array<uint8_t, 256>& rule);
    double scale() const;
    int periodX() const;
    int periodY() const;

    int width_ = 128, height_ = 128;
    uint8_t minCut_ = 0;
    float sharpness_ = 0.99f;
    bool seamless_ = false;
    int32_t seed_ = 1;
    float phase_ = 0;
    TGradientNoise noise_;
    TPicture picture_;
    bool valid_ = false;
    uint64_t generations_ = 0;
};

class TGLMaterialLibrary;
class TGLLibMaterial;

// Appends a noise material to `library`, named by the library's naming rule
// (a taken name gets the first free decimal suffix): its texture enabled,
// with the texture's defaults (decal, trilinear) and a new noise image.
TGLLibMaterial& addNoiseMaterial(TGLMaterialLibrary& library, const std::string& name);

// The level the MinCut rule gives a generated level g.
uint8_t noiseCutLevel(uint8_t g, uint8_t minCut, float sharpness);

}  // namespace tv

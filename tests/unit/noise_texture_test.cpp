// The noise image: its pixel rule, its seeds, tiling, animation, laziness
// and the clamping of its settings, on generated pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/materials/material.h"
#include "platform/materials/proc_texture_noise.h"
#include "platform/materials/texture.h"

using namespace tv;

namespace {

std::vector<uint8_t> grey(TGLProcTextureNoise& n) {
    const TPicture* p = n.picture();
    std::vector<uint8_t> g;
    for (size_t i = 0; i < p->RGBA.size(); i += 4) g.push_back(p->RGBA[i]);
    return g;
}

TGLProcTextureNoise seeded(int seed, int w = 64, int h = 48) {
    TGLProcTextureNoise n;
    n.SetNoiseRandSeed(seed);
    n.SetWidth(w);
    n.SetHeight(h);
    return n;
}

int maxDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int d = 0;
    for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(int(a[i]) - int(b[i])));
    return d;
}

}  // namespace

TEST(NoiseTexture, CreationStateAndClampedSettings) {
    TGLProcTextureNoise n;
    EXPECT_STREQ(n.ImageClassName(), "TGLProcTextureNoise");
    EXPECT_EQ(n.Width(), 128);
    EXPECT_EQ(n.Height(), 128);
    EXPECT_EQ(n.MinCut(), 0);
    EXPECT_FLOAT_EQ(n.NoiseSharpness(), 0.99f);
    EXPECT_FALSE(n.Seamless());
    EXPECT_GE(n.NoiseRandSeed(), 1);
    EXPECT_EQ(n.AnimationPhase(), 0.0f);

    n.SetWidth(0);
    n.SetHeight(-5);
    EXPECT_EQ(n.Width(), 1);
    EXPECT_EQ(n.Height(), 1);
    const TPicture* p = n.picture();
    ASSERT_EQ(p->Width, 1);
    ASSERT_EQ(p->RGBA.size(), 4u);
    n.SetWidth(100000);
    EXPECT_EQ(n.Width(), TGLProcTextureNoise::kMaxSide);

    EXPECT_TRUE(n.SetNoiseSharpness(1.5f));
    EXPECT_EQ(n.NoiseSharpness(), 1.0f);
    EXPECT_FALSE(n.SetNoiseSharpness(std::nanf("")));
    EXPECT_EQ(n.NoiseSharpness(), 1.0f);

    n.SetNoiseRandSeed(-5);
    EXPECT_EQ(n.NoiseRandSeed(), 1);
    EXPECT_FALSE(n.NoiseAnimate(INFINITY));
    EXPECT_FALSE(n.NoiseAnimate(std::nanf("")));
    EXPECT_EQ(n.AnimationPhase(), 0.0f);
}

TEST(NoiseTexture, EqualSeedsAndSettingsGiveEqualPicturesAndOthersDiffer) {
    TGLProcTextureNoise a = seeded(7), b = seeded(7), c = seeded(8);
    const auto ga = grey(a);
    EXPECT_EQ(ga, grey(b));
    EXPECT_NE(ga, grey(c));
    // Seeds not above 0 are 1.
    TGLProcTextureNoise zero = seeded(0), one = seeded(1);
    EXPECT_EQ(grey(zero), grey(one));
    // Each setting moves the picture.
    TGLProcTextureNoise s = seeded(7);
    s.SetSeamless(true);
    EXPECT_NE(grey(s), ga);
    TGLProcTextureNoise m = seeded(7);
    m.SetMinCut(100);
    EXPECT_NE(grey(m), ga);
    TGLProcTextureNoise p = seeded(7);
    ASSERT_TRUE(p.NoiseAnimate(0.5f));
    EXPECT_NE(grey(p), ga);
    // Reseeding one image leaves another with the same seed as it was.
    TGLProcTextureNoise x = seeded(7), y = seeded(7);
    const auto before = grey(y);
    x.SetNoiseRandSeed(99);
    y.SetWidth(65);
    y.SetWidth(64);
    EXPECT_EQ(grey(y), before);
    // The picture is a real pattern: many levels, not a flat field.
    int lo = 255, hi = 0;
    for (uint8_t g : ga) lo = std::min<int>(lo, g), hi = std::max<int>(hi, g);
    EXPECT_GT(hi - lo, 100);
}

TEST(NoiseTexture, EveryChannelHoldsTheLevel) {
    TGLProcTextureNoise n = seeded(3, 17, 9);
    const TPicture* p = n.picture();
    ASSERT_EQ(p->Width, 17);
    ASSERT_EQ(p->Height, 9);
    for (size_t i = 0; i < p->RGBA.size(); i += 4) {
        EXPECT_EQ(p->RGBA[i], p->RGBA[i + 1]);
        EXPECT_EQ(p->RGBA[i], p->RGBA[i + 2]);
        EXPECT_EQ(p->RGBA[i], p->RGBA[i + 3]);
    }
}

TEST(NoiseTexture, TheCutRuleIsExact) {
    // The rule itself, computed here from its statement.
    for (int m : {0, 1, 60, 128, 254, 255})
        for (float s : {0.99f, 0.9f, 0.5f, 0.0f, 1.0f, -0.5f})
            for (int g = 0; g < 256; ++g) {
                int want;
                if (m == 0) {
                    want = g;
                } else if (g <= m) {
                    want = 0;
                } else {
                    double v = 255.0 - std::round(255.0 * std::pow(double(s), g - m));
                    want = int(std::clamp(v, 0.0, 255.0));
                }
                ASSERT_EQ(noiseCutLevel(uint8_t(g), uint8_t(m), s), want) << "m " << m << " s " << s << " g " << g;
            }
    EXPECT_EQ(noiseCutLevel(61, 60, 0.99f), 255 - 252);  // 255 * 0.99 = 252.45
    EXPECT_EQ(noiseCutLevel(200, 60, 1.0f), 0);

    // Generated pictures: the cut picture is the rule applied to the uncut
    // one, pixel by pixel.
    for (int m : {1, 90, 140})
        for (float s : {0.99f, 0.8f, 1.0f}) {
            TGLProcTextureNoise raw = seeded(11, 40, 30), cut = seeded(11, 40, 30);
            cut.SetMinCut(uint8_t(m));
            cut.SetNoiseSharpness(s);
            const auto g = grey(raw), c = grey(cut);
            for (size_t i = 0; i < g.size(); ++i) ASSERT_EQ(c[i], noiseCutLevel(g[i], uint8_t(m), s));
            if (s == 1.0f) {
                for (uint8_t v : c) ASSERT_EQ(v, 0);
            }
        }
    // With no cut the pixels are the generator's levels.
    TGLProcTextureNoise n = seeded(5, 20, 10);
    const auto g = grey(n);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(g[size_t(y * 20 + x)], n.rawLevel(x, y));
}

TEST(NoiseTexture, SeamlessPicturesWrapAtTheirEdges) {
    for (auto [w, h] : {std::pair{64, 64}, {96, 40}, {1, 7}, {128, 128}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        TGLProcTextureNoise n = seeded(21, w, h);
        n.SetSeamless(true);
        const auto g = grey(n);
        for (int y = 0; y < h; ++y) {
            ASSERT_EQ(n.rawLevel(w, y), n.rawLevel(0, y));
            ASSERT_EQ(n.rawLevel(0, y), g[size_t(y * w)]);
        }
        for (int x = 0; x < w; ++x) ASSERT_EQ(n.rawLevel(x, h), n.rawLevel(x, 0));
        // Tiled, the seam is as smooth as the picture's inside: the step
        // across it is no larger than the largest step between neighbours.
        int inner = 0, seam = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 1; x < w; ++x)
                inner = std::max(inner, std::abs(int(g[size_t(y * w + x)]) - int(g[size_t(y * w + x - 1)])));
            seam = std::max(seam, std::abs(int(g[size_t(y * w)]) - int(g[size_t(y * w + w - 1)])));
        }
        if (w > 8) {
            EXPECT_LE(seam, inner);
        }
    }
    // Without the option the pattern runs on past the edge.
    TGLProcTextureNoise plain = seeded(21, 64, 64);
    int same = 0;
    for (int y = 0; y < 64; ++y) same += plain.rawLevel(64, y) == plain.rawLevel(0, y);
    EXPECT_LT(same, 32);
}

TEST(NoiseTexture, RegeneratesOnlyAfterAChange) {
    TGLProcTextureNoise n = seeded(4, 16, 16);
    n.picture();
    const uint64_t made = n.generations(), rev = n.revision();
    n.picture();
    n.SetWidth(16);
    n.SetMinCut(0);
    n.SetNoiseSharpness(0.99f);
    n.SetSeamless(false);
    n.SetNoiseRandSeed(4);
    n.picture();
    EXPECT_EQ(n.generations(), made);
    EXPECT_EQ(n.revision(), rev);
    // A step of 0 regenerates, to the same pattern.
    const auto before = grey(n);
    ASSERT_TRUE(n.NoiseAnimate(0));
    EXPECT_NE(n.revision(), rev);
    EXPECT_EQ(grey(n), before);
    EXPECT_EQ(n.generations(), made + 1);
    // Many setters, one generation at the next request.
    n.SetWidth(20);
    n.SetHeight(12);
    n.SetMinCut(3);
    n.picture();
    EXPECT_EQ(n.generations(), made + 2);
}

TEST(NoiseTexture, SmallStepsMorphThePatternGradually) {
    TGLProcTextureNoise n = seeded(9, 64, 64);
    auto prev = grey(n);
    const auto start = prev;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(n.NoiseAnimate(0.01f));
        auto next = grey(n);
        EXPECT_LE(maxDiff(prev, next), 24) << "step " << i;
        prev = std::move(next);
    }
    EXPECT_GT(maxDiff(start, prev), 10);
    // Far phases stay defined and finite.
    ASSERT_TRUE(n.NoiseAnimate(1e30f));
    EXPECT_EQ(grey(n).size(), 64u * 64u);
}

TEST(NoiseTexture, BandsOnSeveralThreadsGiveTheSamePicture) {
    TGLProcTextureNoise one = seeded(13, 700, 600), many = seeded(13, 700, 600);
    one.Threads = 1;
    many.Threads = 5;
    EXPECT_EQ(grey(one), grey(many));
}

TEST(NoiseTexture, TheImageKindIsRegisteredByName) {
    TGLTexture t;
    t.SetImageClassName("TGLProcTextureNoise");
    EXPECT_STREQ(t.ImageClassName(), "TGLProcTextureNoise");
    // Nothing to save.
    t.Image().SaveToFile("noise_never_written.bmp");
    EXPECT_FALSE(std::ifstream("noise_never_written.bmp").good());
}

TEST(NoiseTexture, ANoiseMaterialDrawsInDecalModeUnderTheNamingRule) {
    TGLMaterialLibrary library(nullptr);
    TGLLibMaterial& a = addNoiseMaterial(library, "N");
    TGLLibMaterial& b = addNoiseMaterial(library, "N");
    EXPECT_EQ(a.Name(), "N");
    EXPECT_EQ(b.Name(), "N1");
    const TGLTexture& t = a.Material.Texture;
    EXPECT_FALSE(t.Disabled);
    EXPECT_EQ(t.TextureMode, TGLTextureMode::tmDecal);
    EXPECT_EQ(t.MinFilter, TGLMinFilter::miLinearMipmapLinear);
    EXPECT_EQ(t.MagFilter, TGLMagFilter::maLinear);
    EXPECT_STREQ(t.ImageClassName(), "TGLProcTextureNoise");
    // A texture material modulates instead.
    EXPECT_EQ(library.AddTextureMaterial("T", "").Material.Texture.TextureMode, TGLTextureMode::tmModulate);
    // Each new image draws its own seed.
    auto* na = dynamic_cast<TGLProcTextureNoise*>(&a.Material.Texture.Image());
    auto* nb = dynamic_cast<TGLProcTextureNoise*>(&b.Material.Texture.Image());
    ASSERT_TRUE(na && nb);
    EXPECT_NE(na->NoiseRandSeed(), nb->NoiseRandSeed());
}

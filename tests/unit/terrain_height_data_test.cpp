// Bitmap height data: the height map a picture makes, the tile pool and its
// rules for tiles in use, wrapping, interpolation and bad bitmaps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include <unistd.h>

#include "platform/core/error.h"
#include "platform/terrain/height_data.h"
#include "platform/terrain/terrain_lod.h"
#include "tests/support/bmp_file.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

class TerrainHeightData : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("torvane_terrain_unit_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = (dir / name).string();
        test::writeFile(path, bytes);
        return path;
    }
    // The error a load fails with ("" when it loads).
    std::string loadError(TGLBitmapHDS& hds, const std::string& path) {
        try {
            hds.LoadFromFile(path);
        } catch (const EngineError& e) {
            return e.what();
        }
        return "";
    }
    fs::path dir;
};

TPicture solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    TPicture p;
    p.Width = w, p.Height = h;
    p.RGBA.resize(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < p.RGBA.size(); i += 4) p.RGBA[i] = r, p.RGBA[i + 1] = g, p.RGBA[i + 2] = b, p.RGBA[i + 3] = 255;
    return p;
}

TEST_F(TerrainHeightData, TheHeightMapIsTheNextPowerOfTwoWithThePictureStretchedOntoIt) {
    TGLBitmapHDS hds(nullptr);
    // 100 x 60: columns 0..99 and rows 0..59 with distinct greys.
    hds.LoadFromFile(file("a.bmp", test::greyBmp(100, 60, [](int x, int y) { return uint8_t(x + 2 * y < 255 ? x + 2 * y : 255); })));
    EXPECT_EQ(hds.Picture().Width, 100);
    EXPECT_EQ(hds.Side(), 128);
    // Column c of the map shows picture column c * 100 / 128, row r picture
    // row r * 60 / 128.
    for (int c : {0, 1, 64, 127})
        for (int r : {0, 3, 64, 127}) {
            const int px = c * 100 / 128, py = r * 60 / 128;
            EXPECT_EQ(hds.Sample(c, r), std::min(px + 2 * py, 255)) << c << "," << r;
        }
    // Samples are taken modulo the side, negative ones too.
    EXPECT_EQ(hds.Sample(128 + 5, -128 + 7), hds.Sample(5, 7));
    EXPECT_EQ(hds.Sample(-1, -1), hds.Sample(127, 127));

    hds.LoadFromFile(file("b.bmp", test::greyBmp(256, 256, [](int x, int y) { return uint8_t(x ^ y); })));
    EXPECT_EQ(hds.Side(), 256);
    EXPECT_EQ(hds.Sample(200, 13), 200 ^ 13);
}

TEST_F(TerrainHeightData, EachSampleIsTheGreyNearestToThePicturesColour) {
    TGLBitmapHDS hds(nullptr);
    struct Case {
        uint8_t r, g, b, grey;
    };
    // The nearest of the 256 greys is the rounded mean of the channels.
    const Case cases[] = {{200, 200, 200, 200}, {255, 0, 0, 85}, {255, 255, 0, 170}, {1, 0, 0, 0}, {2, 0, 0, 1},
                          {10, 20, 31, 20}, {0, 0, 0, 0}, {255, 255, 255, 255}};
    for (const Case& c : cases) {
        hds.SetPicture(solid(3, 3, c.r, c.g, c.b));
        EXPECT_EQ(hds.Side(), 4);
        EXPECT_EQ(hds.Sample(1, 2), c.grey) << int(c.r) << " " << int(c.g) << " " << int(c.b);
    }
}

TEST_F(TerrainHeightData, TilesCarrySixteenBitHeightsAndOnlyInsideTheImageWithoutWrap) {
    TGLBitmapHDS hds(nullptr);
    hds.SetPicture(solid(16, 16, 200, 200, 200));
    THeightDataPtr t = hds.GetData(0, 0, 17);
    EXPECT_FALSE(t->Empty);
    EXPECT_EQ(t->at(16, 16), (200 - 128) * 128);  // the last sample wraps to column 0
    EXPECT_EQ(t->UseCount, 1);
    hds.Release(t);

    hds.SetInfiniteWrap(false);
    EXPECT_TRUE(t->OutOfDate);  // a change of wrapping refetches every tile
    THeightDataPtr inside = hds.GetData(8, 8, 17), outside = hds.GetData(16, 0, 17), before = hds.GetData(-8, 0, 17);
    EXPECT_FALSE(inside->Empty);
    EXPECT_EQ(inside->at(16, 16), 72 * 128);  // begins inside, so all its samples are there
    EXPECT_TRUE(outside->Empty);
    EXPECT_TRUE(before->Empty);
    EXPECT_EQ(outside->at(3, 3), 0);
    EXPECT_FLOAT_EQ(hds.InterpolatedHeight(20.5, 3, 16), 0);
    EXPECT_FLOAT_EQ(hds.InterpolatedHeight(-0.5, 3, 16), 0);
    EXPECT_FLOAT_EQ(hds.InterpolatedHeight(15.5, 3, 16), 72 * 128);

    hds.SetInfiniteWrap(true);
    EXPECT_FLOAT_EQ(hds.InterpolatedHeight(20.5, 3, 16), 72 * 128);
    EXPECT_FLOAT_EQ(hds.InterpolatedHeight(-1e9, 1e12, 16), 72 * 128);
    EXPECT_FLOAT_EQ(hds.InterpolatedHeight(std::numeric_limits<double>::quiet_NaN(), 0, 16), 0);
}

TEST_F(TerrainHeightData, HeightsInterpolateWithinTheTriangleOfTheGrid) {
    TGLBitmapHDS hds(nullptr);
    // Corners of the square (0,0)-(1,1): 100, 110 at (1,0), 140 at (0,1),
    // 200 at (1,1); the square splits along (1,0)-(0,1).
    TPicture p = solid(4, 4, 128, 128, 128);
    auto set = [&](int x, int y, uint8_t g) {
        uint8_t* px = &p.RGBA[(size_t(y) * 4 + size_t(x)) * 4];
        px[0] = px[1] = px[2] = g;
    };
    set(0, 0, 100), set(1, 0, 110), set(0, 1, 140), set(1, 1, 200);
    hds.SetPicture(p);
    auto h = [&](double x, double y) { return hds.InterpolatedHeight(x, y, 16) / 128 + 128; };
    EXPECT_FLOAT_EQ(h(0, 0), 100);
    EXPECT_FLOAT_EQ(h(0.5, 0), 105);
    EXPECT_FLOAT_EQ(h(0.25, 0.25), 100 + 10 * 0.25f + 40 * 0.25f);         // lower triangle
    EXPECT_FLOAT_EQ(h(0.75, 0.75), 200 - 60 * 0.25f - 90 * 0.25f);         // upper triangle
    EXPECT_FLOAT_EQ(h(0.5, 0.5), 125);                                     // on the diagonal: both agree
}

TEST_F(TerrainHeightData, UnusedTilesGoWhenThePoolIsFullOrTheMapChangesTilesInUseKeepTheirHeights) {
    TGLBitmapHDS hds(nullptr);
    hds.SetPicture(solid(64, 64, 200, 200, 200));
    hds.MaxPoolSize = 8388608;
    THeightDataPtr used = hds.GetData(0, 0, 17);
    THeightDataPtr idle = hds.GetData(16, 0, 17);
    hds.Release(idle);
    hds.CleanUp();  // far below MaxPoolSize: everything stays
    EXPECT_EQ(hds.PoolTileCount(), 2u);
    hds.MaxPoolSize = 0;
    hds.CleanUp();
    EXPECT_EQ(hds.PoolTileCount(), 1u);  // only the unused one went

    // Inverting drops unused tiles at once; the tile in use keeps its heights
    // and is what a new request for it gets, until it is released.
    const uint64_t version = hds.Version();
    THeightDataPtr again = hds.GetData(16, 0, 17);
    hds.Release(again);
    hds.Invert();
    EXPECT_GT(hds.Version(), version);
    EXPECT_EQ(hds.PoolTileCount(), 1u);
    EXPECT_EQ(hds.Sample(3, 3), 55);
    EXPECT_EQ(used->at(3, 3), 72 * 128);
    THeightDataPtr same = hds.GetData(0, 0, 17);
    EXPECT_EQ(same, used);
    EXPECT_EQ(hds.GetData(16, 0, 17)->at(3, 3), (55 - 128) * 128);
    hds.Release(same);
    hds.Release(used);
    hds.MaxPoolSize = 0;
    hds.CleanUp();
    EXPECT_EQ(hds.GetData(0, 0, 17)->at(3, 3), (55 - 128) * 128);
}

TEST_F(TerrainHeightData, BadBitmapsFailWithTheirMessagesAndLeaveAnEmptyPicture) {
    std::vector<uint8_t> lying = test::greyBmp(8, 8, [](int, int) { return uint8_t(9); });
    lying[22] = 0x00, lying[23] = 0x10;  // height 4096 with 64 bytes of pixels
    std::vector<uint8_t> zero = test::bmpHeaders(0, 0, 24, 0, 0);
    std::vector<uint8_t> wide = test::bmpHeaders(65536, 1, 8, 0, 65536);
    wide.resize(wide.size() + 65536, 7);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {{"a lying header", lying}, {"0 x 0", zero}, {"65536 x 1", wide},
                          {"a PNG named .bmp", png}, {"text", {'h', 'e', 'l', 'l', 'o'}}, {"nothing", {}}};
    for (const Case& c : cases) {
        TGLBitmapHDS hds(nullptr);
        hds.SetPicture(solid(4, 4, 1, 2, 3));
        EXPECT_EQ(loadError(hds, file("bad.bmp", c.bytes)), "Bitmap image is not valid") << c.what;
        EXPECT_TRUE(hds.Picture().empty()) << c.what;
        EXPECT_EQ(hds.Side(), 0) << c.what;
        EXPECT_FLOAT_EQ(hds.InterpolatedHeight(1, 1, 16), 0) << c.what;
    }
    TGLBitmapHDS hds(nullptr);
    const std::string missing = (dir / "missing.bmp").string();
    EXPECT_EQ(loadError(hds, missing).rfind("Cannot open file \"" + missing + "\".", 0), 0u) << loadError(hds, missing);
}

TEST_F(TerrainHeightData, OddButValidBitmapsGiveDefinedMaps) {
    TGLBitmapHDS hds(nullptr);
    // 1 x 1: a map of one sample, repeated everywhere.
    hds.LoadFromFile(file("one.bmp", test::greyBmp(1, 1, [](int, int) { return uint8_t(140); })));
    EXPECT_EQ(hds.Side(), 1);
    EXPECT_FLOAT_EQ(hds.InterpolatedHeight(5.5, -3.25, 8), 12 * 128);
    // An 8-bit bitmap without a palette reads every index as black.
    std::vector<uint8_t> bare = test::bmpHeaders(4, 4, 8, 0, 16);
    bare.resize(bare.size() + 16, 200);
    hds.LoadFromFile(file("bare.bmp", bare));
    EXPECT_EQ(hds.Side(), 4);
    EXPECT_EQ(hds.Sample(2, 2), 0);
    // 32768 x 1: the map's side is large, but only the picture is stored.
    std::vector<uint8_t> wide = test::bmpHeaders(32768, 1, 8, 256, 32768);
    for (int i = 0; i < 256; ++i) wide.insert(wide.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    for (int x = 0; x < 32768; ++x) wide.push_back(uint8_t(x & 255));
    hds.LoadFromFile(file("wide.bmp", wide));
    EXPECT_EQ(hds.Side(), 32768);
    EXPECT_EQ(hds.Sample(300, 20000), 300 & 255);
}

TEST_F(TerrainHeightData, TheHierarchyNestsErrorsHeightsAndReachFromChildToParent) {
    TGLBitmapHDS hds(nullptr);
    hds.SetPicture([] {
        TPicture p = solid(32, 32, 0, 0, 0);
        uint32_t s = 12345;
        for (size_t i = 0; i < p.RGBA.size(); i += 4) {
            s = s * 1664525u + 1013904223u;
            p.RGBA[i] = p.RGBA[i + 1] = p.RGBA[i + 2] = uint8_t(s >> 24);
        }
        return p;
    }());
    TTerrainLod lod = buildTerrainLod(hds, 32);
    // Every sample's parents (the apexes of the triangles whose hypotenuse
    // it halves) carry at least its error and height range, in a box holding its own.
    int checked = 0;
    for (int64_t h = 1; h < 32; h *= 2)
        for (int64_t y = 0; y < 32; y += h)
            for (int64_t x = 0; x < 32; x += h) {
                const bool xo = (x / h) & 1, yo = (y / h) & 1;
                int64_t p[2][2];
                if (xo && yo) {
                    int a, b;
                    centreDiagonal(x, y, h, a, b);
                    p[0][0] = x + a * h, p[0][1] = y - b * h, p[1][0] = x - a * h, p[1][1] = y + b * h;
                } else if (xo != yo) {
                    const bool vertical = yo;
                    p[0][0] = x + (vertical ? h : 0), p[0][1] = y + (vertical ? 0 : h);
                    p[1][0] = x - (vertical ? h : 0), p[1][1] = y - (vertical ? 0 : h);
                } else {
                    continue;
                }
                if (h == 16 && xo && yo) continue;  // the top centre's parents are the map's corner
                for (auto& q : p) {
                    const size_t c = lod.index(x, y), pi = lod.index(q[0], q[1]);
                    EXPECT_GE(lod.error[pi], lod.error[c]);
                    EXPECT_LE(lod.low[pi], lod.low[c]);
                    EXPECT_GE(lod.high[pi], lod.high[c]);
                    // The parent's square of descendants holds the child's.
                    const int64_t off = std::max(std::abs(q[0] - x), std::abs(q[1] - y));
                    EXPECT_GE(descendantReach(q[0], q[1], lod.mask), off + descendantReach(x, y, lod.mask));
                    ++checked;
                }
            }
    EXPECT_GT(checked, 1500);
}

}  // namespace
}  // namespace tv

// Bitmap height data and terrain through the exports, without drawing:
// heights under objects (scale, inversion, wrapping), settings that take
// any number, bad files and bad handles.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include <unistd.h>

#include "tests/support/bmp_file.h"
#include "torvane.h"

namespace {

namespace fs = std::filesystem;

// Non-finite arguments for the settings and handles that must cope with any number.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

std::string lastError() { return EngineGetLastError(); }

// Needs no window or viewer, so these tests run without a display. One probe object serves for the
// height queries.
class TerrainApi : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("torvane_terrain_api_" + std::to_string(getpid()));
        fs::create_directories(dir);
        ASSERT_EQ(EngineCreate(), 1.0);
        probe = DummycubeCreate(0);
    }
    void TearDown() override {
        // The engine goes first, so nothing of it is left when the bitmaps are deleted.
        EngineDestroy();
        fs::remove_all(dir);
    }
    // A second call with the same name overwrites the file. The path comes back as a temporary
    // string, which lives until the end of the call it is passed to.
    std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = (dir / name).string();
        tv::test::writeFile(path, bytes);
        return path;
    }
    // A terrain at the origin on a new source made from the bytes.
    double terrainOn(const std::vector<uint8_t>& bmp) {
        // Kept in the fixture so that a test can later invert the source or change its wrapping.
        hds = BmpHDSCreate(file("map.bmp", bmp).c_str());
        EXPECT_NE(hds, 0.0) << lastError();
        double t = TerrainCreate(0);
        EXPECT_EQ(TerrainSetHeightData(t, hds), 1.0);
        return t;
    }
    // Moves the shared probe and leaves it there. Its z should not matter to the result, so most
    // callers leave it out.
    double heightAt(double terrain, double x, double y, double z = 0) {
        ObjectSetPosition(probe, x, y, z);
        return TerrainGetHeightAtObjectPosition(terrain, probe);
    }
    fs::path dir;
    double hds = 0;
    double probe = 0;
};

// With one grey everywhere, the expected height is the same at each point: grey - 128.
std::vector<uint8_t> uniform(uint8_t g, int side = 64) {
    return tv::test::greyBmp(side, side, [g](int, int) { return g; });
}

}  // namespace

TEST_F(TerrainApi, HeightsUnderObjectsFollowGreyScaleAndInversion) {
    double t = terrainOn(uniform(200));
    // Grey 200 gives 200 - 128 = 72. The points include fractions, and 63.9 lies past the last
    // sample, where the map wraps to the first.
    for (double x : {0.0, 3.5, 31.25, 63.9})
        for (double y : {0.0, 10.75, 63.0}) EXPECT_EQ(heightAt(t, x, y, 500), 72.0) << x << "," << y;
    ASSERT_EQ(ObjectSetScale(t, 1, 1, 0.5), 1.0);
    // The terrain's z scale applies to the height: 72 * 0.5.
    EXPECT_EQ(heightAt(t, 20, 20), 36.0);
    ASSERT_EQ(ObjectSetScale(t, 1, 1, 1), 1.0);
    // Inverted before the first frame: the whole landscape.
    EXPECT_EQ(BmpHDSInvert(hds), 1.0);
    // Inverting turns grey 200 into 255 - 200 = 55, and 55 - 128 = -73, not -72.
    EXPECT_EQ(heightAt(t, 20, 20), -73.0);
    EXPECT_EQ(BmpHDSInvert(hds), 1.0);
    EXPECT_EQ(heightAt(t, 20, 20), 72.0);
    // The position is read as stored, relative to the object's parent, and
    // the terrain's own position is not added to the height.
    double parent = DummycubeCreate(0);
    ObjectSetPosition(parent, 1000, 1000, 0);
    double child = DummycubeCreate(parent);
    ObjectSetPosition(child, 10, 10, 0);
    ObjectSetPosition(t, 5, 0, 40);
    // 72 and not 112, although the terrain stands at z = 40.
    EXPECT_EQ(TerrainGetHeightAtObjectPosition(t, child), 72.0);
}

TEST_F(TerrainApi, HeightsInterpolateAndRepeatWhenTheMapWraps) {
    // A ramp along X: grey 100 + x.
    double t = terrainOn(tv::test::greyBmp(64, 64, [](int x, int) { return uint8_t(100 + x); }));
    EXPECT_FLOAT_EQ(float(heightAt(t, 10, 5)), 100 + 10 - 128);
    // Halfway between greys 110 and 111, so -17.5; the fraction in y has no effect because the
    // ramp runs along X only.
    EXPECT_FLOAT_EQ(float(heightAt(t, 10.5, 5.25)), 100 + 10.5f - 128);
    for (double x : {3.0, 17.5, 40.25}) EXPECT_EQ(heightAt(t, x + 64, 7), heightAt(t, x, 7)) << x;
    // Three map widths to the negative side and a thousand to the positive: wrapping must hold for
    // both signs and far out.
    EXPECT_EQ(heightAt(t, 5 - 64 * 3, 7 + 64 * 1000), heightAt(t, 5, 7));
    // Turned and moved: the point is taken into the terrain's frame.
    ObjectSetPosition(t, 100, 0, 0);
    // 110 in the world is 10 in the terrain's own frame, so the height is again -18.
    EXPECT_FLOAT_EQ(float(heightAt(t, 110, 5)), 100 + 10 - 128);
    // Back to the origin, so that the positions below are map coordinates again.
    ObjectSetPosition(t, 0, 0, 0);

    EXPECT_EQ(BmpHDSSetInfiniteWarp(hds, 0), 1.0);
    EXPECT_EQ(heightAt(t, 70, 7), 0.0);    // outside the image: no height data
    EXPECT_EQ(heightAt(t, -0.5, 7), 0.0);
    // The last sample still belongs to the map without wrapping.
    EXPECT_FLOAT_EQ(float(heightAt(t, 63, 7)), 100 + 63 - 128);
    EXPECT_EQ(BmpHDSSetInfiniteWarp(hds, 256 + 1), 1.0);  // the low byte: true
    // 70 wraps to 70 - 64 = 6, giving -22.
    EXPECT_FLOAT_EQ(float(heightAt(t, 70, 7)), 100 + 6 - 128);
    EXPECT_EQ(BmpHDSSetInfiniteWarp(hds, 256), 1.0);      // the low byte: false
    EXPECT_EQ(heightAt(t, 70, 7), 0.0);
}

TEST_F(TerrainApi, WithoutHeightDataTheHeightIsZero) {
    double t = TerrainCreate(0);
    ASSERT_NE(t, 0.0);
    EXPECT_EQ(heightAt(t, 3, 4), 0.0);
    EXPECT_EQ(TerrainGetLastTriCount(t), 0.0);
    double src = BmpHDSCreate(file("m.bmp", uniform(200)).c_str());
    EXPECT_EQ(TerrainSetHeightData(t, src), 1.0);
    EXPECT_EQ(heightAt(t, 3, 4), 72.0);
    // Handle 0 is accepted here and detaches the source, after which heights are 0 again.
    EXPECT_EQ(TerrainSetHeightData(t, 0), 1.0);
    EXPECT_EQ(heightAt(t, 3, 4), 0.0);
}

TEST_F(TerrainApi, EverySetterTakesAnyNumber) {
    double t = terrainOn(uniform(150, 16));
    // Sizes that are not powers of two, fractions, negatives, non-finite values, and 2147483648,
    // one more than a 32-bit int can hold.
    const double numbers[] = {0, -1, 5, 17, 0.5, 2, kNaN, kInf, -kInf, 1e300, 2147483648.0, 1073741824.0, -3};
    for (double v : numbers) {
        EXPECT_EQ(TerrainSetTileSize(t, v), 1.0) << v;
        EXPECT_EQ(TerrainSetTilesPerTexture(t, v), 1.0) << v;
        EXPECT_EQ(TerrainSetQualityDistance(t, v), 1.0) << v;
        EXPECT_EQ(TerrainSetQualityStyle(t, v), 1.0) << v;
        EXPECT_EQ(TerrainSetMaxCLodTriangles(t, v), 1.0) << v;
        EXPECT_EQ(TerrainSetCLodPrecision(t, v), 1.0) << v;
        EXPECT_EQ(TerrainSetOcclusionFrameSkip(t, v), 1.0) << v;
        EXPECT_EQ(TerrainSetOcclusionTesselate(t, v), 1.0) << v;
        EXPECT_EQ(BmpHDSSetInfiniteWarp(hds, v), 1.0) << v;
        // Wrapping changes in this loop too, but the point 3, 3 lies inside the 16 x 16 image, so
        // the height is 150 - 128 = 22 either way.
        EXPECT_EQ(heightAt(t, 3, 3), 22.0) << v;
    }
}

TEST_F(TerrainApi, BadFilesFailWithTheirMessages) {
    const std::string missing = (dir / "nowhere.bmp").string();
    EXPECT_EQ(BmpHDSCreate(missing.c_str()), 0.0);
    // rfind with position 0 tests only how the message begins; what follows the file name is left
    // open.
    EXPECT_EQ(lastError().rfind("Cannot open file \"" + missing + "\".", 0), 0u) << lastError();
    std::vector<uint8_t> lying = uniform(9, 8);
    // The width is stored low byte first, so 0x00, 0x40 reads as 0x4000.
    lying[18] = 0x00, lying[19] = 0x40;  // width 16384 with 64 bytes of pixels
    // Besides the false width: an image of no size, a file with another signature, and a header
    // 65536 pixels wide with no pixels behind it.
    const std::vector<uint8_t> bad[] = {lying, tv::test::bmpHeaders(0, 0, 24, 0, 0), {'P', 'K', 3, 4, 0, 0, 0, 0},
                                        tv::test::bmpHeaders(65536, 1, 24, 0, 0)};
    for (const auto& bytes : bad) {
        EXPECT_EQ(BmpHDSCreate(file("bad.bmp", bytes).c_str()), 0.0);
        EXPECT_EQ(lastError(), "Bitmap image is not valid");
    }
    // A JPEG, PNG or TGA is not a bitmap whatever its name.
    EXPECT_EQ(BmpHDSCreate(file("pic.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}).c_str()), 0.0);
    EXPECT_EQ(lastError(), "Bitmap image is not valid");
    // A null path must end in the ordinary open failure.
    EXPECT_EQ(BmpHDSCreate(nullptr), 0.0);
    EXPECT_EQ(lastError().rfind("Cannot open file", 0), 0u) << lastError();
}

TEST_F(TerrainApi, HandlesOfTheWrongKindFailClearly) {
    double t = terrainOn(uniform(200, 8));
    double cube = CubeCreate(1, 1, 1, 0);
    EXPECT_EQ(TerrainSetTileSize(cube, 16), 0.0);
    // The message has to name the kind of object that was expected, not merely report a bad
    // handle.
    EXPECT_NE(lastError().find("terrain"), std::string::npos) << lastError();
    EXPECT_EQ(BmpHDSInvert(t), 0.0);
    EXPECT_NE(lastError().find("height data source"), std::string::npos) << lastError();
    // Unlike handle 0, a live handle of the wrong kind is refused, and the source set before stays
    // in place.
    EXPECT_EQ(TerrainSetHeightData(t, cube), 0.0);
    EXPECT_EQ(TerrainGetHeightAtObjectPosition(t, 0), 0.0);
    EXPECT_EQ(TerrainGetHeightAtObjectPosition(hds, probe), 0.0);
    EXPECT_EQ(TerrainGetLastTriCount(123456), 0.0);
    EXPECT_EQ(BmpHDSSetInfiniteWarp(kNaN, 1), 0.0);
    // The terrain still has its source.
    EXPECT_EQ(heightAt(t, 1, 1), 72.0);
    // A terrain can hang under another object.
    double child = TerrainCreate(cube);
    EXPECT_NE(child, 0.0);
    // A height data source is not a scene object, so it cannot be a parent.
    EXPECT_EQ(TerrainCreate(hds), 0.0);
}

// Sprites and HUD sprites through the exports, read back through pixels:
// size, placement in window pixels, rotation, mirroring, depth writes, the
// material bound at creation, runs of sprites sharing a material, and bad
// numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include <unistd.h>

#include "tests/support/bmp_file.h"
#include "tests/support/viewer_frame.h"
#include "torvane.h"

namespace {

constexpr int W = 200, H = 150;
constexpr uint32_t kBlue = 0xFF0000;
// Unlit, a texture is tinted by the material's diffuse grey (0.8).
constexpr uint32_t kRed = 0x0000CC, kGreen = 0x00CC00, kWhite = 0xCCCCCC, kYellow = 0x00CCCC;

using tv::test::lastError;
using tv::test::near;

struct Box {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

class SpriteFrame : public tv::test::ViewerFrameTest {
protected:
    SpriteFrame() : ViewerFrameTest(W, H) {}
    void SetUp() override {
        ViewerFrameTest::SetUp();
        if (stopped()) return;
        // A 16 x 16 picture in four quadrants: red top left, green top
        // right, white bottom left, yellow bottom right.
        quadrants = "sprite_quadrants_" + std::to_string(getpid()) + ".bmp";
        tv::test::writeBmp(quadrants, 16, 16, [](int x, int y) -> uint32_t {
            return y < 8 ? (x < 8 ? 0x0000FF : 0x00FF00) : (x < 8 ? 0xFFFFFF : 0x00FFFF);
        });
        library = MaterialLibraryCreate();
        ASSERT_EQ(MaterialLibraryActivate(library), 1.0);
        ASSERT_EQ(MaterialCreate("quads", quadrants.c_str()), 1.0) << lastError();
    }
    void TearDown() override {
        if (!host.ok()) return;
        ViewerFrameTest::TearDown();
        std::filesystem::remove(quadrants);
    }
    Box covered() {
        Box b{W, H, -1, -1};
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (!near(px(x, y), kBlue, 8)) {
                    b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
                }
        return b;
    }
    // The colours a quarter of the way in from each corner of the box:
    // top left, top right, bottom left, bottom right.
    std::array<double, 4> quarters(const Box& b) {
        const int qx0 = b.x0 + b.width() / 4, qx1 = b.x0 + 3 * b.width() / 4;
        const int qy0 = b.y0 + b.height() / 4, qy1 = b.y0 + 3 * b.height() / 4;
        return {px(qx0, qy0), px(qx1, qy0), px(qx0, qy1), px(qx1, qy1)};
    }
    void expectQuarters(const Box& b, uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br) {
        auto q = quarters(b);
        EXPECT_TRUE(near(q[0], tl)) << "top left";
        EXPECT_TRUE(near(q[1], tr)) << "top right";
        EXPECT_TRUE(near(q[2], bl)) << "bottom left";
        EXPECT_TRUE(near(q[3], br)) << "bottom right";
    }

    double library = 0;
    std::string quadrants;
};

TEST_F(SpriteFrame, HudSpriteIsPlacedInWindowPixelsWhateverItsParent) {
    double parent = DummycubeCreate(0);
    ASSERT_EQ(ObjectSetPosition(parent, 1, 2, -3), 1.0);
    ASSERT_EQ(ObjectRotate(parent, 10, 20, 30), 1.0);
    ASSERT_EQ(ObjectSetScale(parent, 3, 2, 1), 1.0);
    double s = HUDSpriteCreate("quads", 64, 32, parent);
    ASSERT_NE(s, 0.0) << lastError();
    ASSERT_EQ(ObjectSetPosition(s, 100, 50, 0), 1.0);
    render();
    Box b = covered();
    EXPECT_NEAR(b.x0, 68, 1);
    EXPECT_NEAR(b.x1, 131, 1);
    EXPECT_NEAR(b.y0, 34, 1);
    EXPECT_NEAR(b.y1, 65, 1);
    expectQuarters(b, kRed, kGreen, kWhite, kYellow);
}

TEST_F(SpriteFrame, HudSpriteDepthLimitsAndDrawingOverSolids) {
    double cube = CubeCreate(10, 10, 1, 0);
    ASSERT_NE(cube, 0.0);
    double s = HUDSpriteCreate("quads", 20, 20, 0);  // a zero parent: drawn from the root
    ASSERT_EQ(ObjectSetPosition(s, 30, 30, 0.5), 1.0);
    render();
    EXPECT_TRUE(near(px(25, 25), kRed));
    ASSERT_EQ(ObjectSetPosition(s, 30, 30, 1.5), 1.0);  // outside -1..1
    render();
    EXPECT_FALSE(near(px(25, 25), kRed));
}

TEST_F(SpriteFrame, SizesAreTruncatedScaledAndMayBeNegative) {
    double s = HUDSpriteCreate("quads", 40.9, 20.5, 0);
    ASSERT_EQ(ObjectSetPosition(s, 100, 75, 0), 1.0);
    render();
    Box b = covered();
    EXPECT_NEAR(b.width(), 40, 1);
    EXPECT_NEAR(b.height(), 20, 1);
    ASSERT_EQ(SpriteScale(s, 20.5, 10.25), 1.0);  // adds: 60.5 x 30.25
    render();
    b = covered();
    EXPECT_NEAR(b.width(), 60.5, 1.01);
    EXPECT_NEAR(b.height(), 30.25, 1.01);
    ASSERT_EQ(SpriteSetSize(s, -40.7, 30), 1.0);  // -40: the picture turned left to right
    render();
    b = covered();
    EXPECT_NEAR(b.width(), 40, 1);
    EXPECT_NEAR(b.height(), 30, 1);
    expectQuarters(b, kGreen, kRed, kYellow, kWhite);
    ASSERT_EQ(SpriteSetSize(s, 0, 0), 1.0);
    render();
    EXPECT_LT(covered().width(), 1);
}

TEST_F(SpriteFrame, HudSpriteTurnsCounterClockwise) {
    double s = HUDSpriteCreate("quads", 64, 32, 0);
    ASSERT_EQ(ObjectSetPosition(s, 100, 75, 0), 1.0);
    ASSERT_EQ(SpriteRotate(s, 45), 1.0);
    ASSERT_EQ(SpriteRotate(s, 45), 1.0);  // 90 in all
    render();
    Box b = covered();
    EXPECT_NEAR(b.width(), 32, 1);
    EXPECT_NEAR(b.height(), 64, 1);
    // The top edge now runs up the left side.
    expectQuarters(b, kGreen, kYellow, kRed, kWhite);
    ASSERT_EQ(SpriteSetRotation(s, -90), 1.0);
    render();
    expectQuarters(covered(), kWhite, kRed, kYellow, kGreen);
}

TEST_F(SpriteFrame, MirroringFlipsThePicture) {
    double s = HUDSpriteCreate("quads", 64, 32, 0);
    ASSERT_EQ(ObjectSetPosition(s, 100, 75, 0), 1.0);
    ASSERT_EQ(SpriteMirror(s, 1, 0), 1.0);
    render();
    expectQuarters(covered(), kGreen, kRed, kYellow, kWhite);
    ASSERT_EQ(SpriteMirror(s, 0, 256 + 1), 1.0);  // a flag is the lowest byte
    render();
    expectQuarters(covered(), kWhite, kYellow, kRed, kGreen);
    ASSERT_EQ(SpriteMirror(s, 1, 256), 1.0);  // 256 is false
    render();
    expectQuarters(covered(), kGreen, kRed, kYellow, kWhite);
}

TEST_F(SpriteFrame, ResolutionScalesHudSprites) {
    double s = HUDSpriteCreate("quads", 64, 32, 0);
    ASSERT_EQ(ObjectSetPosition(s, 100, 50, 0), 1.0);
    const std::string file = "sprite_dpi_" + std::to_string(getpid()) + ".bmp";
    // Twice the viewer's width: 192 dots per inch.
    ASSERT_EQ(ViewerRenderToFile(viewer, file.c_str(), 2 * W, 2 * H), 1.0) << lastError();
    tv::test::BmpImage img;
    ASSERT_TRUE(tv::test::readBmp(file, img));
    std::filesystem::remove(file);
    int x0 = img.width, x1 = -1, y0 = img.height, y1 = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (!near(img.at(x, y), kBlue, 8)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    EXPECT_NEAR(x0, 136, 1);
    EXPECT_NEAR(x1, 263, 1);
    EXPECT_NEAR(y0, 68, 1);
    EXPECT_NEAR(y1, 131, 1);
}

TEST_F(SpriteFrame, SpriteFacesTheCameraWhateverItsOrientation) {
    double s = SpriteCreate("quads", 2, 1, 0);
    ASSERT_NE(s, 0.0) << lastError();
    render();
    Box facing = covered();
    ASSERT_GT(facing.width(), 10);
    EXPECT_NEAR(facing.width(), 2 * facing.height(), 2);
    expectQuarters(facing, kRed, kGreen, kWhite, kYellow);
    ASSERT_EQ(ObjectRotate(s, 60, 70, 0), 1.0);
    render();
    Box turned = covered();
    EXPECT_NEAR(turned.width(), facing.width(), 1);
    EXPECT_NEAR(turned.height(), facing.height(), 1);
    // Size follows the object's world size: half the width, half the pixels.
    ASSERT_EQ(SpriteSetSize(s, 1, 1), 1.0);
    render();
    EXPECT_NEAR(covered().width(), facing.width() / 2.0, 2);
    // Positive angles turn it counter-clockwise as the camera sees it.
    ASSERT_EQ(SpriteSetSize(s, 2, 1), 1.0);
    ASSERT_EQ(SpriteSetRotation(s, 90), 1.0);
    render();
    Box b = covered();
    EXPECT_NEAR(b.height(), facing.width(), 2);
    expectQuarters(b, kGreen, kYellow, kRed, kWhite);
}

TEST_F(SpriteFrame, NoZWriteLeavesTheDepthBufferAlone) {
    double plane = PlaneCreate(1, 10, 10, 1, 1, 0);
    ASSERT_NE(plane, 0.0);
    double s = SpriteCreate("quads", 1, 1, 0);
    ASSERT_EQ(ObjectSetPosition(s, 0, 0, 2), 1.0);
    render();
    const double withDepth = ViewerGetPixelDepth(viewer, W / 2, H / 2);
    ASSERT_EQ(SpriteNoZWrite(s, 1), 1.0);
    render();
    const double without = ViewerGetPixelDepth(viewer, W / 2, H / 2);
    EXPECT_GT(without, withDepth + 1e-4);
    EXPECT_FALSE(near(px(W / 2, H / 2 - 5), 0xCCCCCC, 8));  // still drawn: the picture shows
    // Behind the plane it is still hidden.
    ASSERT_EQ(ObjectSetPosition(s, 0, 0, -2), 1.0);
    render();
    Box b = covered();
    auto q = quarters(b);
    for (double c : q) EXPECT_FALSE(near(c, kRed, 8) || near(c, kGreen, 8));
}

TEST_F(SpriteFrame, MaterialIsTheOneInTheLibraryAtCreation) {
    double missing = HUDSpriteCreate("not there", 40, 40, 0);
    ASSERT_NE(missing, 0.0);
    ASSERT_EQ(ObjectSetPosition(missing, 50, 75, 0), 1.0);
    // Created now, after the sprite: not taken up.
    ASSERT_EQ(MaterialCreate("not there", quadrants.c_str()), 1.0);
    render();
    // Drawn, untextured: one plain colour, the same in every quarter.
    Box b = covered();
    ASSERT_GT(b.width(), 30);
    auto q = quarters(b);
    for (double c : q) EXPECT_EQ(c, q[0]);
    EXPECT_FALSE(near(q[0], kRed, 8));
    ASSERT_EQ(ObjectSetMaterial(missing, "not there"), 1.0);
    render();
    expectQuarters(covered(), kRed, kGreen, kWhite, kYellow);
    // With no library active at all.
    ASSERT_EQ(MaterialLibraryActivate(0), 1.0);
    double plain = SpriteCreate("quads", 1, 1, 0);
    ASSERT_NE(plain, 0.0);
}

TEST_F(SpriteFrame, RunsOfOneMaterialDrawEverySprite) {
    // Five HUD sprites of one material with another material's sprite and
    // a 3D solid among them: each shows its own picture, in its place.
    const std::string other = "sprite_green_" + std::to_string(getpid()) + ".bmp";
    tv::test::writeBmp(other, 4, 4, [](int, int) -> uint32_t { return 0x00FF00; });
    ASSERT_EQ(MaterialCreate("green", other.c_str()), 1.0);
    std::vector<double> sprites;
    for (int i = 0; i < 5; ++i) {
        double s = HUDSpriteCreate(i == 2 ? "green" : "quads", 20, 20, 0);
        ASSERT_EQ(ObjectSetPosition(s, 20 + 40 * i, 20, 0), 1.0);
        if (i == 3) {
            ASSERT_EQ(SpriteMirror(s, 1, 0), 1.0);
        }
        sprites.push_back(s);
    }
    double cube = CubeCreate(0.3, 0.3, 0.3, 0);
    ASSERT_NE(cube, 0.0);
    for (int i = 0; i < 3; ++i) {
        double s = SpriteCreate("quads", 0, 0, 0);
        ASSERT_EQ(SpriteScale(s, 0.4, 0.4), 1.0);
        ASSERT_EQ(ObjectSetPosition(s, -0.8 + 0.8 * i, -0.6, 0), 1.0);
    }
    render();
    for (int i = 0; i < 5; ++i) {
        const int cx = 20 + 40 * i;
        if (i == 2) {
            EXPECT_TRUE(near(px(cx - 5, 15), kGreen)) << i;
            EXPECT_TRUE(near(px(cx + 5, 25), kGreen)) << i;
        } else {
            EXPECT_TRUE(near(px(cx - 5, 15), i == 3 ? kGreen : kRed)) << i;
            EXPECT_TRUE(near(px(cx + 5, 25), i == 3 ? kWhite : kYellow)) << i;
        }
    }
    for (int i = 0; i < 3; ++i) {
        const double x = ViewerWorldToScreen(viewer, -0.8 + 0.8 * i - 0.1, -0.6 + 0.1, 0, 0);
        const double y = H - ViewerWorldToScreen(viewer, -0.8 + 0.8 * i - 0.1, -0.6 + 0.1, 0, 1);
        EXPECT_TRUE(near(px(int(x), int(y)), kRed)) << i;
    }
    // The cube is drawn after the run (its plain grey at the centre).
    EXPECT_FALSE(near(px(W / 2, H / 2), kBlue, 8));
    std::filesystem::remove(other);
}

TEST_F(SpriteFrame, SpritesArePickable) {
    double s = SpriteCreate("quads", 1, 1, 0);
    render();
    EXPECT_EQ(ViewerGetPickedObject(viewer, W / 2, H / 2), s);
    EXPECT_EQ(ViewerGetPickedObject(viewer, 5, 5), 0.0);
}

TEST_F(SpriteFrame, BadNumbersAndHandles) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    double s = HUDSpriteCreate("quads", 1e9, -5, 0);  // huge and negative: stored as given
    ASSERT_NE(s, 0.0);
    ASSERT_EQ(ObjectSetPosition(s, 100, 75, 0), 1.0);
    render();
    EXPECT_NE(HUDSpriteCreate("quads", nan, inf, 0), 0.0);  // NaN and inf are not integers: 0
    EXPECT_EQ(SpriteScale(s, nan, 0), 0.0);
    EXPECT_NE(lastError().find("sprite width"), std::string::npos) << lastError();
    EXPECT_EQ(SpriteScale(s, 1e300, 0), 0.0);
    EXPECT_EQ(SpriteRotate(s, inf), 0.0);
    EXPECT_EQ(SpriteSetRotation(s, nan), 0.0);
    EXPECT_EQ(SpriteSetRotation(s, 1e9), 1.0);
    render();
    EXPECT_EQ(SpriteSetSize(camera, 1, 1), 0.0);
    EXPECT_NE(lastError().find("sprite"), std::string::npos) << lastError();
    EXPECT_EQ(SpriteMirror(0, 1, 1), 0.0);
    EXPECT_EQ(SpriteCreate("quads", 1, 1, 123456), 0.0);
    EXPECT_EQ(SpriteCreate(nullptr, 1, 1, 0) != 0, true);
}

}  // namespace

// Copies of frames into a material's texture: the first builds the texture
// from the frame at the frame's size, later ones copy the frame into it at
// its lower-left corner; every copy, not only the first, reaches the picture
// the material keeps, so saving the texture writes the frame copied last (run
// under a display, e.g. xvfb-run).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/host_window.h"
#include "torvane.h"

namespace {

std::string lastError() { return EngineGetLastError(); }

struct Saved {
    int width = 0, height = 0;
    std::vector<int> firstPixel;  // blue, green, red of the bottom-left pixel
    std::vector<unsigned char> bytes;
    size_t offset = 0;
    // Blue, green, red of the pixel x in the bottom row (24-bit BMP rows run
    // bottom-up, each padded to 4 bytes).
    std::vector<int> bottomRow(int x) const {
        const size_t at = offset + size_t(x) * 3;
        if (at + 3 > bytes.size()) return {};
        return {bytes[at], bytes[at + 1], bytes[at + 2]};
    }
};

// Saves the material's texture as BMP and reads back its size and first pixel.
Saved save(const char* material) {
    const std::string name = ::testing::TempDir() + "copy_refresh.bmp";
    std::remove(name.c_str());
    Saved s;
    if (MaterialSaveTexture(material, name.c_str()) != 1.0) return s;
    std::ifstream in(name, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(name.c_str());
    if (b.size() < 58 || b[0] != 'B' || b[1] != 'M') return s;
    s.width = b[18] | (b[19] << 8);
    s.height = b[22] | (b[23] << 8);
    const size_t off = b[10] | (b[11] << 8);
    if (off + 3 <= b.size()) s.firstPixel = {b[off], b[off + 1], b[off + 2]};
    s.offset = off;
    s.bytes = std::move(b);
    return s;
}

class CopyRefresh : public ::testing::Test {
protected:
    void SetUp() override {
        if (!host.ok()) GTEST_SKIP() << "no X display";
        ASSERT_EQ(EngineCreate(), 1.0);
        viewer = ViewerCreate(0, 0, 64, 48, host.handle());
        camera = CameraCreate(0);
        ASSERT_EQ(ViewerSetCamera(viewer, camera), 1.0);
        ASSERT_EQ(MaterialLibraryActivate(MaterialLibraryCreate()), 1.0);
        ASSERT_EQ(MaterialCreate("target", ""), 1.0);
        ViewerRender(viewer);
        if (ViewerGetPixelDepth(viewer, 0, 1) == 0) GTEST_SKIP() << "no OpenGL for the viewer";
    }
    void TearDown() override {
        if (host.ok()) EngineDestroy();
    }
    tv::test::HostWindow host{64, 48};
    double viewer = 0, camera = 0;
};

}  // namespace

TEST_F(CopyRefresh, EveryViewerCopyReplacesTheSavedPicture) {
    const struct {
        double background;
        std::vector<int> bgr;
    } frames[] = {{255, {0, 0, 255}}, {0x00FF00, {0, 255, 0}}, {0xFF0000, {255, 0, 0}}};
    for (const auto& f : frames) {
        ASSERT_EQ(ViewerSetBackgroundColor(viewer, f.background), 1.0);
        ASSERT_EQ(ViewerRender(viewer), 1.0);
        ASSERT_EQ(ViewerCopyToTexture(viewer, "target"), 1.0) << lastError();
        const Saved s = save("target");
        EXPECT_EQ(s.width, 64);
        EXPECT_EQ(s.height, 48);
        EXPECT_EQ(s.firstPixel, f.bgr) << "background " << f.background;
    }
}

TEST_F(CopyRefresh, LaterCopiesGoIntoTheImageTheFirstOneBuilt) {
    ASSERT_EQ(CameraCopyToTexture(camera, "target", 16, 8), 1.0) << lastError();
    Saved s = save("target");
    EXPECT_EQ(s.width, 16);
    EXPECT_EQ(s.height, 8);
    const std::vector<int> memoryViewerBackground = s.firstPixel;
    ASSERT_EQ(memoryViewerBackground.size(), 3u);
    // A larger frame fills the whole 16 x 8 image from its lower-left corner.
    ASSERT_EQ(ViewerSetBackgroundColor(viewer, 255), 1.0);
    ASSERT_EQ(ViewerRender(viewer), 1.0);
    ASSERT_EQ(ViewerCopyToTexture(viewer, "target"), 1.0) << lastError();
    s = save("target");
    EXPECT_EQ(s.width, 16);
    EXPECT_EQ(s.height, 8);
    EXPECT_EQ(s.firstPixel, (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(s.bottomRow(15), (std::vector<int>{0, 0, 255}));
    // A smaller one covers its own corner only: the rest keeps the last copy.
    ASSERT_EQ(CameraCopyToTexture(camera, "target", 4, 2), 1.0) << lastError();
    s = save("target");
    EXPECT_EQ(s.width, 16);
    EXPECT_EQ(s.bottomRow(0), memoryViewerBackground) << "inside the 4 x 2 corner";
    EXPECT_EQ(s.bottomRow(15), (std::vector<int>{0, 0, 255})) << "outside the 4 x 2 corner";
}

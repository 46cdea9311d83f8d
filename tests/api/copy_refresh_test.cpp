// Copies of frames into a material's texture: every copy, not only the first,
// replaces the picture the material keeps, so saving the texture writes the
// frame copied last (run under a display, e.g. xvfb-run).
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
    std::vector<int> firstPixel;  // blue, green, red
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

TEST_F(CopyRefresh, EveryCameraCopyReplacesTheSavedPictureAndItsSize) {
    ASSERT_EQ(CameraCopyToTexture(camera, "target", 16, 8), 1.0) << lastError();
    Saved s = save("target");
    EXPECT_EQ(s.width, 16);
    EXPECT_EQ(s.height, 8);
    ASSERT_EQ(CameraCopyToTexture(camera, "target", 24, 12), 1.0) << lastError();
    s = save("target");
    EXPECT_EQ(s.width, 24);
    EXPECT_EQ(s.height, 12);
    // A viewer's copy after the camera's takes the viewer's frame.
    ASSERT_EQ(ViewerSetBackgroundColor(viewer, 255), 1.0);
    ASSERT_EQ(ViewerRender(viewer), 1.0);
    ASSERT_EQ(ViewerCopyToTexture(viewer, "target"), 1.0) << lastError();
    s = save("target");
    EXPECT_EQ(s.width, 64);
    EXPECT_EQ(s.firstPixel, (std::vector<int>{0, 0, 255}));
}

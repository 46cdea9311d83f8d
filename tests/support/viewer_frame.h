#pragma once
// The render set-up the viewer tests share: a host window holding a viewer
// that fills it, a camera looking down -Z at the origin, and pixels read
// back through the exports as a host reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/host_window.h"
#include "torvane.h"

namespace tv::test {

inline std::string lastError() { return EngineGetLastError(); }

// A pixel as the exports give it: 0x00BBGGRR in a real.
struct Rgb {
    int r, g, b;
};
inline Rgb rgb(double c) {
    auto v = static_cast<uint32_t>(c);
    return {int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)};
}
inline int brightness(double c) {
    Rgb p = rgb(c);
    return std::max({p.r, p.g, p.b});
}
// Every channel within `tol` of the wanted colour's.
inline ::testing::AssertionResult near(double c, uint32_t want, int tol = 40) {
    Rgb a = rgb(c), b = rgb(double(want));
    if (std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << a.r << ", " << a.g << ", " << a.b << ") is not near ("
                                         << b.r << ", " << b.g << ", " << b.b << ")";
}

// How a frame starts. The viewer's own background and lighting stay where
// they are left unset.
struct FrameSetup {
    double cameraX = 0, cameraY = 0, cameraZ = 5;
    bool viewThroughCamera = true;
    std::optional<double> background = 16711680;  // blue
    std::optional<double> lighting = 0;
};

// Skips without a display; otherwise each test starts with a new engine set
// up as told and ends by destroying it. A fixture that sets up more calls
// this SetUp first and returns when `stopped()`.
class ViewerFrameTest : public ::testing::Test {
protected:
    ViewerFrameTest(int width, int height, FrameSetup setup = {})
        : host(width, height), width_(width), height_(height), setup_(setup) {}

    void SetUp() override {
        if (!host.ok()) GTEST_SKIP() << "no X display";
        startEngine();
    }
    void TearDown() override {
        if (host.ok()) EngineDestroy();
    }
    static bool stopped() { return IsSkipped() || HasFatalFailure(); }

    void startEngine() {
        ASSERT_EQ(EngineCreate(), 1.0);
        viewer = ViewerCreate(0, 0, width_, height_, host.handle());
        ASSERT_NE(viewer, 0.0) << lastError();
        camera = CameraCreate(0);
        ASSERT_EQ(ObjectSetPosition(camera, setup_.cameraX, setup_.cameraY, setup_.cameraZ), 1.0);
        if (setup_.viewThroughCamera) {
            ASSERT_EQ(ViewerSetCamera(viewer, camera), 1.0);
        }
        if (setup_.background) {
            ASSERT_EQ(ViewerSetBackgroundColor(viewer, *setup_.background), 1.0);
        }
        if (setup_.lighting) {
            ASSERT_EQ(ViewerSetLighting(viewer, *setup_.lighting), 1.0);
        }
    }
    void restartEngine() {
        EngineDestroy();
        startEngine();
    }

    void render() { ASSERT_EQ(ViewerRender(viewer), 1.0) << lastError(); }
    // False when the viewer got no GL context (the frame stays empty).
    bool drawing() const { return ViewerGetPixelDepth(viewer, 0, 1) != 0; }
    // The export's rows count from 1 at the top.
    double pixel(int x, int y) const { return ViewerGetPixelColor(viewer, x, y); }
    // Top-down row `y` from 0.
    double px(int x, int y) const { return pixel(x, y + 1); }
    // The colour of the pixel showing a world point.
    double colourAt(double x, double y, double z) const {
        const double sx = ViewerWorldToScreen(viewer, x, y, z, 0), sy = ViewerWorldToScreen(viewer, x, y, z, 1);
        EXPECT_TRUE(sx >= 0 && sx < width_ && sy >= 1 && sy < height_) << x << "," << y << "," << z << " is off screen";
        return ViewerGetPixelColor(viewer, static_cast<int>(sx), height_ - static_cast<int>(sy));
    }

    HostWindow host;
    double viewer = 0, camera = 0;

private:
    int width_, height_;
    FrameSetup setup_;
};

}  // namespace tv::test

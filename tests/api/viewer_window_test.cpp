// What a viewer's window shows on the screen, read back from the X server,
// and the X error handling the engine shares with its host.
// GoogleTest before Xlib: Xlib's macros (None) break its headers.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

#include "tests/support/host_window.h"
#include "torvane.h"

namespace {

constexpr int W = 96, H = 64;

// The viewer's child window inside the host's window (the only child).
Window childOf(Display* d, Window host) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, host, &root, &parent, &children, &n)) return 0;
    Window w = n == 1 ? children[0] : 0;
    if (children) XFree(children);
    return w;
}

// The pixel of the window as the server holds it, as 0xRRGGBB.
unsigned long screenPixel(Display* d, Window w, int x, int y) {
    XSync(d, False);
    XImage* img = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return ~0ul;
    const unsigned long p = XGetPixel(img, 0, 0);
    auto channel = [&](unsigned long mask) {
        if (!mask) return 0ul;
        unsigned long v = p & mask;
        while (!(mask & 1)) {
            mask >>= 1;
            v >>= 1;
        }
        return v * 255 / mask;
    };
    const unsigned long out = (channel(img->red_mask) << 16) | (channel(img->green_mask) << 8) | channel(img->blue_mask);
    XDestroyImage(img);
    return out;
}

class ViewerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!host.ok()) GTEST_SKIP() << "no X display";
        ASSERT_EQ(EngineCreate(), 1.0);
        viewer = ViewerCreate(0, 0, W, H, host.handle());
        ASSERT_NE(viewer, 0.0) << EngineGetLastError();
        camera = CameraCreate(0);
        ASSERT_EQ(ViewerSetCamera(viewer, camera), 1.0);
        ASSERT_EQ(ViewerSetLighting(viewer, 0), 1.0);
        ASSERT_EQ(ViewerRender(viewer), 1.0);
        if (ViewerGetPixelDepth(viewer, 0, 1) == 0) GTEST_SKIP() << "no OpenGL for the viewer";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        child = childOf(display, static_cast<Window>(host.handle()));
        ASSERT_NE(child, 0u);
    }
    void TearDown() override {
        if (display) XCloseDisplay(display);
        if (host.ok()) EngineDestroy();
    }

    tv::test::HostWindow host{W, H};
    Display* display = nullptr;
    Window child = 0;
    double viewer = 0, camera = 0;
};

TEST_F(ViewerWindow, EveryFrameReachesTheScreenTheRightWayUp) {
    // Each background in turn fills the window: no frame is left behind.
    const double cube = CubeCreate(1, 1, 1, 0);
    ASSERT_NE(cube, 0.0);
    const double colours[] = {0x0000FF, 0x00FF00, 0xFF0000};  // red, green, blue (0x00BBGGRR)
    for (double bg : colours) {
        ASSERT_EQ(ViewerSetBackgroundColor(viewer, bg), 1.0);
        ASSERT_EQ(ViewerRender(viewer), 1.0);
        const unsigned long want = ((static_cast<unsigned long>(bg) & 0xFF) << 16) |
                                   (static_cast<unsigned long>(bg) & 0xFF00) |
                                   ((static_cast<unsigned long>(bg) >> 16) & 0xFF);
        EXPECT_EQ(screenPixel(display, child, 2, 2), want);
        EXPECT_EQ(screenPixel(display, child, W - 3, H - 3), want);
    }
    // The cube above the centre: a frame shown upside down puts it below.
    ASSERT_EQ(ViewerSetBackgroundColor(viewer, 0), 1.0);
    ASSERT_EQ(ObjectSetPosition(camera, 0, -0.6, 5), 1.0);
    ASSERT_EQ(ViewerRender(viewer), 1.0);
    auto asScreen = [](double c) {
        const auto v = static_cast<unsigned long>(c);
        return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
    };
    int cubeRows = 0;
    for (int y = 1; y <= H; ++y) {
        const double c = ViewerGetPixelColor(viewer, W / 2, y);
        if (c != 0) ++cubeRows;
        EXPECT_EQ(screenPixel(display, child, W / 2, y - 1), asScreen(c)) << "row " << y;
    }
    EXPECT_GT(cubeRows, 0);
    EXPECT_LT(cubeRows, H / 2);
}

TEST_F(ViewerWindow, AResizedViewerFillsItsNewWindow) {
    ASSERT_EQ(ViewerSetBackgroundColor(viewer, 0x0000FF), 1.0);  // red
    // An odd width: the last pixel of each row is converted on its own.
    ASSERT_EQ(ViewerResize(viewer, 0, 0, W / 2 + 1, H / 2), 1.0);
    ASSERT_EQ(ViewerRender(viewer), 1.0);
    EXPECT_EQ(screenPixel(display, child, W / 2, H / 2 - 1), 0xFF0000ul);
    EXPECT_EQ(screenPixel(display, child, W / 2, 0), 0xFF0000ul);
    ASSERT_EQ(ViewerResize(viewer, 0, 0, W, H), 1.0);
    ASSERT_EQ(ViewerSetBackgroundColor(viewer, 0xFF0000), 1.0);
    ASSERT_EQ(ViewerRender(viewer), 1.0);
    EXPECT_EQ(screenPixel(display, child, W - 1, H - 1), 0x0000FFul);
}

int g_hostErrors = 0;
int countingHandler(Display*, XErrorEvent*) {
    ++g_hostErrors;
    return 0;
}

TEST_F(ViewerWindow, TheHostKeepsItsOwnErrorsAndNeverSeesTheEngines) {
    g_hostErrors = 0;
    auto* previous = XSetErrorHandler(countingHandler);
    ASSERT_EQ(ViewerRender(viewer), 1.0);
    // An error on the host's own connection reaches the host's handler...
    XDestroyWindow(display, 0x7FFFFFF);
    XSync(display, False);
    EXPECT_EQ(g_hostErrors, 1);
    // ... while the engine's, drawing into a window the host closed, do not.
    host.destroyWindow();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ViewerRender(viewer), 1.0);
    XDestroyWindow(display, 0x7FFFFFF);
    XSync(display, False);
    EXPECT_EQ(g_hostErrors, 2);
    XSetErrorHandler(previous);
}

}  // namespace

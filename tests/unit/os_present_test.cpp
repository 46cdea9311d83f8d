// Frames put on a window through its own shared-memory store: written as GL
// reads them (red first, rows bottom-up), shown the right way up with red
// and blue in the server's places, for odd sizes (a middle row that trades
// with itself, pixels left over after the four-at-a-time shuffle), and every
// frame of a sequence reaching the screen while the stores take turns.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/os/gl_context.h"
#include "platform/os/native_window.h"

namespace tv::os {
namespace {

// Bottom-up RGBA rows, as GL reads them; `seed` varies the frame.
std::vector<unsigned char> pattern(int w, int h, int seed) {
    std::vector<unsigned char> p(size_t(w) * size_t(h) * 4);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            unsigned char* px = &p[(size_t(row) * size_t(w) + size_t(x)) * 4];
            px[0] = static_cast<unsigned char>(x * 30 + seed);
            px[1] = static_cast<unsigned char>(row * 40 + seed);
            px[2] = static_cast<unsigned char>(200 - x - seed);
            px[3] = 255;
        }
    return p;
}

class Present : public ::testing::Test {
protected:
    void SetUp() override {
        if (!nativeDisplay()) GTEST_SKIP() << "no X display";
        // Off in a corner of the screen: windows of tests running beside
        // this one sit at the origin, and what covers a window is not read
        // back from it.
        Display* d = display();
        const int screen = DefaultScreen(d);
        host = XCreateSimpleWindow(d, RootWindow(d, screen), DisplayWidth(d, screen) - 80,
                                   DisplayHeight(d, screen) - 60, 64, 48, 0, 0, 0);
        XMapWindow(d, host);
        XSync(d, False);
        window = NativeChildWindow::create(host, 0, 0, 64, 48, true);
        XSync(d, False);
    }
    void TearDown() override {
        window.reset();
        if (host) XDestroyWindow(display(), host);
    }
    Display* display() const { return static_cast<Display*>(nativeDisplay()); }

    // What the server shows at (x, y top-down), as 0xRRGGBB.
    unsigned long shown(int x, int y) {
        XSync(display(), False);
        XImage* img = XGetImage(display(), static_cast<Window>(window->nativeHandle()), x, y, 1, 1, AllPlanes,
                                ZPixmap);
        if (!img) return ~0ul;
        const unsigned long p = XGetPixel(img, 0, 0);
        XDestroyImage(img);
        return p & 0xFFFFFFul;
    }
    // Every pixel of the frame as the window shows it.
    void expectShown(const std::vector<unsigned char>& frame, int w, int h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* px = &frame[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
                const unsigned long want = (unsigned long)px[0] << 16 | (unsigned long)px[1] << 8 | px[2];
                ASSERT_EQ(shown(x, y), want) << "at " << x << ", " << y << " of " << w << " x " << h;
            }
    }

    Window host = 0;
    std::unique_ptr<NativeChildWindow> window;
};

TEST_F(Present, FramesWrittenInPlaceShowTheRightWayUp) {
    const struct {
        int w, h;
    } sizes[] = {{7, 5}, {8, 4}, {13, 1}, {1, 3}};
    int seed = 0;
    for (const auto& s : sizes) {
        // Three frames a size: each store is written twice in turn.
        for (int frame = 0; frame < 3; ++frame, seed += 7) {
            const std::vector<unsigned char> p = pattern(s.w, s.h, seed);
            size_t stride = 0;
            unsigned char* store = window->frameBuffer(s.w, s.h, stride);
            if (!store) GTEST_SKIP() << "the server offers no shared-memory images";
            ASSERT_GE(stride, size_t(s.w) * 4);
            for (int row = 0; row < s.h; ++row)
                std::memcpy(store + size_t(row) * stride, &p[size_t(row) * size_t(s.w) * 4], size_t(s.w) * 4);
            ASSERT_TRUE(window->showFrameBuffer(s.w, s.h));
            expectShown(p, s.w, s.h);
        }
    }
    // A frame handed over whole goes the same way.
    const std::vector<unsigned char> p = pattern(9, 7, 3);
    ASSERT_TRUE(window->showPixels(p.data(), 9, 7));
    expectShown(p, 9, 7);
    // Showing a size other than the store's is refused, not misread.
    size_t stride = 0;
    ASSERT_NE(window->frameBuffer(9, 7, stride), nullptr);
    EXPECT_FALSE(window->showFrameBuffer(10, 7));
}

}  // namespace
}  // namespace tv::os

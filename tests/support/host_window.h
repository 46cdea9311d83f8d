#pragma once
// A host window for viewer tests: a plain X window on a connection of the
// test's own, as a host program would have. Null when there is no display.
#include <X11/Xlib.h>

namespace tv::test {

class HostWindow {
public:
    HostWindow(int width, int height) {
        display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        int screen = DefaultScreen(display_);
        window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, BlackPixel(display_, screen),
                                      BlackPixel(display_, screen));
        XMapWindow(display_, window_);
        XSync(display_, False);
    }
    ~HostWindow() {
        if (!display_) return;
        destroyWindow();
        XCloseDisplay(display_);
    }
    // What a host does when it closes its window while the engine lives on.
    void destroyWindow() {
        if (!window_) return;
        XDestroyWindow(display_, window_);
        XSync(display_, False);
        window_ = 0;
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    bool ok() const { return display_ != nullptr; }
    // As the host passes it: a real holding the window id.
    double handle() const { return static_cast<double>(window_); }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

}  // namespace tv::test

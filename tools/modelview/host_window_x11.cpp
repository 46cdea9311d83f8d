// The host window on X11. The engine's viewer window inside it selects no
// pointer or key events, so those reach this window.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "host_window.h"

namespace modelview {
namespace {

class X11Window : public HostWindow {
public:
    X11Window(Display* d, int w, int h, const std::string& title) : display_(d), width_(w), height_(h) {
        window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, unsigned(w), unsigned(h), 0, 0, 0);
        XStoreName(d, window_, title.c_str());
        XSelectInput(d, window_,
                     ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | StructureNotifyMask);
        deleteAtom_ = XInternAtom(d, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(d, window_, &deleteAtom_, 1);
        XMapWindow(d, window_);
        XSync(d, False);
    }
    ~X11Window() override {
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    unsigned long long handle() const override { return window_; }
    int width() const override { return width_; }
    int height() const override { return height_; }

    Input pump() override {
        Input in;
        while (XPending(display_)) {
            XEvent e;
            XNextEvent(display_, &e);
            switch (e.type) {
                case ButtonPress:
                    if (e.xbutton.button == Button1) {
                        dragging_ = true;
                        lastX_ = e.xbutton.x;
                        lastY_ = e.xbutton.y;
                    }
                    if (e.xbutton.button == Button4) ++in.wheel;
                    if (e.xbutton.button == Button5) --in.wheel;
                    break;
                case ButtonRelease:
                    if (e.xbutton.button == Button1) dragging_ = false;
                    break;
                case MotionNotify:
                    if (dragging_) {
                        in.dragX += e.xmotion.x - lastX_;
                        in.dragY += e.xmotion.y - lastY_;
                    }
                    lastX_ = e.xmotion.x;
                    lastY_ = e.xmotion.y;
                    break;
                case KeyPress: {
                    char text[8];
                    KeySym sym;
                    const int n = XLookupString(&e.xkey, text, sizeof text, &sym, nullptr);
                    in.keys.append(text, size_t(n > 0 ? n : 0));
                    break;
                }
                case ConfigureNotify:
                    if (e.xconfigure.width != width_ || e.xconfigure.height != height_) {
                        width_ = e.xconfigure.width;
                        height_ = e.xconfigure.height;
                        in.resized = true;
                    }
                    break;
                case ClientMessage:
                    if (Atom(e.xclient.data.l[0]) == deleteAtom_) in.closed = true;
                    break;
                default:
                    break;
            }
        }
        return in;
    }

private:
    Display* display_;
    Window window_ = 0;
    Atom deleteAtom_ = 0;
    int width_, height_;
    bool dragging_ = false;
    int lastX_ = 0, lastY_ = 0;
};

}  // namespace

std::unique_ptr<HostWindow> HostWindow::open(int width, int height, const std::string& title) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return nullptr;
    return std::make_unique<X11Window>(d, width, height, title);
}

}  // namespace modelview

// X11 child windows on the engine's X connection.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>
#include <unordered_map>

#include "platform/core/error.h"
#include "platform/os/gl_context.h"
#include "platform/os/native_window.h"

namespace tv::os {
namespace {

Display* display() { return static_cast<Display*>(nativeDisplay()); }

// The trap is process-wide (Xlib has one handler); nesting keeps the outer
// handler until the outermost trap ends.
int g_trapDepth = 0;
bool g_trapped = false;
int (*g_previousHandler)(Display*, XErrorEvent*) = nullptr;

int trapHandler(Display*, XErrorEvent*) {
    g_trapped = true;
    return 0;
}

std::unordered_map<Window, class X11ChildWindow*>& windows() {
    static std::unordered_map<Window, X11ChildWindow*> m;
    return m;
}

// X refuses a zero size.
unsigned clampSize(int v) { return static_cast<unsigned>(std::clamp(v, 1, 32767)); }

class X11ChildWindow final : public NativeChildWindow {
public:
    X11ChildWindow(Display* d, Window w, Colormap cmap) : dpy_(d), win_(w), cmap_(cmap) { windows()[win_] = this; }
    ~X11ChildWindow() override {
        windows().erase(win_);
        WindowErrorTrap trap;
        XDestroyWindow(dpy_, win_);
        if (cmap_) XFreeColormap(dpy_, cmap_);
        trap.failed();
    }
    void setBounds(int left, int top, int width, int height) override {
        WindowErrorTrap trap;
        XMoveResizeWindow(dpy_, win_, left, top, clampSize(width), clampSize(height));
        trap.failed();
    }
    void setVisible(bool visible) override {
        WindowErrorTrap trap;
        if (visible)
            XMapWindow(dpy_, win_);
        else
            XUnmapWindow(dpy_, win_);
        trap.failed();
    }
    unsigned long long nativeHandle() const override { return win_; }
    void paint() {
        if (onPaint) onPaint();
    }

private:
    Display* dpy_;
    Window win_;
    Colormap cmap_;
};

}  // namespace

WindowErrorTrap::WindowErrorTrap() {
    if (g_trapDepth++ == 0) {
        g_trapped = false;
        g_previousHandler = XSetErrorHandler(trapHandler);
    }
}

WindowErrorTrap::~WindowErrorTrap() {
    if (Display* d = display()) XSync(d, False);
    if (--g_trapDepth == 0) XSetErrorHandler(g_previousHandler);
}

bool WindowErrorTrap::failed() {
    if (Display* d = display()) XSync(d, False);
    return g_trapped;
}

std::unique_ptr<NativeChildWindow> NativeChildWindow::create(unsigned long long parent, int left, int top, int width,
                                                             int height, bool visible) {
    Display* d = display();
    if (!d) fail("The viewer's window cannot be created: no X display could be opened");
    const std::string name = std::to_string(parent);
    if (parent == 0 || parent > 0xFFFFFFFFull) fail("Window handle " + name + " names no window");
    WindowErrorTrap trap;
    XWindowAttributes parentAttrs{};
    if (!XGetWindowAttributes(d, static_cast<Window>(parent), &parentAttrs) || trap.failed())
        fail("Window handle " + name + " names no window");

    Visual* visual = CopyFromParent;
    int depth = CopyFromParent;
    Colormap cmap = 0;
    if (unsigned long vid = nativeVisualId()) {
        XVisualInfo tmpl{};
        tmpl.visualid = vid;
        int n = 0;
        if (XVisualInfo* vi = XGetVisualInfo(d, VisualIDMask, &tmpl, &n)) {
            visual = vi->visual;
            depth = vi->depth;
            XFree(vi);
            cmap = XCreateColormap(d, parentAttrs.root, visual, AllocNone);
        }
    }
    XSetWindowAttributes attrs{};
    attrs.event_mask = ExposureMask | StructureNotifyMask;
    attrs.border_pixel = 0;
    attrs.colormap = cmap;
    unsigned long mask = CWEventMask | CWBorderPixel | (cmap ? CWColormap : 0);
    Window w = XCreateWindow(d, static_cast<Window>(parent), left, top, clampSize(width), clampSize(height), 0, depth,
                             InputOutput, visual, mask, &attrs);
    if (!w || trap.failed()) {
        if (cmap) XFreeColormap(d, cmap);
        fail("The viewer's window could not be created inside window " + name);
    }
    if (visible) XMapWindow(d, w);
    XSync(d, False);
    return std::make_unique<X11ChildWindow>(d, w, cmap);
}

void processWindowEvents() {
    Display* d = display();
    if (!d) return;
    WindowErrorTrap trap;
    while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != Expose || e.xexpose.count != 0) continue;
        auto it = windows().find(e.xexpose.window);
        if (it != windows().end()) it->second->paint();
    }
}

}  // namespace tv::os

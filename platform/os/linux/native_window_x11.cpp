// X11 child windows on the engine's X connection.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/core/error.h"
#include "platform/os/gl_context.h"
#include "platform/os/native_window.h"

namespace tv::os {
namespace {

Display* display() { return static_cast<Display*>(nativeDisplay()); }

// Errors on the engine's own connection can arrive long after the request
// that caused them (a frame's drawing into a window the host has destroyed
// meanwhile is reported whenever Xlib next reads the connection), so one
// handler stays installed for good instead of a sync at the end of every
// trap. It swallows the engine's errors and hands those of any other
// connection to the handler it replaced, so the host's own error handling is
// unchanged. A trap reinstalls it when the host has set a handler of its own
// since.
using ErrorHandler = int (*)(Display*, XErrorEvent*);
ErrorHandler g_chained = nullptr;
unsigned long g_errorCount = 0;

int engineErrorHandler(Display* d, XErrorEvent* e) {
    if (d == static_cast<Display*>(nativeDisplay())) {
        ++g_errorCount;
        return 0;
    }
    return g_chained ? g_chained(d, e) : 0;
}

void installErrorHandler() {
    ErrorHandler previous = XSetErrorHandler(engineErrorHandler);
    if (previous != engineErrorHandler) g_chained = previous;
}

std::unordered_map<Window, class X11ChildWindow*>& windows() {
    static std::unordered_map<Window, X11ChildWindow*> m;
    return m;
}

// X refuses a zero size.
unsigned clampSize(int v) { return static_cast<unsigned>(std::clamp(v, 1, 32767)); }

// The first event number of the shared-memory extension (-1: the server has
// none, 0: not asked yet).
int g_shmEventBase = 0;

bool serverHasShm(Display* d) {
    if (g_shmEventBase == 0) g_shmEventBase = XShmQueryExtension(d) ? XShmGetEventBase(d) : -1;
    return g_shmEventBase > 0;
}

class X11ChildWindow final : public NativeChildWindow {
public:
    X11ChildWindow(Display* d, Window w, Colormap cmap, Visual* visual, int depth)
        : dpy_(d), win_(w), cmap_(cmap), visual_(visual), depth_(depth) {
        windows()[win_] = this;
    }
    ~X11ChildWindow() override {
        windows().erase(win_);
        WindowErrorTrap trap;
        releaseImage();
        if (gc_) XFreeGC(dpy_, gc_);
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

    // The frame goes into a segment the server maps and is copied from there
    // by the server: no image through the socket and no round trip, except
    // when the previous frame is still being copied out.
    bool showPixels(const unsigned char* pixels, int width, int height) override {
        if (shmRefused_ || width <= 0 || height <= 0) return false;
        WindowErrorTrap trap;
        if (!ensureImage(width, height, trap)) {
            shmRefused_ = true;
            return false;
        }
        waitForServer();
        // Turned the right way up and from red-first to the server's
        // blue-first order on the way in.
        const size_t row = size_t(width) * 4;
        for (int y = 0; y < height; ++y) {
            const unsigned char* src = pixels + size_t(height - 1 - y) * row;
            auto* dst = reinterpret_cast<unsigned char*>(image_->data) + size_t(y) * size_t(image_->bytes_per_line);
            // Two pixels a step: red and blue trade places in each.
            size_t x = 0;
            for (; x + 8 <= row; x += 8) {
                uint64_t v;
                std::memcpy(&v, src + x, 8);
                v = (v & 0xFF00FF00FF00FF00ull) | ((v & 0x000000FF000000FFull) << 16) |
                    ((v >> 16) & 0x000000FF000000FFull);
                std::memcpy(dst + x, &v, 8);
            }
            if (x < row) {
                uint32_t v;
                std::memcpy(&v, src + x, 4);
                v = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
                std::memcpy(dst + x, &v, 4);
            }
        }
        XShmPutImage(dpy_, win_, gc_, image_, 0, 0, 0, 0, static_cast<unsigned>(width),
                     static_cast<unsigned>(height), True);
        XFlush(dpy_);
        pending_ = true;
        return true;
    }
    void shmCompleted() { pending_ = false; }

private:
    static Bool isCompletionFor(Display*, XEvent* e, XPointer self) {
        return e->type == g_shmEventBase + ShmCompletion &&
               reinterpret_cast<XShmCompletionEvent*>(e)->drawable == reinterpret_cast<X11ChildWindow*>(self)->win_;
    }

    // The segment may be written again only once the server has copied the
    // last frame out of it.
    void waitForServer() {
        if (!pending_) return;
        XEvent e;
        if (!XCheckIfEvent(dpy_, &e, isCompletionFor, reinterpret_cast<XPointer>(this))) {
            // Not yet, or never (the window is gone): after a sync the server
            // is done with the segment either way.
            XSync(dpy_, False);
            XCheckIfEvent(dpy_, &e, isCompletionFor, reinterpret_cast<XPointer>(this));
        }
        pending_ = false;
    }

    bool ensureImage(int width, int height, WindowErrorTrap& trap) {
        if (image_ && image_->width == width && image_->height == height) return true;
        releaseImage();
        if (!visual_ || !serverHasShm(dpy_)) return false;
        image_ = XShmCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &shm_,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!image_) return false;
        // Only the common layout: 32 bits a pixel, blue first in memory.
        if (image_->bits_per_pixel != 32 || image_->byte_order != LSBFirst || image_->red_mask != 0xFF0000 ||
            image_->green_mask != 0xFF00 || image_->blue_mask != 0xFF) {
            releaseImage();
            return false;
        }
        shm_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
        if (shm_.shmid < 0) {
            releaseImage();
            return false;
        }
        void* addr = shmat(shm_.shmid, nullptr, 0);
        if (addr == reinterpret_cast<void*>(-1)) {
            shmctl(shm_.shmid, IPC_RMID, nullptr);
            shm_.shmid = -1;
            releaseImage();
            return false;
        }
        shm_.shmaddr = image_->data = static_cast<char*>(addr);
        shm_.readOnly = False;
        // A server on another machine cannot attach.
        const bool attached = XShmAttach(dpy_, &shm_) && !trap.failed();
        // Marked for removal now: it goes once both sides have let go of it,
        // however the process ends.
        shmctl(shm_.shmid, IPC_RMID, nullptr);
        attached_ = attached;
        if (!attached) {
            releaseImage();
            return false;
        }
        if (!gc_) gc_ = XCreateGC(dpy_, win_, 0, nullptr);
        return gc_ != nullptr;
    }

    void releaseImage() {
        if (!image_) return;
        waitForServer();
        if (attached_) XShmDetach(dpy_, &shm_);
        if (shm_.shmaddr) shmdt(shm_.shmaddr);
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
        shm_ = XShmSegmentInfo{};
        attached_ = false;
    }

    Display* dpy_;
    Window win_;
    Colormap cmap_;
    Visual* visual_;
    int depth_;
    GC gc_ = nullptr;
    XImage* image_ = nullptr;
    XShmSegmentInfo shm_{};
    bool attached_ = false;
    bool pending_ = false;
    bool shmRefused_ = false;
};

}  // namespace

WindowErrorTrap::WindowErrorTrap() : errorsBefore_(g_errorCount) { installErrorHandler(); }

// Nothing to wait for: whatever the trapped calls still have to report lands
// in the installed handler whenever it arrives.
WindowErrorTrap::~WindowErrorTrap() = default;

bool WindowErrorTrap::failed() {
    if (Display* d = display()) XSync(d, False);
    return g_errorCount != errorsBefore_;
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
    bool ownVisual = false;
    Colormap cmap = 0;
    if (unsigned long vid = nativeVisualId()) {
        XVisualInfo tmpl{};
        tmpl.visualid = vid;
        int n = 0;
        if (XVisualInfo* vi = XGetVisualInfo(d, VisualIDMask, &tmpl, &n)) {
            visual = vi->visual;
            depth = vi->depth;
            ownVisual = true;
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
    if (!ownVisual) {
        visual = parentAttrs.visual;
        depth = parentAttrs.depth;
    }
    return std::make_unique<X11ChildWindow>(d, w, cmap, visual, depth);
}

void processWindowEvents() {
    Display* d = display();
    if (!d) return;
    WindowErrorTrap trap;
    while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (g_shmEventBase > 0 && e.type == g_shmEventBase + ShmCompletion) {
            auto it = windows().find(reinterpret_cast<XShmCompletionEvent&>(e).drawable);
            if (it != windows().end()) it->second->shmCompleted();
            continue;
        }
        if (e.type != Expose || e.xexpose.count != 0) continue;
        auto it = windows().find(e.xexpose.window);
        if (it != windows().end()) it->second->paint();
    }
}

}  // namespace tv::os

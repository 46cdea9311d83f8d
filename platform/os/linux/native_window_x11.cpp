// X11 child windows on the engine's X connection.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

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

// Red and blue trade places in each 4-byte pixel.
inline uint32_t swizzle(uint32_t v) { return (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu); }

void swapRowsPortable(unsigned char* a, unsigned char* b, size_t bytes, size_t from) {
    for (size_t x = from; x + 4 <= bytes; x += 4) {
        uint32_t va, vb;
        std::memcpy(&va, a + x, 4);
        std::memcpy(&vb, b + x, 4);
        va = swizzle(va);
        vb = swizzle(vb);
        std::memcpy(a + x, &vb, 4);
        std::memcpy(b + x, &va, 4);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels a step with one byte shuffle; every processor of the last
// fifteen years has it, and the caller checks.
__attribute__((target("ssse3"))) void swapRowsShuffled(unsigned char* a, unsigned char* b, size_t bytes) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    size_t x = 0;
    for (; x + 16 <= bytes; x += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a + x), _mm_shuffle_epi8(vb, order));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + x), _mm_shuffle_epi8(va, order));
    }
    swapRowsPortable(a, b, bytes, x);
}
#endif

// Exchanges rows a and b of `bytes` bytes, each pixel swizzled; a == b turns
// one row in place.
void swapRowsSwizzled(unsigned char* a, unsigned char* b, size_t bytes) {
#if defined(__x86_64__) || defined(__i386__)
    static const bool shuffle = __builtin_cpu_supports("ssse3");
    if (shuffle) {
        swapRowsShuffled(a, b, bytes);
        return;
    }
#endif
    swapRowsPortable(a, b, bytes, 0);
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
        releaseImages();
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
    // by the server: no image through the socket. Two segments take turns,
    // so the one written next was handed over a frame earlier and is almost
    // always free again: no round trip to wait for the server's copy.
    bool showPixels(const unsigned char* pixels, int width, int height) override {
        size_t stride = 0;
        unsigned char* store = frameBuffer(width, height, stride);
        if (!store) return false;
        for (int y = 0; y < height; ++y)
            std::memcpy(store + size_t(y) * stride, pixels + size_t(y) * size_t(width) * 4, size_t(width) * 4);
        return showFrameBuffer(width, height);
    }
    unsigned char* frameBuffer(int width, int height, size_t& stride) override {
        stride = 0;
        if (shmRefused_ || width <= 0 || height <= 0) return nullptr;
        WindowErrorTrap trap;
        Segment& s = segments_[next_];
        if (!ensureImage(s, width, height, trap)) {
            shmRefused_ = true;
            return nullptr;
        }
        waitForServer(s);
        stride = size_t(s.image->bytes_per_line);
        return reinterpret_cast<unsigned char*>(s.image->data);
    }
    bool showFrameBuffer(int width, int height) override {
        Segment& s = segments_[next_];
        if (!s.image || s.image->width != width || s.image->height != height) return false;
        // Turned the right way up and from red-first to the server's
        // blue-first order, in place: rows trade places pairwise.
        auto* base = reinterpret_cast<unsigned char*>(s.image->data);
        const size_t stride = size_t(s.image->bytes_per_line), row = size_t(width) * 4;
        for (int top = 0, bottom = height - 1; top <= bottom; ++top, --bottom)
            swapRowsSwizzled(base + size_t(top) * stride, base + size_t(bottom) * stride, row);
        WindowErrorTrap trap;
        XShmPutImage(dpy_, win_, gc_, s.image, 0, 0, 0, 0, static_cast<unsigned>(width),
                     static_cast<unsigned>(height), True);
        XFlush(dpy_);
        s.pending = true;
        next_ ^= 1;
        return true;
    }
    void shmCompleted(ShmSeg segment) {
        for (Segment& s : segments_)
            if (s.image && s.shm.shmseg == segment) s.pending = false;
    }

private:
    struct Segment {
        XImage* image = nullptr;
        XShmSegmentInfo shm{};
        bool attached = false;
        bool pending = false;  // handed to the server, which may still be copying it
    };
    struct Waiting {
        Window window;
        ShmSeg segment;
    };

    static Bool isCompletionFor(Display*, XEvent* e, XPointer arg) {
        if (e->type != g_shmEventBase + ShmCompletion) return False;
        const auto* done = reinterpret_cast<XShmCompletionEvent*>(e);
        const auto* w = reinterpret_cast<const Waiting*>(arg);
        return done->drawable == w->window && done->shmseg == w->segment;
    }

    // A segment may be written again only once the server has copied the
    // last frame out of it.
    void waitForServer(Segment& s) {
        if (!s.pending) return;
        XEvent e;
        Waiting w{win_, s.shm.shmseg};
        if (!XCheckIfEvent(dpy_, &e, isCompletionFor, reinterpret_cast<XPointer>(&w))) {
            // Not yet, or never (the window is gone): after a sync the server
            // is done with the segment either way.
            XSync(dpy_, False);
            XCheckIfEvent(dpy_, &e, isCompletionFor, reinterpret_cast<XPointer>(&w));
        }
        s.pending = false;
    }

    bool ensureImage(Segment& s, int width, int height, WindowErrorTrap& trap) {
        if (s.image && s.image->width == width && s.image->height == height) return true;
        releaseImage(s);
        if (!visual_ || !serverHasShm(dpy_)) return false;
        s.image = XShmCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &s.shm,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!s.image) return false;
        // Only the common layout: 32 bits a pixel, blue first in memory.
        if (s.image->bits_per_pixel != 32 || s.image->byte_order != LSBFirst || s.image->red_mask != 0xFF0000 ||
            s.image->green_mask != 0xFF00 || s.image->blue_mask != 0xFF) {
            releaseImage(s);
            return false;
        }
        s.shm.shmid = shmget(IPC_PRIVATE, size_t(s.image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
        if (s.shm.shmid < 0) {
            releaseImage(s);
            return false;
        }
        void* addr = shmat(s.shm.shmid, nullptr, 0);
        if (addr == reinterpret_cast<void*>(-1)) {
            shmctl(s.shm.shmid, IPC_RMID, nullptr);
            s.shm.shmid = -1;
            releaseImage(s);
            return false;
        }
        s.shm.shmaddr = s.image->data = static_cast<char*>(addr);
        s.shm.readOnly = False;
        // A server on another machine cannot attach.
        const bool attached = XShmAttach(dpy_, &s.shm) && !trap.failed();
        // Marked for removal now: it goes once both sides have let go of it,
        // however the process ends.
        shmctl(s.shm.shmid, IPC_RMID, nullptr);
        s.attached = attached;
        if (!attached) {
            releaseImage(s);
            return false;
        }
        if (!gc_) gc_ = XCreateGC(dpy_, win_, 0, nullptr);
        return gc_ != nullptr;
    }

    void releaseImage(Segment& s) {
        if (!s.image) return;
        waitForServer(s);
        if (s.attached) XShmDetach(dpy_, &s.shm);
        if (s.shm.shmaddr) shmdt(s.shm.shmaddr);
        s.image->data = nullptr;
        XDestroyImage(s.image);
        s.image = nullptr;
        s.shm = XShmSegmentInfo{};
        s.attached = false;
    }
    void releaseImages() {
        for (Segment& s : segments_) releaseImage(s);
    }

    Display* dpy_;
    Window win_;
    Colormap cmap_;
    Visual* visual_;
    int depth_;
    GC gc_ = nullptr;
    Segment segments_[2];
    int next_ = 0;  // the segment the next frame goes into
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
            if (it != windows().end()) it->second->shmCompleted(reinterpret_cast<XShmCompletionEvent&>(e).shmseg);
            continue;
        }
        if (e.type != Expose || e.xexpose.count != 0) continue;
        auto it = windows().find(e.xexpose.window);
        if (it != windows().end()) it->second->paint();
    }
}

}  // namespace tv::os

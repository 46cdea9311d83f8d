// EGL contexts. One EGL display for the whole process: contexts share objects
// only within a display, and window contexts need the X one.
#include "platform/os/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/gl_loader.h"

namespace tv::os {
namespace {

// State that init() fills once and the rest of the code reads. A null root means that OpenGL is
// not available, even when x is open.
struct EglProcess {
    bool tried = false;
    EGLDisplay dpy = EGL_NO_DISPLAY;
    EGLConfig cfg = nullptr;
    EGLContext root = EGL_NO_CONTEXT;
    EGLSurface rootSurface = EGL_NO_SURFACE;
    bool pbuffers = false;
    bool windows = false;
    Display* x = nullptr;
    unsigned long visual = 0;
    std::string reason;
    // Every engine context alive, the root among them, with its surface.
    std::vector<std::pair<EGLContext, EGLSurface>> live;
};

EglProcess& egl() {
    static EglProcess p;
    return p;
}

bool hasClientExtension(const char* name) {
    const char* all = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!all) return false;
    // Spaces around both the list and the name make it match whole words only, not the beginning
    // of a longer extension name.
    std::string s = std::string(" ") + all + " ";
    return s.find(std::string(" ") + name + " ") != std::string::npos;
}

EGLDisplay platformDisplay(EGLenum platform, void* native) {
    // Looked up at run time because it is an extension entry point; without it the result is
    // EGL_NO_DISPLAY, which initDisplay turns down.
    auto get = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get) return EGL_NO_DISPLAY;
    return get(platform, native, nullptr);
}

bool initDisplay(EglProcess& p, EGLDisplay d) {
    if (d == EGL_NO_DISPLAY) return false;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(d, &major, &minor)) return false;
    // Set only after eglInitialize succeeds, so init() can test dpy to see whether an earlier
    // choice worked.
    p.dpy = d;
    return true;
}

// Sizes are minimums. windows and pbuffers record what was asked for, not all the config might
// offer; a surfaceType of 0 asks for no surface support and leaves both false.
bool chooseConfig(EglProcess& p, EGLint surfaceType) {
    const EGLint attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                            EGL_SURFACE_TYPE, surfaceType,
                            EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                            EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8,
                            EGL_NONE};
    EGLint n = 0;
    EGLConfig c = nullptr;
    // The call can succeed with no matching config, so the count is checked as well.
    if (!eglChooseConfig(p.dpy, attrs, &c, 1, &n) || n < 1) return false;
    p.cfg = c;
    p.windows = (surfaceType & EGL_WINDOW_BIT) != 0;
    p.pbuffers = (surfaceType & EGL_PBUFFER_BIT) != 0;
    return true;
}

// A 1x1 surface to make an off-screen context current with, as drawing goes to framebuffer
// objects. Without pbuffer support the context is made current with no surface, which the driver
// must allow.
EGLSurface tinyPbuffer(EglProcess& p) {
    if (!p.pbuffers) return EGL_NO_SURFACE;
    const EGLint attrs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    return eglCreatePbufferSurface(p.dpy, p.cfg, attrs);
}

// Picks the display, a config and makes the share root. Runs once.
bool init() {
    EglProcess& p = egl();
    if (p.tried) return p.root != EGL_NO_CONTEXT;
    // Set before any work, so a failed attempt is not repeated: later calls just report whether
    // the root exists.
    p.tried = true;

    const char* displayName = std::getenv("DISPLAY");
    if (displayName && *displayName) {
        p.x = XOpenDisplay(nullptr);
        if (p.x) {
            EGLDisplay d = hasClientExtension("EGL_EXT_platform_x11") || hasClientExtension("EGL_KHR_platform_x11")
                               ? platformDisplay(EGL_PLATFORM_X11_KHR, p.x)
                               : eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(p.x));
            // The X connection stays open without EGL: viewer windows still
            // need it, they just draw nothing.
            initDisplay(p, d);
        }
    }
    // Both fallbacks require that no X connection was opened. If X opened but EGL failed on it,
    // init() fails instead of moving to a display that could not serve the X windows.
    if (p.dpy == EGL_NO_DISPLAY && !p.x && hasClientExtension("EGL_MESA_platform_surfaceless"))
        initDisplay(p, platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY));
    if (p.dpy == EGL_NO_DISPLAY && !p.x) initDisplay(p, eglGetDisplay(EGL_DEFAULT_DISPLAY));
    if (p.dpy == EGL_NO_DISPLAY) {
        p.reason = "OpenGL is not available: no EGL display could be opened";
        return false;
    }
    // EGL creates OpenGL ES contexts unless told otherwise, so this has to come before
    // eglCreateContext.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        p.reason = "OpenGL is not available: the EGL display offers no desktop OpenGL";
        return false;
    }
    bool ok = false;
    // From most to least useful: windows and pbuffers, windows alone, pbuffers alone, then no
    // surface at all. Falling through to the last two leaves windows false, and createForWindow
    // then refuses.
    if (p.x) ok = chooseConfig(p, EGL_WINDOW_BIT | EGL_PBUFFER_BIT) || chooseConfig(p, EGL_WINDOW_BIT);
    if (!ok) ok = chooseConfig(p, EGL_PBUFFER_BIT) || chooseConfig(p, 0);
    if (!ok) {
        p.reason = "OpenGL is not available: no EGL configuration with colour and depth";
        return false;
    }
    if (p.windows) {
        EGLint vid = 0;
        // A window can take an EGL surface of this config only if it was created with the matching
        // X visual, which nativeVisualId() hands out.
        eglGetConfigAttrib(p.dpy, p.cfg, EGL_NATIVE_VISUAL_ID, &vid);
        p.visual = static_cast<unsigned long>(vid);
    }
    p.root = eglCreateContext(p.dpy, p.cfg, EGL_NO_CONTEXT, nullptr);
    if (p.root == EGL_NO_CONTEXT) {
        p.reason = "OpenGL is not available: the EGL context could not be created";
        return false;
    }
    p.rootSurface = tinyPbuffer(p);
    // The root is listed too, so that findLive accepts it as an engine context and
    // withEngineContext can run work in it.
    p.live.emplace_back(p.root, p.rootSurface);
    return true;
}

// The pointer leads into the live vector, so creating or destroying a context may invalidate it.
const std::pair<EGLContext, EGLSurface>* findLive(EGLContext c) {
    if (c == EGL_NO_CONTEXT) return nullptr;
    for (const auto& e : egl().live)
        if (e.first == c) return &e;
    return nullptr;
}

// Owns its context and surface, and stays in the live list from construction to destruction, which
// is how ids are recognised.
class EglContext final : public GLContext {
public:
    EglContext(EGLContext c, EGLSurface s, bool window) : ctx_(c), surface_(s), window_(window) {
        egl().live.emplace_back(c, s);
    }
    ~EglContext() override {
        EglProcess& p = egl();
        std::erase_if(p.live, [this](const auto& e) { return e.first == ctx_; });
        // EGL puts off destroying a context or surface while it is current, so it is released
        // first.
        if (eglGetCurrentContext() == ctx_) eglMakeCurrent(p.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface_ != EGL_NO_SURFACE) eglDestroySurface(p.dpy, surface_);
        eglDestroyContext(p.dpy, ctx_);
    }
    bool makeCurrent() override {
        EglProcess& p = egl();
        // Skips a needless switch; the surface is compared too, as the same context may be current
        // with another one.
        if (eglGetCurrentContext() == ctx_ && eglGetCurrentSurface(EGL_DRAW) == surface_) return true;
        if (!eglMakeCurrent(p.dpy, surface_, surface_, ctx_)) return false;
        if (!gl::loaded()) gl::load();
        return true;
    }
    void swap() override {
        if (window_) eglSwapBuffers(egl().dpy, surface_);
    }
    bool setSwapInterval(int interval) override {
        // eglSwapInterval acts on the surface of the current context, so this one is made current
        // and stays so afterwards.
        if (!window_ || !makeCurrent()) return false;
        return eglSwapInterval(egl().dpy, interval) == EGL_TRUE;
    }
    bool isWindowContext() const override { return window_; }

private:
    EGLContext ctx_;
    EGLSurface surface_;
    bool window_;
};

}  // namespace

std::unique_ptr<GLContext> GLContext::createOffscreen() {
    if (!init()) return nullptr;
    EglProcess& p = egl();
    // Sharing with the root, and using its config, is what makes objects visible across engine
    // contexts.
    EGLContext c = eglCreateContext(p.dpy, p.cfg, p.root, nullptr);
    if (c == EGL_NO_CONTEXT) {
        p.reason = "The OpenGL context could not be created";
        return nullptr;
    }
    return std::make_unique<EglContext>(c, tinyPbuffer(p), false);
}

std::unique_ptr<GLContext> GLContext::createForWindow(unsigned long long nativeWindow) {
    if (!init()) return nullptr;
    EglProcess& p = egl();
    if (!p.windows || nativeWindow == 0) {
        p.reason = "OpenGL is not available for windows: no X display";
        return nullptr;
    }
    EGLSurface s = eglCreateWindowSurface(p.dpy, p.cfg, static_cast<EGLNativeWindowType>(nativeWindow), nullptr);
    if (s == EGL_NO_SURFACE) {
        p.reason = "The OpenGL surface of the window could not be created";
        return nullptr;
    }
    EGLContext c = eglCreateContext(p.dpy, p.cfg, p.root, nullptr);
    if (c == EGL_NO_CONTEXT) {
        // No EglContext owns the surface yet, so it is freed here.
        eglDestroySurface(p.dpy, s);
        p.reason = "The OpenGL context could not be created";
        return nullptr;
    }
    return std::make_unique<EglContext>(c, s, true);
}

std::string glUnavailableReason() { return egl().reason; }

bool glAvailable() { return init(); }

void* nativeDisplay() {
    // Opens the X connection on first use. The result can be non-null although init() failed,
    // because the connection is kept without EGL.
    init();
    return egl().x;
}

unsigned long nativeVisualId() {
    init();
    return egl().visual;
}

void releaseCurrent() {
    EglProcess& p = egl();
    if (p.dpy != EGL_NO_DISPLAY) eglMakeCurrent(p.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void* currentEngineContext() {
    EGLContext c = eglGetCurrentContext();
    // The current context may be the host's; only those in the live list count as the engine's.
    return findLive(c) ? c : nullptr;
}

bool withEngineContext(void* id, void (*run)(void*), void* arg) {
    // A destroyed context has left the list, so a stale id is turned down before EGL sees it.
    const auto* entry = findLive(static_cast<EGLContext>(id));
    if (!entry) return false;
    EglProcess& p = egl();
    const EGLContext prevContext = eglGetCurrentContext();
    if (prevContext == entry->first) {
        run(arg);
        return true;
    }
    // The previous context may be the host's, on another display, so its display and both surfaces
    // are saved for the way back. entry is not used after run, which may change the live list.
    const EGLDisplay prevDisplay = eglGetCurrentDisplay();
    const EGLSurface prevDraw = eglGetCurrentSurface(EGL_DRAW), prevRead = eglGetCurrentSurface(EGL_READ);
    if (!eglMakeCurrent(p.dpy, entry->second, entry->second, entry->first)) return false;
    if (!gl::loaded()) gl::load();
    run(arg);
    // With nothing current before, there is no previous display to name, so the release goes
    // through the engine's own.
    if (prevContext == EGL_NO_CONTEXT)
        eglMakeCurrent(p.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    else
        eglMakeCurrent(prevDisplay, prevDraw, prevRead, prevContext);
    return true;
}

void* shareRootContext() { return init() ? egl().root : nullptr; }

}  // namespace tv::os

namespace tv::gl {

bool ensureContext() {
    // Any engine context will do, since they share objects; a host context fails this test and is
    // replaced by the root below.
    if (os::findLive(eglGetCurrentContext())) {
        if (!loaded()) load();
        return true;
    }
    if (!os::init()) return false;
    os::EglProcess& p = os::egl();
    if (!eglMakeCurrent(p.dpy, p.rootSurface, p.rootSurface, p.root)) {
        p.reason = "The shared OpenGL context could not be made current";
        return false;
    }
    if (!loaded()) load();
    return true;
}

}  // namespace tv::gl

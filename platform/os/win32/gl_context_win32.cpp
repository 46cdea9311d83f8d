// WGL contexts. Off-screen contexts draw through a hidden window of their own
// (WGL has no context without a device context); all share with one root.
#include "platform/os/gl_context.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/gl.h"

namespace tv::os {
namespace {

const wchar_t* kHiddenClass = L"TorvaneHiddenGL";

struct WglProcess {
    bool tried = false;
    HWND rootWindow = nullptr;
    HDC rootDc = nullptr;
    HGLRC root = nullptr;
    std::string reason;
    // Every engine context alive, the root among them, with its device context.
    std::vector<std::pair<HGLRC, HDC>> live;
};

WglProcess& wgl() {
    static WglProcess p;
    return p;
}

bool registerHiddenClass() {
    static bool done = false;
    if (done) return true;
    WNDCLASSW wc{};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kHiddenClass;
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    done = true;
    return true;
}

HWND createHiddenWindow() {
    if (!registerHiddenClass()) return nullptr;
    return CreateWindowExW(0, kHiddenClass, L"", WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 1, 1, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Gives the device context the engine's pixel format unless it has one.
bool setPixelFormat(HDC dc) {
    if (GetPixelFormat(dc) != 0) return true;
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    int format = ChoosePixelFormat(dc, &pfd);
    return format != 0 && SetPixelFormat(dc, format, &pfd);
}

bool init() {
    WglProcess& p = wgl();
    if (p.tried) return p.root != nullptr;
    p.tried = true;
    p.rootWindow = createHiddenWindow();
    if (!p.rootWindow) {
        p.reason = "OpenGL is not available: the hidden window could not be created";
        return false;
    }
    p.rootDc = GetDC(p.rootWindow);
    if (!p.rootDc || !setPixelFormat(p.rootDc)) {
        p.reason = "OpenGL is not available: no pixel format with colour and depth";
        return false;
    }
    p.root = wglCreateContext(p.rootDc);
    if (!p.root) {
        p.reason = "OpenGL is not available: the OpenGL context could not be created";
        return false;
    }
    p.live.emplace_back(p.root, p.rootDc);
    return true;
}

const std::pair<HGLRC, HDC>* findLive(HGLRC c) {
    if (!c) return nullptr;
    for (const auto& e : wgl().live)
        if (e.first == c) return &e;
    return nullptr;
}

class WglContext final : public GLContext {
public:
    WglContext(HWND ownWindow, HWND window, HDC dc, HGLRC rc, bool isWindow)
        : ownWindow_(ownWindow), window_(window), dc_(dc), rc_(rc), isWindow_(isWindow) {
        wgl().live.emplace_back(rc, dc);
    }
    ~WglContext() override {
        std::erase_if(wgl().live, [this](const auto& e) { return e.first == rc_; });
        if (wglGetCurrentContext() == rc_) wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(rc_);
        ReleaseDC(window_, dc_);
        if (ownWindow_) DestroyWindow(ownWindow_);
    }
    bool makeCurrent() override {
        if (wglGetCurrentContext() == rc_ && wglGetCurrentDC() == dc_) return true;
        if (!wglMakeCurrent(dc_, rc_)) return false;
        if (!gl::loaded()) gl::load();
        return true;
    }
    void swap() override {
        if (isWindow_) SwapBuffers(dc_);
    }
    bool setSwapInterval(int interval) override {
        if (!isWindow_ || !makeCurrent()) return false;
        using SwapIntervalProc = BOOL(WINAPI*)(int);
        auto f = reinterpret_cast<SwapIntervalProc>(
            reinterpret_cast<void*>(wglGetProcAddress("wglSwapIntervalEXT")));
        return f && f(interval);
    }
    bool isWindowContext() const override { return isWindow_; }

private:
    HWND ownWindow_;
    HWND window_;
    HDC dc_;
    HGLRC rc_;
    bool isWindow_;
};

std::unique_ptr<GLContext> makeContext(HWND window, HWND ownWindow, bool isWindow) {
    WglProcess& p = wgl();
    HDC dc = GetDC(window);
    if (!dc || !setPixelFormat(dc)) {
        if (dc) ReleaseDC(window, dc);
        if (ownWindow) DestroyWindow(ownWindow);
        p.reason = "The window offers no OpenGL pixel format";
        return nullptr;
    }
    HGLRC rc = wglCreateContext(dc);
    if (!rc) {
        ReleaseDC(window, dc);
        if (ownWindow) DestroyWindow(ownWindow);
        p.reason = "The OpenGL context could not be created";
        return nullptr;
    }
    // Sharing has to be set up before the new context owns any object.
    wglShareLists(p.root, rc);
    return std::make_unique<WglContext>(ownWindow, window, dc, rc, isWindow);
}

}  // namespace

std::unique_ptr<GLContext> GLContext::createOffscreen() {
    if (!init()) return nullptr;
    HWND w = createHiddenWindow();
    if (!w) {
        wgl().reason = "The hidden window for OpenGL could not be created";
        return nullptr;
    }
    return makeContext(w, w, false);
}

std::unique_ptr<GLContext> GLContext::createForWindow(unsigned long long nativeWindow) {
    if (!init()) return nullptr;
    HWND w = reinterpret_cast<HWND>(static_cast<uintptr_t>(nativeWindow));
    if (!w || !IsWindow(w)) {
        wgl().reason = "The window for OpenGL does not exist";
        return nullptr;
    }
    return makeContext(w, nullptr, true);
}

std::string glUnavailableReason() { return wgl().reason; }

bool glAvailable() { return init(); }

void* nativeDisplay() { return nullptr; }

unsigned long nativeVisualId() { return 0; }

void releaseCurrent() { wglMakeCurrent(nullptr, nullptr); }

void* currentEngineContext() {
    HGLRC c = wglGetCurrentContext();
    return findLive(c) ? c : nullptr;
}

bool withEngineContext(void* id, void (*run)(void*), void* arg) {
    const auto* entry = findLive(static_cast<HGLRC>(id));
    if (!entry) return false;
    const HGLRC prevContext = wglGetCurrentContext();
    if (prevContext == entry->first) {
        run(arg);
        return true;
    }
    const HDC prevDc = wglGetCurrentDC();
    if (!wglMakeCurrent(entry->second, entry->first)) return false;
    if (!gl::loaded()) gl::load();
    run(arg);
    wglMakeCurrent(prevContext ? prevDc : nullptr, prevContext);
    return true;
}

void* shareRootContext() { return init() ? wgl().root : nullptr; }

}  // namespace tv::os

namespace tv::gl {

bool ensureContext() {
    if (os::findLive(wglGetCurrentContext())) {
        if (!loaded()) load();
        return true;
    }
    if (!os::init()) return false;
    os::WglProcess& p = os::wgl();
    if (!wglMakeCurrent(p.rootDc, p.root)) {
        p.reason = "The shared OpenGL context could not be made current";
        return false;
    }
    if (!loaded()) load();
    return true;
}

}  // namespace tv::gl

#pragma once
// OpenGL contexts the engine owns.
//
// Every context in the process shares textures, buffer objects, display lists
// and shader programs with one hidden share-root context, so an object loaded
// while one viewer is current draws in every other viewer and off screen.
//
//   gl::ensureContext()        makes some engine context current (the share
//                              root when nothing else is): call it before
//                              creating GL objects outside a render pass, e.g.
//                              when a texture is uploaded at load time.
//   GLContext::createOffscreen()  a context with no window to draw into: render
//                              into a framebuffer object of your own (tests,
//                              memory viewers).
//   GLContext::createForWindow(w) a context drawing into a native window (the
//                              viewer's child window); present with swap().
//
// Linux: EGL, on the X display when one can be opened (window contexts need
// it, and contexts share only within one EGL display), otherwise surfaceless
// Mesa, otherwise the default EGL display. Windows: WGL, with a hidden window
// for the off-screen contexts.
//
// When OpenGL cannot be had at all the create functions return null and
// unavailableReason() says why; callers carry on without drawing.
#include <memory>
#include <string>

namespace tv::os {

class GLContext {
public:
    virtual ~GLContext() = default;
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    // Null when no context can be made; see unavailableReason().
    static std::unique_ptr<GLContext> createOffscreen();
    // nativeWindow: an X Window id (Linux) or an HWND (Windows) that the
    // caller created with nativeVisual() (Linux) and keeps alive longer than
    // the context.
    static std::unique_ptr<GLContext> createForWindow(unsigned long long nativeWindow);

    virtual bool makeCurrent() = 0;
    // Presents the back buffer of a window context; nothing for off screen.
    virtual void swap() = 0;
    // Sets the swap interval (0: no vertical sync, 1: wait for it) where the
    // driver offers it; returns false otherwise.
    virtual bool setSwapInterval(int interval) = 0;
    virtual bool isWindowContext() const = 0;

protected:
    GLContext() = default;
};

// Why the last attempt to get OpenGL failed ("" when it did not fail).
std::string glUnavailableReason();

// True when a share root exists or can be made.
bool glAvailable();

// Linux: the X Display* every engine window context uses (null when none can
// be opened); window contexts need their windows made on this connection with
// this visual id. Windows: null.
void* nativeDisplay();
unsigned long nativeVisualId();

// Releases whatever context is current on this thread (the share root stays).
void releaseCurrent();

// The engine context current on this thread, as an opaque id; null when
// none of the engine's is (nothing is, or a context of the host's).
void* currentEngineContext();
// Runs run(arg) with the engine context `id` current, then makes current again
// whatever was; false, without running it, when that context no longer exists
// or cannot be made current. For objects that belong to one context
// (framebuffers, queries), which only that context can delete.
bool withEngineContext(void* id, void (*run)(void*), void* arg);
// The share root's id for withEngineContext; null when OpenGL cannot be had.
// It lives as long as the process, and so does whatever the driver builds
// for work done in it.
void* shareRootContext();

}  // namespace tv::os

namespace tv::gl {
// Makes an engine context current when none is (the share root) and loads the
// entry points. A context of the host's that is current is not used (names
// made or deleted there would be the host's): the share root replaces it.
// False when OpenGL cannot be had.
bool ensureContext();
}  // namespace tv::gl

#pragma once
// The viewer's child window inside a window of the host.
//
// Linux: an X11 window on the engine's X connection (gl_context.h), with the
// visual the GL contexts need; paint requests (Expose) arrive only when
// processWindowEvents() runs, which the viewer exports call on entry.
// Windows: a Win32 child window; WM_PAINT comes through the host's message
// loop.
#include <cstddef>
#include <functional>
#include <memory>

namespace tv::os {

class NativeChildWindow {
public:
    virtual ~NativeChildWindow() = default;
    NativeChildWindow(const NativeChildWindow&) = delete;
    NativeChildWindow& operator=(const NativeChildWindow&) = delete;

    // Fails (tv::fail) when `parent` names no window.
    static std::unique_ptr<NativeChildWindow> create(unsigned long long parent, int left, int top, int width,
                                                     int height, bool visible);

    virtual void setBounds(int left, int top, int width, int height) = 0;
    virtual void setVisible(bool visible) = 0;
    // What GLContext::createForWindow takes.
    virtual unsigned long long nativeHandle() const = 0;

    // Shows a finished frame in the window without going through the GL
    // swap: width x height pixels of 4 bytes each (red, green, blue, unused),
    // rows bottom-up as GL reads them. False when the window cannot take a
    // frame this way; the caller then presents through GL.
    virtual bool showPixels(const unsigned char* pixels, int width, int height) {
        (void)pixels;
        (void)width;
        (void)height;
        return false;
    }

    // The same without a copy of the frame in between: the window's own
    // store for a width x height frame, `stride` bytes a row, which the
    // caller fills as GL reads a frame (red first, rows bottom-up) and then
    // hands over with showFrameBuffer(), which turns it into what the window
    // shows in place. Null when the window cannot take frames this way.
    virtual unsigned char* frameBuffer(int width, int height, size_t& stride) {
        (void)width;
        (void)height;
        stride = 0;
        return nullptr;
    }
    virtual bool showFrameBuffer(int width, int height) {
        (void)width;
        (void)height;
        return false;
    }

    // Called for every paint request of the window.
    std::function<void()> onPaint;

protected:
    NativeChildWindow() = default;
};

// Delivers the pending paint requests of every engine window (Linux); nothing
// on Windows, where the host's message loop delivers them.
void processWindowEvents();

// While one lives, errors the window system reports for the engine's own
// calls (a window the host already destroyed, say) are swallowed instead of
// ending the process; so are those that arrive after it ended. Costs no round
// trip to the server unless failed() is asked. Nothing on Windows.
class WindowErrorTrap {
public:
    WindowErrorTrap();
    ~WindowErrorTrap();
    WindowErrorTrap(const WindowErrorTrap&) = delete;
    WindowErrorTrap& operator=(const WindowErrorTrap&) = delete;
    // True when an error arrived since construction (after syncing).
    bool failed();

private:
    [[maybe_unused]] unsigned long errorsBefore_ = 0;
};

}  // namespace tv::os

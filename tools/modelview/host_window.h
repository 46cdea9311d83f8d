#pragma once
// The viewer's own top-level window (X11 on Linux, Win32 on Windows), which
// the engine's viewer is put inside, and the input it gathers between frames.
#include <memory>
#include <string>

namespace modelview {

struct Input {
    int dragX = 0, dragY = 0;  // pointer movement with the left button held, in pixels
    int wheel = 0;             // notches, positive away from the user
    std::string keys;          // characters typed
    bool resized = false;
    bool closed = false;
};

class HostWindow {
public:
    virtual ~HostWindow() = default;
    // Null when there is no display to open a window on.
    static std::unique_ptr<HostWindow> open(int width, int height, const std::string& title);
    virtual unsigned long long handle() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Gathers what happened since the last call; never blocks.
    virtual Input pump() = 0;
};

}  // namespace modelview

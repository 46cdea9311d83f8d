// Linux: the library is linked in (the build keeps it needed even though
// nothing calls it by name), its exports are found in the process, and
// viewers go into an X window.
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

#include "replay_host.h"

namespace replay {

bool loadLibrary(char** argv, std::string& why) {
    if (!std::getenv("TORVANE_RECORD")) return true;
    // Linked in, the library has already read the variable: start again without it.
    unsetenv("TORVANE_RECORD");
    execv("/proc/self/exe", argv);
    why = "run it without TORVANE_RECORD set";
    return false;
}

TvAnyExport lookup(const char* name) { return reinterpret_cast<TvAnyExport>(dlsym(RTLD_DEFAULT, name)); }

namespace {
struct X11Window {
    Display* display = nullptr;
    Window id = 0;
    ~X11Window() {
        if (display) XCloseDisplay(display);
    }
};
}  // namespace

double window() {
    static X11Window w;
    if (!w.display) {
        w.display = XOpenDisplay(nullptr);
        if (!w.display) return 0;
        const int s = DefaultScreen(w.display);
        w.id = XCreateSimpleWindow(w.display, RootWindow(w.display, s), 0, 0, 1024, 768, 0, 0, 0);
        XMapWindow(w.display, w.id);
        XSync(w.display, False);
    }
    return static_cast<double>(w.id);
}

}  // namespace replay

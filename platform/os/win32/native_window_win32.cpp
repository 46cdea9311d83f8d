// Win32 child windows of a host window.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/core/error.h"
#include "platform/os/native_window.h"

namespace tv::os {
namespace {

const wchar_t* kViewerClass = L"TorvaneViewer";

class Win32ChildWindow;

LRESULT CALLBACK viewerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

bool registerViewerClass() {
    static bool done = false;
    if (done) return true;
    WNDCLASSW wc{};
    // Its own device context: the GL pixel format belongs to it.
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = viewerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kViewerClass;
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    done = true;
    return true;
}

class Win32ChildWindow final : public NativeChildWindow {
public:
    explicit Win32ChildWindow(HWND w) : hwnd_(w) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Win32ChildWindow() override {
        if (IsWindow(hwnd_)) {
            SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
            DestroyWindow(hwnd_);
        }
    }
    void setBounds(int left, int top, int width, int height) override {
        if (IsWindow(hwnd_))
            MoveWindow(hwnd_, left, top, std::max(width, 0), std::max(height, 0), TRUE);
    }
    void setVisible(bool visible) override {
        if (IsWindow(hwnd_)) ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
    }
    unsigned long long nativeHandle() const override {
        return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hwnd_));
    }
    void paint() {
        if (onPaint) onPaint();
    }

private:
    HWND hwnd_;
};

LRESULT CALLBACK viewerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_ERASEBKGND:
            return 1;  // the render covers the whole window
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            auto* w = reinterpret_cast<Win32ChildWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            if (w) w->paint();
            return 0;
        }
        default:
            return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

}  // namespace

std::unique_ptr<NativeChildWindow> NativeChildWindow::create(unsigned long long parent, int left, int top, int width,
                                                             int height, bool visible) {
    const std::string name = std::to_string(parent);
    HWND p = reinterpret_cast<HWND>(static_cast<uintptr_t>(parent));
    if (parent == 0 || parent > 0xFFFFFFFFull || !IsWindow(p)) fail("Window handle " + name + " names no window");
    if (!registerViewerClass()) fail("The viewer's window class could not be registered");
    DWORD style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0);
    HWND w = CreateWindowExW(0, kViewerClass, L"", style, left, top, std::max(width, 0), std::max(height, 0), p,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!w) fail("The viewer's window could not be created inside window " + name);
    return std::make_unique<Win32ChildWindow>(w);
}

void processWindowEvents() {}

WindowErrorTrap::WindowErrorTrap() {}
WindowErrorTrap::~WindowErrorTrap() {}
bool WindowErrorTrap::failed() { return false; }

}  // namespace tv::os

// The host window on Win32. The engine's viewer is a child window that takes
// the mouse messages over it, so the drag is read from the button and cursor
// state each frame; the wheel and keys come to this window, which keeps the
// focus.
#include <windows.h>

#include "host_window.h"

namespace modelview {
namespace {

Input* pending = nullptr;

LRESULT CALLBACK hostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (pending) {
        switch (msg) {
            case WM_MOUSEWHEEL:
                pending->wheel += GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
                return 0;
            case WM_CHAR:
                pending->keys.push_back(static_cast<char>(wp));
                return 0;
            case WM_SIZE:
                pending->resized = true;
                break;
            case WM_CLOSE:
                pending->closed = true;
                return 0;
            default:
                break;
        }
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

class Win32Window : public HostWindow {
public:
    explicit Win32Window(HWND hwnd) : hwnd_(hwnd) {}
    ~Win32Window() override { DestroyWindow(hwnd_); }
    unsigned long long handle() const override { return reinterpret_cast<unsigned long long>(hwnd_); }
    int width() const override {
        RECT r;
        GetClientRect(hwnd_, &r);
        return r.right - r.left;
    }
    int height() const override {
        RECT r;
        GetClientRect(hwnd_, &r);
        return r.bottom - r.top;
    }

    Input pump() override {
        Input in;
        pending = &in;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        pending = nullptr;
        POINT p;
        const bool down = GetForegroundWindow() == hwnd_ && (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
        if (GetCursorPos(&p) && ScreenToClient(hwnd_, &p)) {
            if (down && dragging_) {
                in.dragX = p.x - last_.x;
                in.dragY = p.y - last_.y;
            }
            RECT r;
            GetClientRect(hwnd_, &r);
            // A drag starts inside the window and lasts while the button is held.
            dragging_ = down && (dragging_ || PtInRect(&r, p));
            last_ = p;
        }
        return in;
    }

private:
    HWND hwnd_;
    bool dragging_ = false;
    POINT last_{0, 0};
};

}  // namespace

std::unique_ptr<HostWindow> HostWindow::open(int width, int height, const std::string& title) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = hostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "TorvaneModelView";
    RegisterClassA(&wc);
    RECT r{0, 0, width, height};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hwnd = CreateWindowA("TorvaneModelView", title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                              CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance,
                              nullptr);
    if (!hwnd) return nullptr;
    return std::make_unique<Win32Window>(hwnd);
}

}  // namespace modelview

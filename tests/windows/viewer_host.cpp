// A 32-bit Windows host, run under Wine: puts a viewer into a window of its
// own and reads the rendered frame back through the exports (WGL child
// window, framebuffer reads, picking, anti-aliasing, a picture file, and the
// failures a host can provoke).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++failures;
}

HMODULE dll;
void* fn(const char* name) { return reinterpret_cast<void*>(GetProcAddress(dll, name)); }

using R0 = double(__stdcall*)();
using R1 = double(__stdcall*)(double);
using R2 = double(__stdcall*)(double, double);
using R3 = double(__stdcall*)(double, double, double);
using R4 = double(__stdcall*)(double, double, double, double);
using R5 = double(__stdcall*)(double, double, double, double, double);
using RFile = double(__stdcall*)(double, const char*, double, double);
using T0 = const char*(__stdcall*)();

std::string lastError() { return reinterpret_cast<T0>(fn("EngineGetLastError"))(); }

}  // namespace

int main() {
    dll = LoadLibraryA("torvane.dll");
    check(dll != nullptr, "torvane.dll loads by name");
    if (!dll) return 1;
    reinterpret_cast<R0>(fn("EngineCreate"))();

    const int w = 160, h = 120;
    const double blue = 16711680;
    HWND host = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240, nullptr,
                                nullptr, nullptr, nullptr);
    const double viewer = reinterpret_cast<R5>(fn("ViewerCreate"))(0, 0, w, h, static_cast<double>(
                                                                                   reinterpret_cast<intptr_t>(host)));
    check(viewer != 0, "ViewerCreate inside the host window: " + lastError());
    const double camera = reinterpret_cast<R1>(fn("CameraCreate"))(0);
    reinterpret_cast<R4>(fn("ObjectSetPosition"))(camera, 0, 0, 5);
    reinterpret_cast<R2>(fn("ViewerSetCamera"))(viewer, camera);
    reinterpret_cast<R2>(fn("ViewerSetBackgroundColor"))(viewer, blue);
    reinterpret_cast<R2>(fn("ViewerSetLighting"))(viewer, 0);
    const double cube = reinterpret_cast<R4>(fn("CubeCreate"))(1, 1, 1, 0);
    auto render = reinterpret_cast<R1>(fn("ViewerRender"));
    auto pixel = reinterpret_cast<R3>(fn("ViewerGetPixelColor"));
    auto depth = reinterpret_cast<R3>(fn("ViewerGetPixelDepth"));

    check(render(viewer) == 1, "ViewerRender");
    check(pixel(viewer, 0, 1) == blue && pixel(viewer, w - 1, h) == blue, "the background in the top and bottom rows");
    check(pixel(viewer, w / 2, h / 2) != blue, "the cube at the centre");
    const double d = depth(viewer, w / 2, h / 2);
    check(d > 0 && d < 1 && depth(viewer, 0, 1) == 1, "depths of the cube and of the background");
    check(reinterpret_cast<R3>(fn("ViewerGetPickedObject"))(viewer, w / 2, h / 2) == cube, "picking the cube");

    reinterpret_cast<R2>(fn("ViewerSetAntiAliasing"))(viewer, 4);
    render(viewer);
    check(pixel(viewer, 0, 1) == blue && pixel(viewer, w / 2, h / 2) != blue, "a multisampled frame reads back");

    DeleteFileA("viewer_host.bmp");
    check(reinterpret_cast<RFile>(fn("ViewerRenderToFile"))(viewer, "viewer_host.bmp", 40, 30) == 1,
          "ViewerRenderToFile: " + lastError());
    unsigned char header[58] = {};
    FILE* f = std::fopen("viewer_host.bmp", "rb");
    size_t n = f ? std::fread(header, 1, sizeof header, f) : 0;
    if (f) std::fclose(f);
    check(n == sizeof header && header[0] == 'B' && header[1] == 'M' && header[28] == 24 && header[54] == 255 &&
              header[55] == 0 && header[56] == 0,
          "the picture is a 24-bit bitmap showing the background");
    DeleteFileA("viewer_host.bmp");

    const double outside = pixel(viewer, 500, 1);
    check(outside == 0 && lastError().find("outside") != std::string::npos, "a pixel outside the frame: " + lastError());
    const double badWindow = reinterpret_cast<R5>(fn("ViewerCreate"))(0, 0, 10, 10, 12345);
    check(badWindow == 0 && lastError().find("names no window") != std::string::npos,
          "a window handle that names no window: " + lastError());

    // Paint requests come through the host's message loop and render a
    // viewer nobody asked to render.
    const double painted = reinterpret_cast<R5>(fn("ViewerCreate"))(10, 170, 60, 40, static_cast<double>(
                                                                                        reinterpret_cast<intptr_t>(host)));
    reinterpret_cast<R2>(fn("ViewerSetCamera"))(painted, camera);
    auto fps = reinterpret_cast<R1>(fn("ViewerGetFramesPerSecond"));
    const double before = fps(painted);  // no message delivered yet
    MSG m;
    RedrawWindow(host, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    check(before == 0 && fps(painted) > 0, "a paint request renders the viewer");

    check(reinterpret_cast<R0>(fn("EngineDestroy"))() == 1, "EngineDestroy frees the viewer and its window");
    DestroyWindow(host);
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}

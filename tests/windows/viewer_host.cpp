// A 32-bit Windows host, run under Wine: puts a viewer into a window of its
// own and reads the rendered frame back through the exports (WGL child
// window, framebuffer reads, picking, anti-aliasing, a picture file, a JPEG
// texture large enough to decode on several threads, and the failures a host
// can provoke).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
using R6 = double(__stdcall*)(double, double, double, double, double, double);
using RFile = double(__stdcall*)(double, const char*, double, double);
using T0 = const char*(__stdcall*)();

std::string lastError() { return reinterpret_cast<T0>(fn("EngineGetLastError"))(); }

// A baseline grey JPEG of 1024 x 512 pixels whose 8-row block rows get
// lighter downwards: row y is 20 + 3 (y / 8). Every block is flat, so a
// block is its DC difference and an end-of-block; with a quantiser of 1 the
// decoded values are exact. Huffman codes: DC categories 0, 5 and 10 are
// 0, 10 and 110, the end-of-block is 0.
std::vector<uint8_t> bandedJpeg() {
    std::vector<uint8_t> out = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
    out.insert(out.end(), 64, 1);
    const uint8_t frame[] = {0xFF, 0xC0, 0, 11, 8, 512 >> 8, 512 & 255, 1024 >> 8, 1024 & 255, 1, 1, 0x11, 0};
    const uint8_t dc[] = {0xFF, 0xC4, 0, 22, 0x00, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 10};
    const uint8_t ac[] = {0xFF, 0xC4, 0, 20, 0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t scan[] = {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 63, 0};
    for (const auto& part : {std::vector<uint8_t>(frame, frame + sizeof frame), std::vector<uint8_t>(dc, dc + sizeof dc),
                             std::vector<uint8_t>(ac, ac + sizeof ac), std::vector<uint8_t>(scan, scan + sizeof scan)})
        out.insert(out.end(), part.begin(), part.end());
    uint32_t bits = 0;
    int count = 0;
    auto put = [&](uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            bits = bits << 1 | ((value >> i) & 1);
            if (++count == 8) {
                out.push_back(uint8_t(bits));
                if (uint8_t(bits) == 0xFF) out.push_back(0);  // stuffing
                bits = 0, count = 0;
            }
        }
    };
    int previous = 0;
    for (int row = 0; row < 64; ++row)
        for (int column = 0; column < 128; ++column) {
            const int value = 8 * (20 + 3 * row - 128), diff = value - previous;
            previous = value;
            if (diff == 0) put(0, 1);
            if (diff == 24) put(2, 2), put(24, 5);
            if (diff == -864) put(6, 3), put(uint32_t(diff + 1023), 10);
            put(0, 1);  // end of block
        }
    if (count) put(0xFF, 8 - count);
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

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

    // A JPEG texture on a plane in front of the cube: the frame shows its
    // block rows from dark at the top to light at the bottom, so every band
    // the decoder split it into landed in its place.
    {
        const std::vector<uint8_t> jpeg = bandedJpeg();
        FILE* out = std::fopen("viewer_host.jpg", "wb");
        check(out && std::fwrite(jpeg.data(), 1, jpeg.size(), out) == jpeg.size(), "writing viewer_host.jpg");
        if (out) std::fclose(out);
        using RText2 = double(__stdcall*)(const char*, const char*);
        using RHandleText = double(__stdcall*)(double, const char*);
        const double library = reinterpret_cast<R0>(fn("MaterialLibraryCreate"))();
        reinterpret_cast<R1>(fn("MaterialLibraryActivate"))(library);
        check(reinterpret_cast<RText2>(fn("MaterialCreate"))("bands", "viewer_host.jpg") == 1,
              "MaterialCreate from a JPEG file: " + lastError());
        const double plane = reinterpret_cast<R6>(fn("PlaneCreate"))(1, 2, 1, 1, 1, 0);
        reinterpret_cast<R4>(fn("ObjectSetPosition"))(plane, 0, 0, 1);
        reinterpret_cast<RHandleText>(fn("ObjectSetMaterial"))(plane, "bands");
        render(viewer);
        auto toScreen = reinterpret_cast<R5>(fn("ViewerWorldToScreen"));
        auto grey = [&](double y) {
            const int sx = int(toScreen(viewer, 0, y, 1, 0)), sy = h - int(toScreen(viewer, 0, y, 1, 1));
            return int(pixel(viewer, sx, sy)) & 255;
        };
        const int top = grey(0.4), middle = grey(0), bottom = grey(-0.4);
        check(top < middle && middle < bottom && bottom - top > 100,
              "the JPEG's rows in order: " + std::to_string(top) + ", " + std::to_string(middle) + ", " +
                  std::to_string(bottom));
        DeleteFileA("viewer_host.jpg");
    }

    check(reinterpret_cast<R0>(fn("EngineDestroy"))() == 1, "EngineDestroy frees the viewer and its window");
    DestroyWindow(host);
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}

// A 32-bit Windows host, run under Wine: HUD text in a system font found
// through GDI, a textured HUD sprite and extruded text, each read back
// through the exports as a host would.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host_support.h"

namespace {

constexpr int W = 200, H = 150;
constexpr double kBlue = 16711680;

using RFont = double(__stdcall*)(const char*, double, double, double);
using RTextCreate = double(__stdcall*)(double, const char*, double);
using RSprite = double(__stdcall*)(const char*, double, double, double);
using RSpace = double(__stdcall*)(double, const char*, double, double);

struct Rgb {
    int r, g, b;
};
Rgb rgb(double c) {
    auto v = static_cast<uint32_t>(c);
    return {int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)};
}
bool isNear(double c, uint32_t want, int tol) {
    Rgb a = rgb(c), b = rgb(double(want));
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// A 16 x 16 24-bit bitmap: red top left, green top right, white bottom left,
// yellow bottom right.
void writeQuadrants(const std::string& name) {
    std::vector<uint8_t> out = {'B', 'M'};
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    put32(54 + 16 * 16 * 3), put32(0), put32(54), put32(40), put32(16), put32(16);
    out.insert(out.end(), {1, 0, 24, 0});
    for (int i = 0; i < 6; ++i) put32(0);
    for (int y = 15; y >= 0; --y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t c = y < 8 ? (x < 8 ? 0x0000FF : 0x00FF00) : (x < 8 ? 0xFFFFFF : 0x00FFFF);
            out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

}  // namespace

int main() {
    if (!host::loadEngine()) return 1;
    using namespace host;
    call<R0>("EngineCreate")();
    HWND window = hostWindow(W + 40, H + 60);
    const double viewer = call<R5>("ViewerCreate")(0, 0, W, H, windowHandle(window));
    check(viewer != 0, "a viewer in the host window: " + lastError());
    const double camera = call<R1>("CameraCreate")(0);
    call<R4>("ObjectSetPosition")(camera, 0, 0, 5);
    call<R2>("ViewerSetCamera")(viewer, camera);
    call<R2>("ViewerSetBackgroundColor")(viewer, kBlue);
    call<R2>("ViewerSetLighting")(viewer, 0);
    auto render = [&] { check(call<R1>("ViewerRender")(viewer) == 1, "the frame renders: " + lastError()); };
    auto pixel = [&](int x, int y) { return call<R3>("ViewerGetPixelColor")(viewer, x, y + 1); };
    auto countNotBlue = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (!isNear(pixel(x, y), 0xFF0000, 8)) ++n;
        return n;
    };

    // --- a HUD text in a system font -----------------------------------------
    const double font = call<RFont>("WindowsBitmapfontCreate")("Arial", -16, 32, 125);
    check(font != 0, "a Windows bitmap font of Arial: " + lastError());
    std::printf("     (after Arial: \"%s\")\n", lastError().c_str());
    const double text = call<RTextCreate>("HUDTextCreate")(font, "WW\rWW", 0);
    check(text != 0, "a HUD text: " + lastError());
    call<R4>("ObjectSetPosition")(text, 10, 20, 0);
    render();
    const int firstLine = countNotBlue(10, 20, 60, 36), secondLine = countNotBlue(10, 37, 60, 56);
    const int elsewhere = countNotBlue(0, 0, W, H) - countNotBlue(8, 18, 60, 56);
    check(firstLine > 40 && secondLine > 40, "code 13 starts a second line of letters (" + std::to_string(firstLine) +
                                                 ", " + std::to_string(secondLine) + " pixels)");
    check(elsewhere == 0, "nothing is drawn outside the text (" + std::to_string(elsewhere) + " pixels)");
    int white = 0;
    for (int y = 20; y < 56; ++y)
        for (int x = 10; x < 60; ++x)
            if (isNear(pixel(x, y), 0xFFFFFF, 8)) ++white;
    check(white > 30, "the letters are white (" + std::to_string(white) + " pixels)");
    call<RHandleText>("HUDTextSetText")(text, "WW\nWW");
    render();
    check(countNotBlue(10, 37, W, 56) == 0 && countNotBlue(60, 20, W, 36) > 40,
          "code 10 is skipped: one line of four letters");
    call<R3>("HUDTextSetColor")(text, 255, 0.5);
    render();
    int halfRed = 0;
    for (int y = 20; y < 36; ++y)
        for (int x = 10; x < 100; ++x)
            if (isNear(pixel(x, y), 0x800080, 12)) ++halfRed;
    check(halfRed > 20, "half-transparent red letters over blue (" + std::to_string(halfRed) + " pixels)");

    const double other = call<RFont>("WindowsBitmapfontCreate")("No Such Family Anywhere", -16, 32, 125);
    check(other != 0 && lastError().find("No Such Family Anywhere") != std::string::npos,
          "an unknown family falls back and says so: " + lastError());
    call<R2>("HUDTextSetFont")(text, 0);
    render();
    check(countNotBlue(0, 0, W, H) == 0, "a text without a font draws nothing");

    // --- a textured HUD sprite -----------------------------------------------
    const std::string picture = "text_host_quadrants.bmp";
    writeQuadrants(picture);
    const double library = call<R0>("MaterialLibraryCreate")();
    call<R1>("MaterialLibraryActivate")(library);
    check(call<RText2>("MaterialCreate")("quads", picture.c_str()) == 1, "a texture material: " + lastError());
    const double sprite = call<RSprite>("HUDSpriteCreate")("quads", 64, 32, 0);
    check(sprite != 0, "a HUD sprite: " + lastError());
    call<R4>("ObjectSetPosition")(sprite, 100, 75, 0);
    render();
    // Unlit, the texture is tinted by the material's diffuse grey (0.8).
    check(isNear(pixel(84, 67), 0x0000CC, 30) && isNear(pixel(116, 67), 0x00CC00, 30) &&
              isNear(pixel(84, 83), 0xCCCCCC, 30) && isNear(pixel(116, 83), 0x00CCCC, 30),
          "the sprite's picture is upright in its quadrants");
    // Rows 59..90 and columns 68..131.
    check(!isNear(pixel(100, 59), 0xFF0000, 8) && isNear(pixel(100, 57), 0xFF0000, 8) &&
              !isNear(pixel(100, 90), 0xFF0000, 8) && isNear(pixel(100, 92), 0xFF0000, 8) &&
              !isNear(pixel(68, 75), 0xFF0000, 8) && isNear(pixel(66, 75), 0xFF0000, 8) &&
              !isNear(pixel(131, 75), 0xFF0000, 8) && isNear(pixel(133, 75), 0xFF0000, 8),
          "the sprite is 64 x 32 pixels centred on (100, 75)");
    call<R3>("SpriteMirror")(sprite, 1, 0);
    render();
    check(isNear(pixel(84, 67), 0x00CC00, 30), "mirrored left to right");
    call<R4>("ObjectSetPosition")(sprite, -1000, -1000, 0);

    // --- extruded text ---------------------------------------------------------
    const double space = call<RSpace>("SpaceTextCreate")(font, "Hi", 0, 0);
    check(space != 0, "a space text: " + lastError());
    call<R4>("ObjectSetPosition")(camera, 3, 2, 3);
    const double target = call<R1>("DummycubeCreate")(0);
    call<R4>("ObjectSetPosition")(target, 0.5, 0.3, 0);
    call<R2>("CameraSetTargetObject")(camera, target);
    render();
    const int flat = countNotBlue(0, 0, W, H);
    call<R2>("SpaceTextSetExtrusion")(space, 1);
    render();
    const int deep = countNotBlue(0, 0, W, H);
    check(flat > 100 && deep > flat + 100,
          "extruded letters cover more (" + std::to_string(flat) + " -> " + std::to_string(deep) + " pixels)");

    call<R0>("EngineDestroy")();
    DeleteFileA(picture.c_str());
    DestroyWindow(window);
    return finish();
}

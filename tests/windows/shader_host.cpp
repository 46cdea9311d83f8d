// A 32-bit Windows host, run under Wine: a Phong-shaded sphere, a noise
// material and a texture-combiner line rendered and read back through the
// DLL, and a combiner failure that must not wait on a message box.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "../support/bmp_file.h"
#include "host_support.h"

namespace {

using RTextReal = double(__stdcall*)(const char*, double);
using RTextReal2 = double(__stdcall*)(const char*, double, double);

// The largest of the three channels: a grey gives its own level, and the blue background 16711680
// gives 255. The colour must not be negative, since converting a negative double to an unsigned
// type is undefined.
int brightness(double c) {
    const auto v = static_cast<uint32_t>(c);
    return std::max({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)});
}

}  // namespace

// The sections share one viewer and camera and run in order: each relies on the scene the one
// before left, such as the sphere moved away and the lighting turned off.
int main() {
    if (!host::loadEngine()) return 1;
    using host::call;
    using host::check;
    using host::lastError;
    const int w = 160, h = 120;
    HWND window = host::hostWindow(w + 40, h + 60);
    check(call<host::R0>("EngineCreate")() == 1, "EngineCreate");
    // Unattended: failures must not wait for someone to close a box.
    check(call<host::R1>("ShaderSetMessageBoxes")(0) == 1, "ShaderSetMessageBoxes(0)");
    const double viewer = call<host::R5>("ViewerCreate")(0, 0, w, h, host::windowHandle(window));
    check(viewer != 0, "ViewerCreate: " + lastError());
    const double camera = call<host::R1>("CameraCreate")(0);
    call<host::R4>("ObjectSetPosition")(camera, 0, 0, 5);
    call<host::R2>("ViewerSetCamera")(viewer, camera);
    call<host::R2>("ViewerSetBackgroundColor")(viewer, 16711680);
    // With no ambient light, the sphere's brightness depends on the single light created below.
    call<host::R2>("ViewerSetAmbientColor")(viewer, 0);
    auto render = call<host::R1>("ViewerRender");
    auto pixel = call<host::R3>("ViewerGetPixelColor");
    const double library = call<host::R0>("MaterialLibraryCreate")();
    // MaterialCreate takes only names, so the library has to be active before the first material
    // is made.
    call<host::R1>("MaterialLibraryActivate")(library);

    // --- a Phong-shaded sphere: a highlight at its middle --------------------
    call<host::RText2>("MaterialCreate")("shiny", "");
    call<RTextReal>("MaterialSetSpecularColor")("shiny", 16777215);
    // A high exponent makes the highlight narrow, so it fades before it reaches the vertices
    // around the middle face.
    call<RTextReal>("MaterialSetShininess")("shiny", 60);
    const double sphere = call<host::R4>("SphereCreate")(1.2, 8, 4, 0);  // coarse: few vertices
    // Turned so that no vertex faces the eye: the middle of the view is the
    // middle of a face, where only per-pixel lighting finds the highlight.
    call<host::R4>("ObjectRotate")(sphere, 22.5, 22.5, 0);
    call<host::RHandleText>("ObjectSetMaterial")(sphere, "shiny");
    const double light = call<host::R2>("LightCreate")(1, 0);
    // The light shares the camera's position, which puts the highlight at the point of the sphere
    // nearest the eye, the centre pixel.
    call<host::R4>("ObjectSetPosition")(light, 0, 0, 5);
    // The diffuse light is only 64 of 255 per channel, so a bright centre has to come from the
    // white specular part.
    call<host::R2>("LightSetDiffuseColor")(light, 0x404040);
    call<host::R2>("LightSetSpecularColor")(light, 16777215);
    check(render(viewer) == 1, "render the vertex-lit sphere: " + lastError());
    // Measured before the shader is attached, as the reference for both the Phong comparison and
    // the ShaderEnable(0) check.
    const int fixedCentre = brightness(pixel(viewer, w / 2, h / 2));
    const double phong = call<host::R0>("PhongShaderCreate")();
    check(phong != 0, "PhongShaderCreate: " + lastError());
    call<RTextReal>("MaterialSetShader")("shiny", phong);
    check(render(viewer) == 1, "render the Phong-shaded sphere: " + lastError());
    const int phongCentre = brightness(pixel(viewer, w / 2, h / 2));
    // The fixed limit shows that a highlight is there at all, and the margin of 40 shows that it
    // comes from shading per pixel and not from a scene that was already bright.
    check(phongCentre > 220 && phongCentre > fixedCentre + 40,
          "the Phong highlight at the sphere's middle (" + std::to_string(phongCentre) + " against " +
              std::to_string(fixedCentre) + " lit per vertex)");
    check(brightness(pixel(viewer, 2, 2)) == 255 && pixel(viewer, 2, 2) == 16711680, "the background stays");
    call<host::R2>("ShaderEnable")(phong, 0);
    render(viewer);
    // The values must be exactly equal, so a disabled shader may leave nothing behind that alters
    // the ordinary drawing.
    check(brightness(pixel(viewer, w / 2, h / 2)) == fixedCentre, "ShaderEnable(0) gives the vertex-lit sphere back");
    // At x = 100 the sphere is out of view, which leaves the middle of the picture to the plane.
    call<host::R4>("ObjectSetPosition")(sphere, 100, 0, 0);
    call<host::R2>("LightSetShining")(light, 0);

    // --- a noise material: equal seeds draw equal grey pictures ---------------
    call<host::R2>("ViewerSetLighting")(viewer, 0);
    const double plane = call<host::R6>("PlaneCreate")(0, 3, 3, 1, 1, 0);
    for (const char* n : {"n1", "n2", "n3"}) {
        call<host::RText>("MaterialNoiseCreate")(n);
        call<RTextReal2>("MaterialNoiseSetDimensions")(n, 64, 64);
    }
    call<RTextReal>("MaterialNoiseRandomSeed")("n1", 42);
    call<RTextReal>("MaterialNoiseRandomSeed")("n2", 42);
    call<RTextReal>("MaterialNoiseRandomSeed")("n3", 43);
    // Puts the named material on the plane, renders, and joins every third pixel of the middle row
    // into a string: 54 samples for a width of 160. The commas keep 1,23 apart from 12,3. The
    // material stays on the plane and the frame stays in the viewer for later reads.
    auto noiseRow = [&](const char* name) {
        call<host::RHandleText>("ObjectSetMaterial")(plane, name);
        render(viewer);
        std::string row;
        for (int x = 0; x < w; x += 3) row += std::to_string(int64_t(pixel(viewer, x, h / 2))) + ",";
        return row;
    };
    const std::string n1 = noiseRow("n1");
    check(n1 == noiseRow("n2"), "two noise materials with one seed draw alike");
    check(n1 != noiseRow("n3"), "another seed draws another pattern");
    // This reads the frame left by the last noiseRow call, so it is n3's pattern that is tested
    // for grey.
    const auto c = static_cast<uint32_t>(pixel(viewer, w / 2, h / 2));
    check((c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == ((c >> 16) & 0xFF), "noise pixels are grey");
    call<RTextReal>("MaterialNoiseAnimate")("n1", 0.5);
    // The row is rendered again and compared with the string taken before the step, so n1 must not
    // be animated earlier than this.
    check(noiseRow("n1") != n1, "an animation step changes the pattern");

    // --- texture combiners ------------------------------------------------------
    tv::test::writeSolidBmp("shader_host_a.bmp", 255, 128, 0);
    tv::test::writeSolidBmp("shader_host_b.bmp", 128, 255, 255);
    call<host::RText2>("MaterialCreate")("a", "shader_host_a.bmp");
    call<host::RText2>("MaterialCreate")("b", "shader_host_b.bmp");
    // Material b is never put on an object itself; it supplies the texture that the combiner lines
    // call Tex1.
    call<host::RText2>("MaterialSetSecondTexture")("a", "b");
    call<host::RHandleText>("ObjectSetMaterial")(plane, "a");
    const double combine = call<host::R1>("TexCombineShaderCreate")(library);
    call<host::RHandleText>("TexCombineShaderAddCombiner")(combine, "Tex0 := Tex0");
    // The first line passes a's texture through unchanged, and this one multiplies it by b's to
    // give the final colour.
    call<host::RHandleText>("TexCombineShaderAddCombiner")(combine, "Tex1 := Tex0 * Tex1");
    call<RTextReal>("MaterialSetShader")("a", combine);
    check(render(viewer) == 1, "render with combiner lines: " + lastError());
    const auto m = static_cast<uint32_t>(pixel(viewer, w / 2, h / 2));
    const int r = int(m & 0xFF), g = int((m >> 8) & 0xFF), b = int((m >> 16) & 0xFF);
    // Channels multiply as fractions of 255: 255 * 128 / 255 = 128, 128 * 255 / 255 = 128 and 0 *
    // 255 / 255 = 0. The tolerance of 2 covers rounding. Either texture alone would fail, with red
    // at 255 for a or green at 255 for b.
    check(std::abs(r - 128) <= 2 && std::abs(g - 128) <= 2 && b <= 2,
          "Tex1 := Tex0 * Tex1 multiplies the two textures (" + std::to_string(r) + ", " + std::to_string(g) + ", " +
              std::to_string(b) + ")");

    // A line that does not compile: reported, not boxed, the render goes on.
    const double bad = call<host::R1>("TexCombineShaderCreate")(library);
    call<host::RHandleText>("TexCombineShaderAddCombiner")(bad, "Tex0 := Tex0 ** Tex1");
    // This replaces the working combiner on material a, so the next render is the first to use the
    // bad line.
    call<RTextReal>("MaterialSetShader")("a", bad);
    const DWORD start = GetTickCount();
    check(render(viewer) == 1, "a failing combiner does not fail the render");
    // The unsigned difference stays right even if the tick counter wraps. The 20 seconds are a
    // generous limit for a slow machine, while a box would wait until someone closed it.
    check(GetTickCount() - start < 20000, "and does not wait on a message box");
    // A search with rfind from position 0 matches only at the start, so this tests for a prefix.
    // The message has to be readable even though the render itself returned 1.
    check(lastError().rfind("ETexCombinerError: ", 0) == 0, "the failure is read back: " + lastError());
    DeleteFileA("shader_host_a.bmp");
    DeleteFileA("shader_host_b.bmp");

    // The engine goes first because its viewer was created inside this window.
    call<host::R0>("EngineDestroy")();
    DestroyWindow(window);
    return host::finish();
}

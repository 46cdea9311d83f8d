// A 32-bit Windows host, run under Wine: off-screen rendering through a
// memory viewer, a depth shadow on a viewer's frame, a lightning bolt drawn
// from an object and the blur, all through the DLL's exports; and the DLL
// staying loaded after FreeLibrary once its helper threads exist.
#include <cmath>

#include "host_support.h"

namespace {

using R7 = double(__stdcall*)(double, double, double, double, double, double, double);

// Large enough that the shadow layer is shared out over worker threads.
const int W = 512, H = 384;
// Kept at namespace scope so colourAt can use it. It is 0 until main stores ViewerCreate's result.
double viewer = 0;

// Projects a world point with ViewerWorldToScreen (last argument 0 for x, 1 for y) and reads that
// pixel from the viewer, so a ViewerRender must come between a scene change and this call. The
// colour has red in its low byte, so 255 is pure red. A point off the screen records a failure and
// gives -1.
double colourAt(double x, double y, double z) {
    auto toScreen = host::call<host::R5>("ViewerWorldToScreen");
    const double sx = toScreen(viewer, x, y, z, 0), sy = toScreen(viewer, x, y, z, 1);
    // The negated test also turns away NaN, which fails every comparison. The lower bound for sy
    // is 1, not 0, because of the flip below: an sy of 0.5 would give row H - 0 = 384, one past
    // the last row.
    if (!(sx >= 0 && sx < W && sy >= 1 && sy < H)) {
        host::check(false, "the point shows on screen");
        return -1;
    }
    // The projected y and the pixel row count from opposite edges: an sy of 300 is row 84.
    return host::call<host::R3>("ViewerGetPixelColor")(viewer, static_cast<int>(sx), H - static_cast<int>(sy));
}

}  // namespace

int main() {
    if (!host::loadEngine()) return 1;
    using namespace host;
    call<R0>("EngineCreate")();
    HWND window = hostWindow(640, 480);
    viewer = call<R5>("ViewerCreate")(0, 0, W, H, windowHandle(window));
    check(viewer != 0, "ViewerCreate: " + lastError());
    // Blue sits in bits 16 to 23, so 16711680 is 0xFF0000. The grey, 204 in each channel, is what
    // the unlit ground is expected to show.
    const double blue = 16711680, grey = 0xCCCCCC;
    call<R2>("ViewerSetBackgroundColor")(viewer, blue);
    // Without lighting a surface keeps one flat colour, which lets the checks below compare pixels
    // exactly.
    call<R2>("ViewerSetLighting")(viewer, 0);
    const double origin = call<R1>("DummycubeCreate")(0);
    const double camera = call<R1>("CameraCreate")(0);
    call<R4>("ObjectSetPosition")(camera, 0, 3, 6);
    call<R2>("CameraSetFocal")(camera, 10);
    call<R2>("CameraSetTargetObject")(camera, origin);
    call<R2>("ViewerSetCamera")(viewer, camera);
    const double ground = call<R4>("CubeCreate")(10, 0.1, 10, 0);
    // The slab is 0.1 thick and centred at -1.05, so its top lies at y = -1, the height the ground
    // checks probe.
    call<R4>("ObjectSetPosition")(ground, 0, -1.05, 0);
    const double plate = call<R4>("CubeCreate")(1, 0.2, 1, 0);
    // The plate spans 0.5 to each side of the Y axis, between the caster and the ground. The probe
    // at (0, -1, 0.2) is under it, yet the raised camera in front still sees that point below the
    // plate's edge.
    call<R4>("ObjectSetPosition")(plate, 0, 0.5, 0);

    // The caster: a memory viewer ten units up, looking down.
    const double caster = call<R2>("MemoryViewerCreate")(256, 256);
    check(caster != 0, "MemoryViewerCreate: " + lastError());
    const double casterCamera = call<R1>("CameraCreate")(0);
    call<R4>("ObjectSetPosition")(casterCamera, 0, 10, 0);
    call<R2>("CameraSetTargetObject")(casterCamera, origin);
    check(call<R2>("MemoryViewerSetCamera")(caster, casterCamera) == 1, "MemoryViewerSetCamera");
    check(call<R1>("MemoryViewerRender")(caster) == 1, "MemoryViewerRender: " + lastError());
    // The camera's handle is valid but of the wrong kind, so this tests the type check and not
    // just the lookup.
    const double notMemoryViewer = call<R1>("MemoryViewerRender")(camera);
    check(notMemoryViewer == 0, "a camera is not a memory viewer: " + lastError());

    const double shadows = call<R4>("ZShadowsCreate")(viewer, caster, W, H);
    check(shadows != 0, "ZShadowsCreate: " + lastError());
    call<R1>("ViewerRender")(viewer);
    // The baseline: creating the shadow object must not darken anything until ZShadowsCast has
    // run.
    check(colourAt(0, -1, 0.2) == grey, "no shadow before the first cast");
    check(call<R1>("ZShadowsCast")(shadows) == 1, "ZShadowsCast: " + lastError());
    call<R1>("ViewerRender")(viewer);
    check(colourAt(0, -1, 0.2) == 0, "the ground under the plate is in shadow");
    check(colourAt(2, -1, 0) == grey, "the ground beside it is lit");
    call<R3>("ZShadowsSetColor")(shadows, 0, 0.5);
    call<R2>("ZShadowsSetSkyShadow")(shadows, 1);
    call<R1>("ZShadowsCast")(shadows);
    call<R1>("ViewerRender")(viewer);
    const double half = colourAt(0, -1, 0.2);
    // Half of 204 is 102, and the range allows one step of rounding either way.
    check(half >= 0 && (static_cast<int>(half) & 0xFF) >= 101 && (static_cast<int>(half) & 0xFF) <= 103,
          "half-opaque shadow halves the ground's grey");
    // Pixel (2, 2) is in a corner that shows only background. Half of its blue 255 is 127.5, hence
    // the range 126 to 129 after shifting blue down.
    const double sky = call<R3>("ViewerGetPixelColor")(viewer, 2, 2);
    check((static_cast<int>(sky) >> 16) >= 126 && (static_cast<int>(sky) >> 16) <= 129, "SkyShadow darkens the background");
    // Handle 0 takes the camera away, so the next cast has no viewpoint and must fail.
    call<R2>("MemoryViewerSetCamera")(caster, 0);
    // The result and the message are stored in separate statements because the order in which
    // function arguments are evaluated is unspecified, and the text must be read after the cast.
    const double noCamera = call<R1>("ZShadowsCast")(shadows);
    const std::string noCameraError = lastError();
    check(noCamera == 0 && noCameraError.find("camera") != std::string::npos,
          "a caster without a camera: " + noCameraError);
    call<R2>("MemoryViewerSetCamera")(caster, casterCamera);
    // Opacity goes to 0 before the bolt checks, which compare exact pixel values that a tint would
    // change.
    call<R3>("ZShadowsSetColor")(shadows, 0, 0);

    // A straight red bolt up the Y axis of a dummy cube standing on the plate.
    const double carrier = call<R1>("DummycubeCreate")(0);
    call<R4>("ObjectSetPosition")(carrier, 1.5, -1, 0);
    const double manager = call<R0>("ThorFXManagerCreate")();
    check(manager != 0, "ThorFXManagerCreate: " + lastError());
    // No wildness and no vibration keep the bolt on a straight line, so its pixels can be
    // predicted. With the glow off, its core colour can be read as plain 255.
    call<R2>("ThorFXSetWildness")(manager, 0);
    call<R2>("ThorFXSetVibrate")(manager, 0);
    call<R2>("ThorFXEnableGlow")(manager, 0);
    check(call<R7>("ThorFXSetColor")(manager, 0, 1, 0, 0, 255, 1) == 1, "ThorFXSetColor");
    // The target is an offset from the carrier: from y = -1, two units up reaches y = 1.
    check(call<R4>("ThorFXSetTarget")(manager, 0, 2, 0) == 1, "ThorFXSetTarget");
    const double effect = call<R1>("ThorFXCreate")(manager);
    check(effect != 0, "ThorFXCreate: " + lastError());
    check(call<R2>("ObjectSetEffect")(carrier, effect) == 1, "ObjectSetEffect: " + lastError());
    call<R1>("ViewerRender")(viewer);
    check(colourAt(1.5, 0, 0) != 255, "no bolt before a time step");
    // A step of zero length is enough to build the bolt's points.
    call<R1>("Update")(0);
    call<R1>("ViewerRender")(viewer);
    check(colourAt(1.5, 0, 0) == 255 && colourAt(1.5, 0.8, 0) == 255, "the bolt is drawn up the carrier's Y axis");
    // 63/64 of 2 is 1.96875, so the bolt stops at y = 0.96875: the probe at 0.8 hits it and the
    // one at 1.2 passes above.
    check(colourAt(1.5, 1.2, 0) != 255, "and ends at 63/64 of its target");
    const double billion = call<R2>("ThorFXSetMaxParticles")(manager, 1e9);
    check(billion == 0, "a billion points are refused: " + lastError());
    // NaN compares false with everything, so a plain "less than the minimum" test would let it
    // through.
    check(call<R2>("ThorFXSetGlowSize")(manager, std::nan("")) == 0, "a glow size that is not a number is refused");

    const double blur = call<R1>("BlurCreate")(0);
    check(blur != 0, "BlurCreate: " + lastError());
    call<R1>("Update")(0.05);
    check(call<R1>("ViewerRender")(viewer) == 1, "a frame with the blur: " + lastError());

    check(call<R0>("EngineDestroy")() == 1, "EngineDestroy with effects, blur and shadows in the scene");
    // The numbers in carrier and effect outlive the engine, but must no longer resolve to objects.
    check(call<R2>("ObjectSetEffect")(carrier, effect) == 0, "handles are stale afterwards");
    check(call<R0>("EngineCreate")() == 1, "EngineCreate again");
    // A fresh manager and a step show that the second engine works after the first was torn down
    // with its effects still in place.
    const double again = call<R0>("ThorFXManagerCreate")();
    check(again != 0 && call<R1>("Update")(0) == 1, "a manager steps in the new engine");
    call<R0>("EngineDestroy")();
    DestroyWindow(window);
    // The shadow layer's helper threads sleep in the DLL's code: unloading it
    // would leave them in unmapped memory, so FreeLibrary now only gives back
    // this host's reference.
    FreeLibrary(dll);
    // GetModuleHandleA takes no reference of its own and gives null for a module that is no longer
    // loaded, so it can test this without keeping the DLL alive.
    check(GetModuleHandleA("torvane.dll") == dll, "the DLL stays loaded once its helper threads exist");
    return finish();
}

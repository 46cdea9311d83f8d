// A 32-bit Windows host, run under Wine: a viewer's frame statistics read
// through the exports after real frames (WGL child window).
#include "host_support.h"

int main() {
    using namespace host;
    if (!loadEngine()) return 1;
    call<R0>("EngineCreate")();
    HWND window = hostWindow(320, 240);
    const double viewer = call<R5>("ViewerCreate")(0, 0, 160, 120, windowHandle(window));
    check(viewer != 0, "ViewerCreate: " + lastError());
    auto triangles = call<R1>("ViewerGetFrameTriangles");
    auto calls = call<R1>("ViewerGetFrameDrawCalls");
    auto drawn = call<R1>("ViewerGetFrameObjectsDrawn");
    auto culled = call<R1>("ViewerGetFrameObjectsCulled");
    auto walk = call<R1>("ViewerGetFrameWalkTime");
    auto draw = call<R1>("ViewerGetFrameDrawTime");
    auto present = call<R1>("ViewerGetFramePresentTime");
    if (!triangles || !calls || !drawn || !culled || !walk || !draw || !present) return finish();
    check(triangles(viewer) == 0 && calls(viewer) == 0 && present(viewer) == 0, "all zero before the first frame");

    const double camera = call<R1>("CameraCreate")(0);
    call<R4>("ObjectSetPosition")(camera, 0, 0, 10);
    call<R2>("ViewerSetCamera")(viewer, camera);
    for (double z : {0.0, -3.0, 20.0}) call<R4>("ObjectSetPosition")(call<R4>("CubeCreate")(1, 1, 1, 0), 0, 0, z);
    call<R1>("EngineSetCulling")(2);
    check(call<R1>("ViewerRender")(viewer) == 1, "ViewerRender: " + lastError());
    check(triangles(viewer) == 24 && calls(viewer) == 2,
          "two cubes' triangles and calls: " + std::to_string(triangles(viewer)) + ", " + std::to_string(calls(viewer)));
    check(drawn(viewer) == 2 && culled(viewer) == 1, "two cubes drawn, the one behind the camera culled");
    check(walk(viewer) >= 0 && draw(viewer) >= 0 && present(viewer) >= 0 &&
              walk(viewer) + draw(viewer) + present(viewer) > 0,
          "the frame's times");
    check(call<R0>("TrisRendered")() == 1, "TrisRendered keeps its constant result");
    // Sprites of one library material go to the driver as one batch, and
    // each of them is an object drawn.
    using RSprite = double(__stdcall*)(const char*, double, double, double);
    call<R1>("MaterialLibraryActivate")(call<R0>("MaterialLibraryCreate")());
    check(call<RText2>("MaterialCreate")("m", "") == 1, "MaterialCreate: " + lastError());
    for (double x : {-2.0, 0.0, 2.0}) call<R4>("ObjectSetPosition")(call<RSprite>("SpriteCreate")("m", 1, 1, 0), x, 0, 0);
    check(call<R1>("ViewerRender")(viewer) == 1, "ViewerRender: " + lastError());
    check(triangles(viewer) == 24 + 6 && calls(viewer) == 2 + 1 && drawn(viewer) == 2 + 3,
          "the cubes and one batch of three sprites: " + std::to_string(triangles(viewer)) + ", " +
              std::to_string(calls(viewer)) + ", " + std::to_string(drawn(viewer)));
    check(triangles(12345) == 0 && !lastError().empty(), "a bad handle fails with a message: " + lastError());

    call<R0>("EngineDestroy")();
    DestroyWindow(window);
    return finish();
}

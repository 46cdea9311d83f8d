// A 32-bit Windows host, run under Wine: loads Quake II models as actors
// from files, steps them with Update, renders two frames and checks that
// the silhouettes differ, and that the blended frame lies between its key
// frames; then a skinned SMD actor and the failures a host can provoke.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../support/actor_fixtures.h"
#include "host_support.h"

namespace {

using host::call;
using host::check;
using host::lastError;
using host::R1;
using host::R2;
using host::R3;
using host::R4;
using host::R5;
using host::RHandleText;
using host::RText;
using RCreate = double(__stdcall*)(const char*, double, double);
using RTextOut = const char*(__stdcall*)(double);
using RSwitchName = double(__stdcall*)(double, const char*, double);

constexpr int W = 160, H = 120;

// The temporary stream closes, and so flushes, at the end of the statement, so the file is
// complete before ActorCreate opens it. Binary mode keeps Windows from turning each 0x0A byte of a
// model into two bytes.
void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Reads back the picture of the engine viewer behind the handle. Both tests take a pixel as drawn
// when it differs from the background 0xFF0000, so render has to run after a change and before
// either of them.
struct Viewer {
    double handle = 0;
    std::vector<bool> silhouette() const {
        auto pixel = call<R3>("ViewerGetPixelColor");
        std::vector<bool> s;
        // Every second row and column is enough to tell two poses apart: 60 rows of 80 samples,
        // 4800 in all. A change confined to the skipped pixels goes unnoticed.
        for (int y = 1; y <= H; y += 2)
            for (int x = 0; x < W; x += 2) s.push_back(static_cast<unsigned>(pixel(handle, x, y)) != 0xFF0000u);
        return s;
    }
    bool covered(float x, float y) const {
        // The last argument picks the screen axis, 0 for x and 1 for y. Screen y counts up from
        // the bottom while pixel rows count down from the top, hence the subtraction: a height of
        // 90 is row 120 - 90 = 30.
        auto toScreen = call<R5>("ViewerWorldToScreen");
        const int px = int(std::lround(toScreen(handle, x, y, 0, 0)));
        const int py = H - int(std::lround(toScreen(handle, x, y, 0, 1)));
        return static_cast<unsigned>(call<R3>("ViewerGetPixelColor")(handle, px, py)) != 0xFF0000u;
    }
    void render() const { check(call<R1>("ViewerRender")(handle) == 1, "ViewerRender: " + lastError()); }
};

}  // namespace

int main() {
    if (!host::loadEngine()) return 1;
    call<host::R0>("EngineCreate")();
    HWND window = host::hostWindow(W + 40, H + 60);
    Viewer v;
    v.handle = call<R5>("ViewerCreate")(0, 0, W, H, host::windowHandle(window));
    check(v.handle != 0, "ViewerCreate: " + lastError());
    const double camera = call<R1>("CameraCreate")(0);
    call<R4>("ObjectSetPosition")(camera, 0, 0, 10);
    call<R2>("ViewerSetCamera")(v.handle, camera);
    // 16711680 is 0xFF0000, the value silhouette and covered compare with; change them together.
    call<R2>("ViewerSetBackgroundColor")(v.handle, 16711680);
    call<R2>("ViewerSetLighting")(v.handle, 0);

    // A square that moves from x -2..-1 in frame 0 to 1..2 in frame 1.
    writeFile("actor_host_move.md2", tvtest::md2Square({{"move1", -2, -0.5f, 1}, {"move2", 1, -0.5f, 1}}));
    const double actor = call<RCreate>("ActorCreate")("actor_host_move.md2", 0, 0);
    check(actor != 0, "ActorCreate from an MD2 file: " + lastError());
    check(call<R1>("ActorGetFrameCount")(actor) == 2, "the actor has the file's two frames");
    // The names move1 and move2 differ only in their trailing digit, which is dropped, so both
    // frames belong to one animation.
    check(std::string(call<RTextOut>("ActorGetCurrentAnimation")(actor)) == "move", "its animation is named after the frames");
    v.render();
    const std::vector<bool> first = v.silhouette();
    check(v.covered(-1.5f, 0) && !v.covered(1.5f, 0), "frame 0 draws the square on the left");
    // Halfway between the key frames the left edge is at (-2 + 1) / 2 = -0.5, so the square spans
    // -0.5 to 0.5 and leaves both outer points bare.
    call<R1>("Update")(0.05);
    v.render();
    check(v.covered(0, 0) && !v.covered(-1.8f, 0) && !v.covered(1.8f, 0), "half a frame on, the square lies between");
    // The total is now 0.101 s, just past the 0.1 s a frame lasts, so rounding cannot leave the
    // actor in frame 0.
    call<R1>("Update")(0.051);
    v.render();
    check(call<R1>("ActorGetCurrentFrame")(actor) == 1, "Update stepped to frame 1");
    check(v.covered(1.5f, 0) && !v.covered(-1.5f, 0), "frame 1 draws the square on the right");
    check(v.silhouette() != first, "the two frames draw different silhouettes");

    // A real model, when the test models are installed.
    const char* sydney = "Z:\\usr\\share\\assimp\\models\\MD2\\sydney.md2";
    if (GetFileAttributesA(sydney) != INVALID_FILE_ATTRIBUTES) {
        // The square goes far out of view, so that only the new model shapes the silhouettes.
        call<R4>("ObjectSetPosition")(actor, 100, 0, 0);
        const double s = call<RCreate>("ActorCreate")(sydney, 0, 0);
        check(s != 0 && call<R1>("ActorGetFrameCount")(s) == 198, "sydney.md2 loads with 198 frames: " + lastError());
        call<R4>("ObjectSetScale")(s, 0.09, 0.09, 0.09);
        call<RSwitchName>("ActorSwitchToAnimationName")(s, "run0", 0);
        v.render();
        // Taken after the switch to run0, so a difference below comes from the animation advancing
        // and not from the switch.
        const std::vector<bool> a = v.silhouette();
        call<R1>("Update")(0.2);
        v.render();
        check(v.silhouette() != a, "sydney runs: two times, two silhouettes");
        call<R4>("ObjectSetPosition")(s, 100, 0, 0);
    }

    // A skinned actor: an SMD model and an animation file moving its arm.
    const std::string reference = tvtest::smdReference();
    writeFile("actor_host_body.smd", std::vector<uint8_t>(reference.begin(), reference.end()));
    const std::string walk = tvtest::smdAnimation({0, 3});
    writeFile("actor_host_walk.smd", std::vector<uint8_t>(walk.begin(), walk.end()));
    // Repeated here because the block above, which also moves the square away, is skipped when the
    // model is not installed.
    call<R4>("ObjectSetPosition")(actor, 100, 0, 0);
    const double body = call<RCreate>("ActorCreate")("actor_host_body.smd", 0, 0);
    check(body != 0 && call<R1>("ActorGetBoneCount")(body) == 3, "an SMD actor with two bones: " + lastError());
    check(call<RHandleText>("ActorAddObject")(body, "actor_host_walk.smd") == 1, "ActorAddObject adds the animation: " + lastError());
    call<R3>("ActorSwitchToAnimation")(body, 1, 0);
    // With blending on, the extra 0.001 s could shift the bone by about 0.03, far beyond the 1e-6
    // allowed below.
    call<R2>("ActorSetFrameInterpolation")(body, 0);
    call<R1>("Update")(0.101);
    v.render();
    check(v.covered(1.5f, 0) && !v.covered(-1.5f, 0), "the skinned square follows its bone");
    check(std::fabs(call<R3>("ActorGetBonePosition")(body, 1, 0) - 3) < 1e-6, "the bone stands where the frame puts it");

    // Failures a host can provoke come back as messages, never crashes.
    auto fails = [](double result, const std::string& message, const std::string& what) {
        // Read once, before any further engine call can replace the message.
        const std::string e = lastError();
        check(result == 0 && e.find(message) != std::string::npos, what + ": " + e);
    };
    const double empty = call<RCreate>("ActorCreate")("", 0, 0);
    // The same file was added to body without error, so what fails here is the actor's lack of a
    // model.
    fails(call<RHandleText>("ActorAddObject")(empty, "actor_host_walk.smd"), "SMD is an animation, load model SMD first.",
          "an animation file without a model");
    fails(call<R2>("ActorMakeSkeletalRotationDelta")(body, 7), "List index out of bounds (7)",
          "a skeletal edit of an animation that is not there");
    // The handle is live but of another kind, so this tests the type check and not just the
    // lookup.
    fails(call<R1>("ActorGetFrameCount")(camera), "not an actor", "a camera is not an actor");
    // The file exists, written at the start, so the error comes from its contents.
    fails(call<RText>("TagListCreate")("actor_host_move.md2"), "Incorrect MD3 file ID", "a tag list from a file that is not MD3");
    fails(call<R3>("ActorGetBonePosition")(body, 40, 0), "no bone with identifier 40", "a bone the actor does not have");

    // The viewer was created on this window, so the engine goes first, while the window still
    // exists.
    call<host::R0>("EngineDestroy")();
    DestroyWindow(window);
    return host::finish();
}

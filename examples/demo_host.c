/* The demo host: drives torvane only through its exported functions, as a
   scripting host does. It builds a scene from the parts in demo/parts.inc
   (one per family: lights, materials from a PAK archive, primitives, a model
   file), shows it in a window of its own while the camera orbits it for a
   few seconds, and saves the last frame as a BMP picture. Without a display
   it renders the same frames off screen through the camera and saves the
   last one instead.

   Usage: torvane_demo [seconds] [picture.bmp] [start]
   where start is how far round its orbit the camera starts, in degrees (it
   turns one degree a frame, 60 frames a simulated second). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "demo/demo.h"
#include "torvane.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <X11/Xlib.h>
#include <time.h>
#endif

static int failures = 0;

double demoCheck(const char* what, double result) {
    if (result == 0) {
        printf("  %-34s failed: %s\n", what, EngineGetLastError());
        ++failures;
    }
    return result;
}

double demoClock(void) {
#ifdef _WIN32
    LARGE_INTEGER now, rate;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&rate);
    return (double)now.QuadPart / (double)rate.QuadPart;
#else
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec * 1e-9;
#endif
}

static const DemoPart* const parts[] = {
#define DEMO_PART(name) &demo_##name,
#include "parts.inc"
#undef DEMO_PART
};

/* --- the host's own window ------------------------------------------------ */
#ifdef _WIN32
static HWND hostWindow;
static double openWindow(int w, int h) {
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "TorvaneDemoHost";
    RegisterClassA(&wc);
    hostWindow = CreateWindowA("TorvaneDemoHost", "torvane demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, w + 16,
                               h + 39, NULL, NULL, wc.hInstance, NULL);
    return hostWindow ? (double)(size_t)hostWindow : 0;
}
static void pumpWindow(void) {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
static void closeWindow(void) {
    if (hostWindow) DestroyWindow(hostWindow);
}
#else
static Display* display;
static Window hostWindow;
static double openWindow(int w, int h) {
    display = XOpenDisplay(NULL);
    if (!display) return 0;
    hostWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, (unsigned)w, (unsigned)h, 0, 0, 0);
    XStoreName(display, hostWindow, "torvane demo");
    XMapWindow(display, hostWindow);
    XSync(display, False);
    return (double)hostWindow;
}
static void pumpWindow(void) {
    while (display && XPending(display)) {
        XEvent e;
        XNextEvent(display, &e);
    }
}
static void closeWindow(void) {
    if (!display) return;
    XDestroyWindow(display, hostWindow);
    XCloseDisplay(display);
}
#endif

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? atof(argv[1]) : 3.0;
    const char* picture = argc > 2 ? argv[2] : "torvane-demo.bmp";
    const double start = argc > 3 ? atof(argv[3]) : 0;
    const int frames = seconds > 0 && seconds < 3600 ? (int)(seconds * 60) : 180;
    DemoScene scene;
    double window;
    size_t p;
    int frame;

    printf("torvane demo host, library %s\n", EngineGetVersion());
    memset(&scene, 0, sizeof scene);
    scene.width = 640;
    scene.height = 480;
    scene.folder = ".";
    demoCheck("EngineCreate", EngineCreate());
    scene.library = demoCheck("MaterialLibraryCreate", MaterialLibraryCreate());
    demoCheck("MaterialLibraryActivate", MaterialLibraryActivate(scene.library));
    scene.target = demoCheck("DummycubeCreate", DummycubeCreate(0));
    scene.camera = demoCheck("CameraCreate", CameraCreate(0));
    demoCheck("ObjectSetPosition camera", ObjectSetPosition(scene.camera, 0, 3, 8));
    demoCheck("CameraSetTargetObject", CameraSetTargetObject(scene.camera, scene.target));
    if (start == start && start != 0)
        demoCheck("CameraMoveAroundTarget start", CameraMoveAroundTarget(scene.camera, 0, start));

    window = openWindow(scene.width, scene.height);
    if (window != 0) {
        scene.viewer = demoCheck("ViewerCreate", ViewerCreate(0, 0, scene.width, scene.height, window));
        demoCheck("ViewerSetCamera", ViewerSetCamera(scene.viewer, scene.camera));
        demoCheck("ViewerSetBackgroundColor", ViewerSetBackgroundColor(scene.viewer, 0x402010));
        demoCheck("ViewerSetAmbientColor", ViewerSetAmbientColor(scene.viewer, 0x383838));
        demoCheck("ViewerSetAntiAliasing", ViewerSetAntiAliasing(scene.viewer, 2));
    } else {
        printf("  no display: rendering off screen\n");
        demoCheck("MaterialCreate shot", MaterialCreate("shot", ""));
    }

    for (p = 0; p < sizeof parts / sizeof parts[0]; ++p) {
        const int before = failures;
        parts[p]->build(&scene);
        printf("  %-12s %s\n", parts[p]->name, failures == before ? "built" : "built with failures");
    }

    for (frame = 0; frame < frames; ++frame) {
        demoCheck("Update", Update(1.0 / 60.0));
        demoCheck("CameraMoveAroundTarget", CameraMoveAroundTarget(scene.camera, 0, 1.0));
        for (p = 0; p < sizeof parts / sizeof parts[0]; ++p)
            if (parts[p]->frame) parts[p]->frame(&scene, frame / 60.0);
        for (p = 0; p < sizeof parts / sizeof parts[0]; ++p)
            if (parts[p]->beforeRender) parts[p]->beforeRender(&scene);
        if (scene.viewer) {
            demoCheck("ViewerRender", ViewerRender(scene.viewer));
            pumpWindow();
        }
    }

    remove(picture);
    if (scene.viewer) {
        printf("  centre pixel 0x%06X, %.0f frames per second\n",
               (unsigned)ViewerGetPixelColor(scene.viewer, scene.width / 2, scene.height / 2),
               ViewerGetFramesPerSecond(scene.viewer));
        demoCheck("ViewerRenderToFile", ViewerRenderToFile(scene.viewer, picture, scene.width, scene.height));
    } else {
        demoCheck("CameraCopyToTexture", CameraCopyToTexture(scene.camera, "shot", scene.width, scene.height));
        demoCheck("MaterialSaveTexture", MaterialSaveTexture("shot", picture));
    }
    printf("  %d frames rendered, last frame saved as %s\n", frames, picture);

    demoCheck("EngineDestroy", EngineDestroy());
    closeWindow();
    /* A recorded session reads the archive again when it is replayed. */
    if (!getenv("TORVANE_RECORD")) remove("torvane-demo.pak");
    printf(failures ? "demo finished with %d failures\n" : "demo finished\n", failures);
    return failures ? 1 : 0;
}

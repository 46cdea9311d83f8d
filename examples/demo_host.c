/* The demo host: drives torvane only through its exported functions, as a
   scripting host does. It packs a texture into a PAK archive, builds a lit,
   textured scene of primitives inside a window of its own, orbits the camera
   around it for a few seconds and saves the last frame as a BMP picture.
   Without a display it renders the same scene off screen through the camera
   into a texture and saves that instead.

   Usage: torvane_demo [seconds] [picture.bmp] */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "torvane.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <X11/Xlib.h>
#endif

static int failures = 0;

static double check(const char* what, double result) {
    if (result == 0) {
        printf("  %-34s failed: %s\n", what, EngineGetLastError());
        ++failures;
    }
    return result;
}

static void put32(unsigned char* p, int v) {
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

/* A 64 x 64 24-bit checkerboard BMP, in memory. */
static int makeChecker(unsigned char* out) {
    const int w = 64, h = 64, row = w * 3, size = 54 + row * h;
    int x, y;
    memset(out, 0, 54);
    out[0] = 'B';
    out[1] = 'M';
    put32(out + 2, size);
    put32(out + 10, 54);
    put32(out + 14, 40);
    put32(out + 18, w);
    put32(out + 22, h);
    out[26] = 1;
    out[28] = 24;
    put32(out + 34, row * h);
    for (y = 0; y < h; ++y)
        for (x = 0; x < w; ++x) {
            unsigned char* p = out + 54 + y * row + x * 3;
            int light = ((x / 8) + (y / 8)) % 2;
            p[0] = light ? 40 : 200;  /* blue */
            p[1] = light ? 200 : 120; /* green */
            p[2] = light ? 255 : 30;  /* red */
        }
    return size;
}

/* An archive holding the texture as "textures/checker.bmp". */
static int writeArchive(const char* path) {
    static unsigned char picture[54 + 64 * 64 * 3];
    unsigned char header[12], entry[128];
    int pictureSize = makeChecker(picture);
    FILE* f = fopen(path, "wb");
    if (!f) return 0;
    memcpy(header, "PACK", 4);
    put32(header + 4, 12 + pictureSize);
    put32(header + 8, 128);
    memset(entry, 0, sizeof entry);
    strcpy((char*)entry, "textures/checker.bmp");
    put32(entry + 120, 12);
    put32(entry + 124, pictureSize);
    fwrite(header, 1, sizeof header, f);
    fwrite(picture, 1, (size_t)pictureSize, f);
    fwrite(entry, 1, sizeof entry, f);
    return fclose(f) == 0;
}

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
    const char* archive = "torvane-demo.pak";
    const int width = 640, height = 480;
    double library, camera, target, light, cube, sphere, torus, plane, viewer = 0, window;
    int frame, frames = (int)(seconds * 60);

    printf("torvane demo host\n");
    check("EngineCreate", EngineCreate());
    if (!writeArchive(archive)) {
        printf("could not write %s\n", archive);
        return 1;
    }
    check("SetPakArchive", SetPakArchive(archive, 0));

    /* Materials: a texture from inside the archive, and two plain colours. */
    library = check("MaterialLibraryCreate", MaterialLibraryCreate());
    check("MaterialLibraryActivate", MaterialLibraryActivate(library));
    check("MaterialCreate checker", MaterialCreate("checker", "textures/checker.bmp"));
    check("MaterialCreate gold", MaterialCreate("gold", ""));
    check("MaterialSetShininess", MaterialSetShininess("gold", 64));
    check("MaterialSetSpecularColor", MaterialSetSpecularColor("gold", 0xFFFFFF));

    /* The scene: primitives around a target the camera orbits. */
    target = check("DummycubeCreate", DummycubeCreate(0));
    cube = check("CubeCreate", CubeCreate(1.5, 1.5, 1.5, 0));
    check("ObjectSetMaterial cube", ObjectSetMaterial(cube, "checker"));
    sphere = check("SphereCreate", SphereCreate(0.8, 32, 24, 0));
    check("ObjectSetPosition sphere", ObjectSetPosition(sphere, 2.2, 0.2, 0));
    check("ObjectSetMaterial sphere", ObjectSetMaterial(sphere, "gold"));
    torus = check("TorusCreate", TorusCreate(0.25, 0.9, 32, 16, 0));
    check("ObjectSetPosition torus", ObjectSetPosition(torus, -2.2, 0.2, 0));
    plane = check("PlaneCreate", PlaneCreate(0, 8, 8, 4, 4, 0));
    check("ObjectSetPosition plane", ObjectSetPosition(plane, 0, -1, 0));
    check("ObjectRotate plane", ObjectRotate(plane, 90, 0, 0));
    check("ObjectSetMaterial plane", ObjectSetMaterial(plane, "checker"));

    light = check("LightCreate", LightCreate(1, 0));
    check("ObjectSetPosition light", ObjectSetPosition(light, 4, 6, 5));
    check("LightSetDiffuseColor", LightSetDiffuseColor(light, 0xF0F0F0));

    camera = check("CameraCreate", CameraCreate(0));
    check("ObjectSetPosition camera", ObjectSetPosition(camera, 0, 2.5, 7));
    check("CameraSetTargetObject", CameraSetTargetObject(camera, target));

    window = openWindow(width, height);
    if (window != 0) {
        viewer = check("ViewerCreate", ViewerCreate(0, 0, width, height, window));
        check("ViewerSetCamera", ViewerSetCamera(viewer, camera));
        check("ViewerSetBackgroundColor", ViewerSetBackgroundColor(viewer, 0x402010));
        check("ViewerSetAmbientColor", ViewerSetAmbientColor(viewer, 0x303030));
        check("ViewerSetAntiAliasing", ViewerSetAntiAliasing(viewer, 2));
    } else {
        printf("  no display: rendering off screen\n");
    }

    for (frame = 0; frame < frames; ++frame) {
        check("Update", Update(1.0 / 60.0));
        check("CameraMoveAroundTarget", CameraMoveAroundTarget(camera, 0, 1.0));
        check("ObjectRotate cube", ObjectRotate(cube, 0.5, 1.0, 0));
        if (viewer) {
            check("ViewerRender", ViewerRender(viewer));
            pumpWindow();
        }
    }

    remove(picture);
    if (viewer) {
        printf("  centre pixel 0x%06X, %.0f frames per second\n",
               (unsigned)ViewerGetPixelColor(viewer, width / 2, height / 2), ViewerGetFramesPerSecond(viewer));
        printf("  picked at the centre: %s\n",
               ViewerGetPickedObject(viewer, width / 2, height / 2) == cube ? "the cube" : "something else");
        check("ViewerRenderToFile", ViewerRenderToFile(viewer, picture, width, height));
    } else {
        check("MaterialCreate shot", MaterialCreate("shot", ""));
        check("CameraCopyToTexture", CameraCopyToTexture(camera, "shot", width, height));
        check("MaterialSaveTexture", MaterialSaveTexture("shot", picture));
    }
    printf("  %d frames rendered, picture saved as %s\n", frames, picture);

    check("EngineDestroy", EngineDestroy());
    closeWindow();
    /* A recorded session reads the archive again when it is replayed. */
    if (!getenv("TORVANE_RECORD")) remove(archive);
    printf(failures ? "demo finished with %d failures\n" : "demo finished\n", failures);
    return failures ? 1 : 0;
}

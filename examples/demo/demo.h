/* What the demo's parts share. The demo is built from parts, one file each,
   listed in parts.inc: each part adds its family's objects to the scene and
   may move them every frame. A family that lands adds its file here and one
   line to parts.inc; nothing else changes. */
#ifndef TORVANE_DEMO_H
#define TORVANE_DEMO_H

#include "torvane.h"

typedef struct DemoScene {
    double library;  /* the material library, active */
    double camera;   /* orbits `target` */
    double target;
    double viewer;   /* 0 without a display */
    int width, height;
    const char* folder; /* where parts may write the files they load */
} DemoScene;

/* Reports a failed call (a result of 0) with the engine's message, counts it
   for the exit status, and passes the result on. */
double demoCheck(const char* what, double result);

/* Wall-clock seconds from a fixed moment, for measuring frame rates. */
double demoClock(void);

typedef struct DemoPart {
    const char* name;
    void (*build)(DemoScene* scene);
    /* Called once a frame after Update, `seconds` since the start; may be null. */
    void (*frame)(DemoScene* scene, double seconds);
    /* Called once a frame after every part's frame step, just before the
       frame is drawn, when all objects have moved; may be null. */
    void (*beforeRender)(DemoScene* scene);
} DemoPart;

#define DEMO_PART(name) extern const DemoPart demo_##name;
#include "parts.inc"
#undef DEMO_PART

#endif

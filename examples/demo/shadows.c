/* Depth shadows: a memory viewer stands high beside the scene, where a light
   would be, and renders the scene's depths each frame; the viewer's frames
   are darkened where that caster cannot see. Every object casts, but only
   what is drawn before the shadows object receives shadows: the floor, made
   just before, so the objects keep the lighting that shows them from every
   side. Shadows need the window's viewer; without a display this part adds
   nothing. */
#include "demo.h"

static double shadows;

static void build(DemoScene* s) {
    double sun, caster;
    if (!s->viewer) return;
    sun = demoCheck("CameraCreate caster", CameraCreate(0));
    demoCheck("ObjectSetPosition caster", ObjectSetPosition(sun, 4.5, 10, 3.5));
    demoCheck("CameraSetTargetObject caster", CameraSetTargetObject(sun, s->target));
    demoCheck("CameraSetFocal caster", CameraSetFocal(sun, 30));
    /* A depth range just past the scene keeps the caster's depths fine. */
    demoCheck("CameraSetViewDepth caster", CameraSetViewDepth(sun, 24));
    caster = demoCheck("MemoryViewerCreate", MemoryViewerCreate(512, 512));
    demoCheck("MemoryViewerSetCamera", MemoryViewerSetCamera(caster, sun));
    shadows = demoCheck("ZShadowsCreate", ZShadowsCreate(s->viewer, caster, s->width, s->height));
    demoCheck("ZShadowsSetColor", ZShadowsSetColor(shadows, 0x100808, 0.6));
    demoCheck("ZShadowsSetSoft", ZShadowsSetSoft(shadows, 1));
}

/* Every part has moved its objects for the frame. */
static void beforeRender(DemoScene* s) {
    if (shadows) demoCheck("ZShadowsCast", ZShadowsCast(shadows));
    (void)s;
}

const DemoPart demo_shadows = {"shadows", build, 0, beforeRender};

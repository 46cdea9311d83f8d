/* Lights: a lamp that rides on the camera, so whatever side the orbit shows
   is lit, and two fixed lights from opposite sides, warm and cool, so every
   side also keeps its shape and colour. */
#include "demo.h"

static void build(DemoScene* s) {
    double lamp = demoCheck("LightCreate lamp", LightCreate(1, s->camera));
    double warm, cool;
    demoCheck("ObjectSetPosition lamp", ObjectSetPosition(lamp, 1.5, 1.5, 0));
    demoCheck("LightSetDiffuseColor lamp", LightSetDiffuseColor(lamp, 0xB0B0B0));
    demoCheck("LightSetSpecularColor lamp", LightSetSpecularColor(lamp, 0x808080));
    warm = demoCheck("LightCreate warm", LightCreate(1, 0));
    demoCheck("ObjectSetPosition warm", ObjectSetPosition(warm, 6, 5, 4));
    demoCheck("LightSetDiffuseColor warm", LightSetDiffuseColor(warm, 0x5080B0));
    cool = demoCheck("LightCreate cool", LightCreate(1, 0));
    demoCheck("ObjectSetPosition cool", ObjectSetPosition(cool, -6, 4, -5));
    demoCheck("LightSetDiffuseColor cool", LightSetDiffuseColor(cool, 0xA07050));
}

const DemoPart demo_lights = {"lights", build, 0, 0};

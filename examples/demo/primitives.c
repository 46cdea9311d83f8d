/* Primitives around the target: a turning checkered cube in the middle, a
   gold sphere, a glass torus and a ring of small solids. The floor under
   them is the part floor.c. */
#include <math.h>

#include "demo.h"

static double cube, torus;

static void build(DemoScene* s) {
    double sphere, ring;
    int i;
    cube = demoCheck("CubeCreate", CubeCreate(1.5, 1.5, 1.5, 0));
    demoCheck("ObjectSetMaterial cube", ObjectSetMaterial(cube, "checker"));
    sphere = demoCheck("SphereCreate", SphereCreate(0.8, 32, 24, 0));
    demoCheck("ObjectSetPosition sphere", ObjectSetPosition(sphere, 2.4, 0.2, 0));
    demoCheck("ObjectSetMaterial sphere", ObjectSetMaterial(sphere, "gold"));
    torus = demoCheck("TorusCreate", TorusCreate(0.25, 0.9, 32, 16, 0));
    demoCheck("ObjectSetPosition torus", ObjectSetPosition(torus, -2.4, 0.2, 0));
    demoCheck("ObjectSetMaterial torus", ObjectSetMaterial(torus, "glass"));
    /* A ring of cones and cylinders under one dummy cube, turned as one. */
    ring = demoCheck("DummycubeCreate ring", DummycubeCreate(0));
    for (i = 0; i < 8; ++i) {
        const double a = i * 3.14159265358979 / 4;
        double solid = i % 2 ? ConeCreate(0.3, 0.7, 16, 1, 1, ring) : CylinderCreate(0.2, 0.2, 0.7, 16, 1, 1, ring);
        demoCheck("ring solid", solid);
        demoCheck("ObjectSetPosition ring solid", ObjectSetPosition(solid, 4.2 * cos(a), -0.65, 4.2 * sin(a)));
    }
    (void)s;
}

static void frame(DemoScene* s, double seconds) {
    demoCheck("ObjectRotate cube", ObjectRotate(cube, 0.5, 1.0, 0));
    demoCheck("ObjectRotate torus", ObjectRotate(torus, 0, 0, 1.5));
    (void)s;
    (void)seconds;
}

const DemoPart demo_primitives = {"primitives", build, frame, 0};

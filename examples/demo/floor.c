/* The floor: a plane whose checker texture repeats six times each way. It is
   its own part so that it can be made before the shadows object, which
   darkens only what is drawn before it: the shadows fall on the floor and
   leave the objects' own lighting as it is. */
#include "demo.h"

static void build(DemoScene* s) {
    double plane = demoCheck("PlaneCreate", PlaneCreate(1, 12, 12, 6, 6, 0));
    demoCheck("ObjectSetPosition plane", ObjectSetPosition(plane, 0, -1, 0));
    demoCheck("ObjectRotate plane", ObjectRotate(plane, 90, 0, 0));
    demoCheck("ObjectSetMaterial plane", ObjectSetMaterial(plane, "checker"));
    (void)s;
}

const DemoPart demo_floor = {"floor", build, 0, 0};

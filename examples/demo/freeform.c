/* A freeform: a model file written by the demo (a faceted gem in OBJ
   format) and read back by the engine's reader, turning on its own. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "demo.h"

static double gem;

/* An octagonal gem: a crown of 8 quads over a pavilion of 8 triangles. */
static int writeGem(const char* path) {
    const int n = 8;
    int i;
    FILE* f = fopen(path, "w");
    if (!f) return 0;
    fprintf(f, "# a gem written by the torvane demo\nv 0 0.35 0\n");
    for (i = 0; i < n; ++i) {
        const double a = i * 6.28318530717959 / n;
        fprintf(f, "v %.4f 0.25 %.4f\n", 0.35 * cos(a), 0.35 * sin(a));
    }
    for (i = 0; i < n; ++i) {
        const double a = (i + 0.5) * 6.28318530717959 / n;
        fprintf(f, "v %.4f 0 %.4f\n", 0.6 * cos(a), 0.6 * sin(a));
    }
    fprintf(f, "v 0 -0.7 0\n");
    for (i = 0; i < n; ++i) fprintf(f, "f 1 %d %d\n", 2 + (i + 1) % n, 2 + i);              /* table */
    for (i = 0; i < n; ++i)                                                                   /* crown */
        fprintf(f, "f %d %d %d %d\n", 2 + i, 2 + (i + 1) % n, 2 + n + i, 2 + n + (i + n - 1) % n);
    for (i = 0; i < n; ++i) fprintf(f, "f %d %d %d\n", 2 + n + i, 2 + 2 * n, 2 + n + (i + n - 1) % n); /* pavilion */
    return fclose(f) == 0;
}

static void build(DemoScene* s) {
    char path[512];
    snprintf(path, sizeof path, "%s/torvane-demo-gem.obj", s->folder);
    if (!writeGem(path)) {
        demoCheck("writing the demo's model", 0);
        return;
    }
    gem = demoCheck("FreeformCreate", FreeformCreate(path, s->library, 0, 0));
    demoCheck("ObjectSetPosition gem", ObjectSetPosition(gem, 0, 1.9, 0));
    demoCheck("ObjectSetScale gem", ObjectSetScale(gem, 1.4, 1.4, 1.4));
    demoCheck("ObjectSetMaterial gem", ObjectSetMaterial(gem, "gold"));
    /* A recorded session loads the model again when it is replayed. */
    if (!getenv("TORVANE_RECORD")) remove(path);
}

static void frame(DemoScene* s, double seconds) {
    demoCheck("ObjectRotate gem", ObjectRotate(gem, 0, 2.0, 0));
    (void)s;
    (void)seconds;
}

const DemoPart demo_freeform = {"freeform", build, frame, 0};

/* Terrain: a valley with hills round it, from a height map (a grey BMP the
   demo writes itself), under the floor and everything on it. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "demo.h"

enum { SIDE = 64 };
static const double spacing = 0.8; /* world units between samples */

static void put32(unsigned char* p, long v) {
    p[0] = (unsigned char)v, p[1] = (unsigned char)(v >> 8), p[2] = (unsigned char)(v >> 16),
    p[3] = (unsigned char)(v >> 24);
}

/* A 24-bit BMP of SIDE x SIDE pixels whose colours `pixel` gives. */
static int writeBmp(const char* path, void (*pixel)(int x, int y, unsigned char bgr[3])) {
    static unsigned char file[54 + SIDE * SIDE * 3];
    int x, y;
    FILE* f;
    memset(file, 0, 54);
    file[0] = 'B', file[1] = 'M';
    put32(file + 2, (long)sizeof file);
    put32(file + 10, 54), put32(file + 14, 40), put32(file + 18, SIDE), put32(file + 22, SIDE);
    file[26] = 1, file[28] = 24;
    put32(file + 34, SIDE * SIDE * 3);
    for (y = 0; y < SIDE; ++y)
        for (x = 0; x < SIDE; ++x) pixel(x, y, file + 54 + (y * SIDE + x) * 3);
    f = fopen(path, "wb");
    if (!f) return 0;
    fwrite(file, 1, sizeof file, f);
    return fclose(f) == 0;
}

/* Grey g stands at g - 128 height units: the flat middle (g 100) lies just
   below the floor, and rolling hills rise from beyond the floor's edge. */
static void height(int x, int y, unsigned char bgr[3]) {
    const double dx = (x - SIDE / 2) * spacing, dy = (y - SIDE / 2) * spacing;
    const double r = sqrt(dx * dx + dy * dy);
    const double rise = r < 9 ? 0 : (r - 9) * 7;
    const double ripple = r < 9 ? 0 : 10 * sin(x * 0.4) * cos(y * 0.3);
    double g = 100 + rise + ripple;
    if (g > 255) g = 255;
    if (g < 0) g = 0;
    bgr[0] = bgr[1] = bgr[2] = (unsigned char)g;
}

/* Mottled greens for the hills' own material. */
static void grass(int x, int y, unsigned char bgr[3]) {
    const int n = (x * 37 + y * 91 + (x * y) % 13) % 23;
    bgr[0] = (unsigned char)(40 + n), bgr[1] = (unsigned char)(120 + 2 * n), bgr[2] = (unsigned char)(60 + n);
}

static void build(DemoScene* s) {
    char path[512], texture[512];
    double hds, terrain;
    snprintf(path, sizeof path, "%s/torvane-demo-heights.bmp", s->folder);
    snprintf(texture, sizeof texture, "%s/torvane-demo-grass.bmp", s->folder);
    if (!writeBmp(path, height) || !writeBmp(texture, grass)) {
        demoCheck("writing the demo's height map", 0);
        return;
    }
    hds = demoCheck("BmpHDSCreate", BmpHDSCreate(path));
    demoCheck("MaterialCreate grass", MaterialCreate("grass", texture));
    /* A recorded session reads them again when it is replayed. */
    if (!getenv("TORVANE_RECORD")) remove(path), remove(texture);
    demoCheck("BmpHDSSetInfiniteWarp", BmpHDSSetInfiniteWarp(hds, 0));
    terrain = demoCheck("TerrainCreate", TerrainCreate(0));
    demoCheck("TerrainSetHeightData", TerrainSetHeightData(terrain, hds));
    demoCheck("TerrainSetTileSize", TerrainSetTileSize(terrain, 16));
    demoCheck("TerrainSetTilesPerTexture", TerrainSetTilesPerTexture(terrain, 0.5));
    demoCheck("TerrainSetQualityDistance", TerrainSetQualityDistance(terrain, 30));
    /* Samples lie in the terrain's XY plane with heights along its Z axis:
       turned so that Z is up (the hills rise), and scaled so that a height unit is small. */
    demoCheck("ObjectRotate terrain", ObjectRotate(terrain, 90, 0, 0));
    demoCheck("ObjectSetScale terrain", ObjectSetScale(terrain, spacing, spacing, 0.03));
    demoCheck("ObjectSetPosition terrain",
              ObjectSetPosition(terrain, -SIDE / 2 * spacing, -0.3, SIDE / 2 * spacing));
    demoCheck("ObjectSetMaterial terrain", ObjectSetMaterial(terrain, "grass"));
}

const DemoPart demo_terrain = {"terrain", build, 0, 0};

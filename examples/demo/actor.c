/* An actor: Sydney from the Debian test models when they are installed,
   running through her animation; otherwise a small model the demo writes
   itself (a spinning top whose waist bobs), so the demo runs anywhere. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "demo.h"

static double actor;
static const char* const sydney = "/usr/share/assimp/models/MD2/sydney.md2";
static const char* const sydneySkin = "/usr/share/assimp/models/MD2/sydney.bmp";

static void put32(unsigned char* p, long v) {
    p[0] = (unsigned char)v, p[1] = (unsigned char)(v >> 8), p[2] = (unsigned char)(v >> 16),
    p[3] = (unsigned char)(v >> 24);
}

static void put16(unsigned char* p, int v) { p[0] = (unsigned char)v, p[1] = (unsigned char)(v >> 8); }

static void putFloat(unsigned char* p, float v) {
    unsigned long bits;
    memcpy(&bits, &v, 4 < sizeof bits ? 4 : sizeof bits);
    put32(p, (long)bits);
}

/* A Quake II model of 6 vertices and 8 triangles (an octahedron) over 8
   frames named bob01..bob08: the waist rises and falls once over them. */
enum { VERTS = 6, TRIS = 8, FRAMES = 8, FRAME_SIZE = 40 + 4 * VERTS };
static int writeTop(const char* path) {
    static const int tris[TRIS][3] = {{0, 2, 1}, {0, 3, 2}, {0, 4, 3}, {0, 1, 4},
                                      {5, 1, 2}, {5, 2, 3}, {5, 3, 4}, {5, 4, 1}};
    static const int waves[FRAMES] = {0, 3, 5, 6, 5, 3, 0, -2};
    unsigned char file[68 + 4 * 3 + 12 * TRIS + FRAME_SIZE * FRAMES + 4];
    unsigned char* p = file + 68;
    const long ofsSt = 68, ofsTris = ofsSt + 12, ofsFrames = ofsTris + 12 * TRIS,
               ofsGl = ofsFrames + FRAME_SIZE * FRAMES, ofsEnd = ofsGl + 4;
    int i, j;
    FILE* f;
    memset(file, 0, sizeof file);
    memcpy(file, "IDP2", 4);
    put32(file + 4, 8);
    put32(file + 8, 8), put32(file + 12, 8);  /* skin size */
    put32(file + 16, FRAME_SIZE);
    put32(file + 20, 0), put32(file + 24, VERTS), put32(file + 28, 3), put32(file + 32, TRIS);
    put32(file + 36, 1), put32(file + 40, FRAMES);
    put32(file + 44, ofsSt), put32(file + 48, ofsSt), put32(file + 52, ofsTris);
    put32(file + 56, ofsFrames), put32(file + 60, ofsGl), put32(file + 64, ofsEnd);
    put16(p, 0), put16(p + 2, 0), put16(p + 4, 8), put16(p + 6, 0), put16(p + 8, 4), put16(p + 10, 8);
    p += 12;
    for (i = 0; i < TRIS; ++i, p += 12)
        for (j = 0; j < 3; ++j) put16(p + 2 * j, tris[i][j]), put16(p + 6 + 2 * j, j);
    for (i = 0; i < FRAMES; ++i, p += FRAME_SIZE) {
        /* Coordinates in bytes, 0..255, over a box of 2 units: z is up. */
        static const int xy[4][2] = {{255, 128}, {128, 255}, {0, 128}, {128, 0}};
        const int waist = 110 + 10 * waves[i];
        putFloat(p, 2.0f / 255), putFloat(p + 4, 2.0f / 255), putFloat(p + 8, 2.0f / 255);
        putFloat(p + 12, -1), putFloat(p + 16, -1), putFloat(p + 20, 0);
        snprintf((char*)p + 24, 16, "bob%02d", i + 1);
        p[40] = 128, p[41] = 128, p[42] = 255;
        for (j = 0; j < 4; ++j) p[44 + 4 * j] = (unsigned char)xy[j][0], p[45 + 4 * j] = (unsigned char)xy[j][1],
                                 p[46 + 4 * j] = (unsigned char)waist;
        p[60] = 128, p[61] = 128, p[62] = 0;
    }
    f = fopen(path, "wb");
    if (!f) return 0;
    fwrite(file, 1, sizeof file, f);
    return fclose(f) == 0;
}

static void build(DemoScene* s) {
    char path[512];
    FILE* probe = fopen(sydney, "rb");
    const int real = probe != 0;
    if (probe) fclose(probe);
    if (real) {
        snprintf(path, sizeof path, "%s", sydney);
    } else {
        snprintf(path, sizeof path, "%s/torvane-demo-top.md2", s->folder);
        if (!writeTop(path)) {
            demoCheck("writing the demo's actor", 0);
            return;
        }
    }
    actor = demoCheck("ActorCreate", ActorCreate(path, s->library, 0));
    if (!real && !getenv("TORVANE_RECORD")) remove(path);
    if (!actor) return;
    if (real) {
        /* Sydney stands on her Z axis, about 56 units tall, facing +X. */
        demoCheck("MaterialCreate sydney", MaterialCreate("sydney", sydneySkin));
        demoCheck("ObjectSetMaterial actor", ObjectSetMaterial(actor, "sydney"));
        demoCheck("ObjectSetScale actor", ObjectSetScale(actor, 0.04, 0.04, 0.04));
        /* Her second animation is her run (frames run001..run006). */
        demoCheck("ActorSwitchToAnimation run", ActorSwitchToAnimation(actor, 1, 0));
    } else {
        demoCheck("ObjectSetMaterial actor", ObjectSetMaterial(actor, "sydney"));
        demoCheck("ObjectSetScale actor", ObjectSetScale(actor, 0.9, 0.9, 0.9));
    }
    demoCheck("ObjectRotate actor", ObjectRotate(actor, 90, real ? 60 : 0, 0));
    demoCheck("ObjectSetPosition actor", ObjectSetPosition(actor, 3.3, real ? 0 : -1, 1.6));
    demoCheck("ActorSetFrameInterpolation", ActorSetFrameInterpolation(actor, 1));
}

const DemoPart demo_actor = {"actor", build, 0, 0};

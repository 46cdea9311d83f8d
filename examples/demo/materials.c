/* Materials: a checkerboard texture packed into a PAK archive and read back
   through it, a shiny gold and a transparent blue glass. */
#include <stdio.h>
#include <string.h>

#include "demo.h"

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

static void build(DemoScene* s) {
    char archive[512];
    snprintf(archive, sizeof archive, "%s/torvane-demo.pak", s->folder);
    if (!writeArchive(archive)) {
        demoCheck("writing the demo's archive", 0);
        return;
    }
    demoCheck("SetPakArchive", SetPakArchive(archive, 0));
    demoCheck("MaterialCreate checker", MaterialCreate("checker", "textures/checker.bmp"));
    demoCheck("MaterialCreate gold", MaterialCreate("gold", ""));
    demoCheck("MaterialSetShininess gold", MaterialSetShininess("gold", 64));
    demoCheck("MaterialSetSpecularColor gold", MaterialSetSpecularColor("gold", 0xFFFFFF));
    demoCheck("MaterialCreate glass", MaterialCreate("glass", ""));
    demoCheck("MaterialSetBlendingMode glass", MaterialSetBlendingMode("glass", 2));
}

const DemoPart demo_materials = {"materials", build, 0, 0};

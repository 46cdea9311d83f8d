/* Materials: textures packed into a PAK archive and read back through it:
   a checkerboard, a shiny gold and an additive blue glass. */
#include <stdio.h>
#include <string.h>

#include "demo.h"

static void put32(unsigned char* p, int v) {
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

/* A size x size 24-bit checkerboard BMP of squares of `square` pixels in
   the colours a and b (red, green, blue), in memory; returns its length. */
static int makeChecker(unsigned char* out, int size, int square, const unsigned char* a, const unsigned char* b) {
    const int row = size * 3, length = 54 + row * size;
    int x, y;
    memset(out, 0, 54);
    out[0] = 'B';
    out[1] = 'M';
    put32(out + 2, length);
    put32(out + 10, 54);
    put32(out + 14, 40);
    put32(out + 18, size);
    put32(out + 22, size);
    out[26] = 1;
    out[28] = 24;
    put32(out + 34, row * size);
    for (y = 0; y < size; ++y)
        for (x = 0; x < size; ++x) {
            unsigned char* p = out + 54 + y * row + x * 3;
            const unsigned char* c = ((x / square) + (y / square)) % 2 ? a : b;
            p[0] = c[2];
            p[1] = c[1];
            p[2] = c[0];
        }
    return length;
}

/* An archive of three textures: the checkerboard, and plain gold and blue
   pictures that give the lit gold and the glass their colour (the materials
   take their colour from their texture). */
static int writeArchive(const char* path) {
    static const unsigned char yellow[3] = {255, 200, 40}, blue[3] = {30, 120, 200};
    static const unsigned char gold[3] = {255, 196, 72}, glass[3] = {70, 150, 255};
    static unsigned char pictures[3][54 + 64 * 64 * 3];
    static const char* const names[3] = {"textures/checker.bmp", "textures/gold.bmp", "textures/glass.bmp"};
    int sizes[3], offset = 12, i;
    unsigned char header[12], entry[128];
    FILE* f;
    sizes[0] = makeChecker(pictures[0], 64, 8, yellow, blue);
    sizes[1] = makeChecker(pictures[1], 8, 8, gold, gold);
    sizes[2] = makeChecker(pictures[2], 8, 8, glass, glass);
    f = fopen(path, "wb");
    if (!f) return 0;
    memcpy(header, "PACK", 4);
    put32(header + 4, 12 + sizes[0] + sizes[1] + sizes[2]);
    put32(header + 8, 3 * 128);
    fwrite(header, 1, sizeof header, f);
    for (i = 0; i < 3; ++i) fwrite(pictures[i], 1, (size_t)sizes[i], f);
    for (i = 0; i < 3; ++i) {
        memset(entry, 0, sizeof entry);
        strcpy((char*)entry, names[i]);
        put32(entry + 120, offset);
        put32(entry + 124, sizes[i]);
        offset += sizes[i];
        fwrite(entry, 1, sizeof entry, f);
    }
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
    demoCheck("MaterialCreate gold", MaterialCreate("gold", "textures/gold.bmp"));
    demoCheck("MaterialSetShininess gold", MaterialSetShininess("gold", 64));
    demoCheck("MaterialSetSpecularColor gold", MaterialSetSpecularColor("gold", 0xFFFFFF));
    demoCheck("MaterialCreate glass", MaterialCreate("glass", "textures/glass.bmp"));
    demoCheck("MaterialSetBlendingMode glass", MaterialSetBlendingMode("glass", 2));
}

const DemoPart demo_materials = {"materials", build, 0, 0};

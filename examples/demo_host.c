/* The demo host: drives torvane only through its exported functions, as a
   scripting host does. It creates the engine, writes and mounts a small PAK
   archive, steps time and reports what each call answered. */
#include <stdio.h>
#include <string.h>

#include "torvane.h"

static int check(const char* what, double result) {
    if (result == 0) {
        printf("%-28s failed: %s\n", what, EngineGetLastError());
        return 0;
    }
    printf("%-28s -> %g\n", what, result);
    return 1;
}

static void put32(unsigned char* p, int v) {
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

/* An archive holding one text file, "readme/hello.txt". */
static int writeDemoArchive(const char* path) {
    static const char text[] = "Hello from inside a PAK archive.\n";
    unsigned char header[12], entry[128];
    int textLen = (int)strlen(text);
    FILE* f = fopen(path, "wb");
    if (!f) return 0;
    memcpy(header, "PACK", 4);
    put32(header + 4, 12 + textLen);
    put32(header + 8, 128);
    memset(entry, 0, sizeof entry);
    strcpy((char*)entry, "readme/hello.txt");
    put32(entry + 120, 12);
    put32(entry + 124, textLen);
    fwrite(header, 1, sizeof header, f);
    fwrite(text, 1, (size_t)textLen, f);
    fwrite(entry, 1, sizeof entry, f);
    return fclose(f) == 0;
}

int main(int argc, char** argv) {
    const char* archive = argc > 1 ? argv[1] : "torvane-demo.pak";
    int ok = 1, frame;

    printf("torvane demo host\n");
    ok &= check("EngineCreate", EngineCreate());
    ok &= check("EngineSetObjectsSorting(3)", EngineSetObjectsSorting(3));
    ok &= check("EngineSetCulling(2)", EngineSetCulling(2));
    if (!writeDemoArchive(archive)) {
        printf("could not write %s\n", archive);
        return 1;
    }
    ok &= check("SetPakArchive", SetPakArchive(archive, 0));
    /* A file that is not an archive fails with a message, and the engine carries on. */
    if (SetPakArchive("no-such-archive.pak", 0) == 0)
        printf("%-28s failed as expected: %s\n", "SetPakArchive(missing)", EngineGetLastError());
    for (frame = 0; frame < 3; ++frame) ok &= check("Update(1/60)", Update(1.0 / 60.0));
    ok &= check("TrisRendered", TrisRendered());
    ok &= check("EngineDestroy", EngineDestroy());
    remove(archive);
    printf(ok ? "demo finished\n" : "demo finished with failures\n");
    return ok ? 0 : 1;
}

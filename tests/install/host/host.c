/* A tiny host built against an installed torvane: the header's version must
   be the library's, a creator gives a handle, and a failing call says why. */
#include <stdio.h>
#include <string.h>

#include <torvane.h>

int main(void) {
    int failures = 0;
    double cube;
#define CHECK(ok, what)                                  \
    do {                                                 \
        if (!(ok)) {                                     \
            printf("FAIL %s\n", what);                   \
            ++failures;                                  \
        } else {                                         \
            printf("ok   %s\n", what);                   \
        }                                                \
    } while (0)

    CHECK(strcmp(EngineGetVersion(), TORVANE_VERSION_STRING) == 0, "the library is the header's version");
    CHECK(TORVANE_VERSION == TORVANE_VERSION_MAJOR * 10000 + TORVANE_VERSION_MINOR * 100 + TORVANE_VERSION_PATCH,
          "TORVANE_VERSION is made of its parts");
    CHECK(EngineCreate() == 1, "EngineCreate returns 1");
    cube = CubeCreate(1, 1, 1, 0);
    CHECK(cube > 0, "CubeCreate gives a handle");
    CHECK(CameraSetFocal(cube, 50) == 0 && strstr(EngineGetLastError(), "camera") != NULL,
          "a cube is not a camera, and the message says so");
    CHECK(EngineDestroy() == 1, "EngineDestroy returns 1");
    printf("torvane %s: %d failures\n", EngineGetVersion(), failures);
    return failures != 0;
}

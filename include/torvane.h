/* torvane: the public interface. Generated from src/exports/exports.txt; do not edit. */
#ifndef TORVANE_H
#define TORVANE_H

/* Every export takes 8-byte reals and 8-bit text pointers and returns a real,
   or for a text result a pointer that is never null. On 32-bit Windows the
   calling convention is stdcall with undecorated names. A failed call returns
   0 (or an empty text) and leaves its message for EngineGetLastError. */
#if defined(_WIN32) && !defined(_WIN64)
#define TV_CALL __stdcall
#else
#define TV_CALL
#endif
#if defined(TORVANE_BUILDING) && !defined(_WIN32)
#define TV_API __attribute__((visibility("default")))
#else
#define TV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Engine */
TV_API double TV_CALL EngineCreate(void);                                  /* Builds the engine-wide state: scene, cadencer, memory viewer, holder. Returns 1. */
TV_API double TV_CALL EngineDestroy(void);                                 /* Frees the scene and everything it owns; every handle becomes stale. Returns 1. */
TV_API double TV_CALL EngineSetObjectsSorting(double sorting);             /* 0 inherited, 1 none, 2 farthest first, 3 blended last, 4 nearest first. */
TV_API double TV_CALL EngineSetCulling(double culling);                    /* 0 inherited, 1 none, 2 object based, 3 hierarchical. */
TV_API double TV_CALL EngineGetMaxTextureUnits(void);                      /* Always 0. */
TV_API double TV_CALL EngineGetMaxTextureSize(void);                       /* Always 0. */
TV_API double TV_CALL SetPakArchive(const char* fileName, double unused);  /* Mounts a PAK archive that later file loads consult first. */
TV_API double TV_CALL Update(double step);                                 /* Advances the scene and the cadencer by one time step in seconds. */
TV_API double TV_CALL TrisRendered(void);                                  /* Always 1: the engine counts no triangles. */
TV_API const char* TV_CALL EngineGetLastError(void);                       /* The message of the last failed call, or an empty text. */

#ifdef __cplusplus
}
#endif

#endif /* TORVANE_H */

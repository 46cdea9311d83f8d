/* torvane: the public interface. Generated from the export table in src/exports/ (one file per family); do not edit. */
#ifndef TORVANE_H
#define TORVANE_H

/* The version of the interface this header declares; EngineGetVersion returns
   the version of the library actually loaded, as text. */
#define TORVANE_VERSION_MAJOR 0
#define TORVANE_VERSION_MINOR 1
#define TORVANE_VERSION_PATCH 0
#define TORVANE_VERSION_STRING "0.1.0"
#define TORVANE_VERSION (TORVANE_VERSION_MAJOR * 10000 + TORVANE_VERSION_MINOR * 100 + TORVANE_VERSION_PATCH)

/* Conventions

   Every export takes 8-byte reals and 8-bit text pointers and returns a real, or for a text result
   a pointer that is never null. On 32-bit Windows the calling convention is stdcall with
   undecorated names (8 bytes of argument block per real, 4 per text).

   Failures: a call that fails returns 0 (or an empty text) and leaves its message for
   EngineGetLastError; no argument, handle or file can crash the host. What a call did before it
   failed stays done.

   Handles: objects come back as small positive numbers that name them until EngineDestroy;
   materials are named by text within the active material library instead.

   Units: angles in degrees, distances in scene units, times in seconds. Pixel positions count y
   from the top or from the bottom edge: each export's comment says which.

   Argument kinds (the names of the parameters say what each one is):
     real    used unchanged
     int     truncated toward zero, low 32 bits as a signed integer; NaN and reals beyond 64 bits
             give 0
     single  rounded to the nearest single-precision value
     handle  an object's handle, checked for its kind on every use; 0 names no object
     parent  the handle of the scene object to go under; 0 for the scene's root
     flag    an integer of which only the lowest 8 bits count: non-zero is true (so 256 is false)
     colour  an integer 0x00BBGGRR (red in the low byte); a negative value names a system colour by
             its low byte
     alpha   the alpha of the colour given just before it, as a single
     mode    a code from the table in the export's description; a code that matches no row changes
             nothing
     index   which component of a computed vector to return: 0 X, 1 Y, 2 Z, 3 W
     text    a null-terminated 8-bit string, copied before use; a null pointer is an empty text

   Results:
     real    setters and actions give 1, creators the new handle, getters their value; 0 on failure
     text    a pointer into engine-owned text, never null (copy it before the next call); empty on
             failure

   Families, in this order: Engine, Frame statistics, Viewer, Camera, Memory viewer, Depth shadows,
   Object, Dummy cube, Primitives, Light, Sprite, Fonts and text, Freeform, Actor, Animation
   blending, tag lists and Quake 3 animation sets, Material library and materials, Procedural noise
   materials, Shaders, Bitmap height data, Terrain, Thor effects, Blur. */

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
TV_API double TV_CALL EngineCreate(void);                                                                                                                               /* Builds the engine-wide state: scene, cadencer, memory viewer, holder. Returns 1. */
TV_API double TV_CALL EngineDestroy(void);                                                                                                                              /* Frees the scene and everything it owns; every handle becomes stale. Returns 1. */
TV_API double TV_CALL EngineSetObjectsSorting(double sorting);                                                                                                          /* 0 inherited, 1 none, 2 farthest first, 3 blended last, 4 nearest first. */
TV_API double TV_CALL EngineSetCulling(double culling);                                                                                                                 /* 0 inherited, 1 none, 2 object based, 3 hierarchical. */
TV_API double TV_CALL EngineGetMaxTextureUnits(void);                                                                                                                   /* Always 0. */
TV_API double TV_CALL EngineGetMaxTextureSize(void);                                                                                                                    /* Always 0. */
TV_API double TV_CALL SetPakArchive(const char* fileName, double unused);                                                                                               /* Mounts a PAK archive that later file loads consult first. */
TV_API double TV_CALL Update(double step);                                                                                                                              /* Advances the scene and the cadencer by one time step in seconds. */
TV_API double TV_CALL TrisRendered(void);                                                                                                                               /* Always 1: the engine counts no triangles. */
TV_API const char* TV_CALL EngineGetLastError(void);                                                                                                                    /* The message of the last failed call, or an empty text. */
TV_API const char* TV_CALL EngineGetVersion(void);                                                                                                                      /* The library's version as text, MAJOR.MINOR.PATCH (the header's TORVANE_VERSION_STRING). */

/* Frame statistics */
TV_API double TV_CALL ViewerGetFrameTriangles(double viewer);                                                                                                           /* Triangles the last frame sent to the driver. */
TV_API double TV_CALL ViewerGetFrameDrawCalls(double viewer);                                                                                                           /* Draw calls of the last frame (a replayed display list counts the calls it holds). */
TV_API double TV_CALL ViewerGetFrameObjectsDrawn(double viewer);                                                                                                        /* Objects whose drawing sent the driver a draw call (an amalgamated group counts once). */
TV_API double TV_CALL ViewerGetFrameObjectsCulled(double viewer);                                                                                                       /* Objects the last frame skipped as outside the view (culling on). */
TV_API double TV_CALL ViewerGetFrameWalkTime(double viewer);                                                                                                            /* Milliseconds the last frame spent walking the scene (matrices, culling, materials). */
TV_API double TV_CALL ViewerGetFrameDrawTime(double viewer);                                                                                                            /* Milliseconds the last frame spent clearing and in the objects' drawing calls. */
TV_API double TV_CALL ViewerGetFramePresentTime(double viewer);                                                                                                         /* Milliseconds from the end of drawing until the frame was on the window. */

/* Viewer */
TV_API double TV_CALL ViewerCreate(double top, double left, double width, double height, double window);                                                                /* A viewer inside the host window (0: none). Returns its handle. */
TV_API double TV_CALL ViewerSetCamera(double viewer, double camera);                                                                                                    /* The camera the viewer draws through (0: none). */
TV_API double TV_CALL ViewerEnableVSync(double viewer, double vsync);                                                                                                   /* 0 swaps wait for the vertical retrace, 1 they do not. */
TV_API double TV_CALL ViewerRender(double viewer);                                                                                                                      /* Renders one frame. */
TV_API double TV_CALL ViewerRenderToFile(double viewer, const char* fileName, double width, double height);                                                             /* Renders a width x height picture and saves it as BMP ("": ask for a name). */
TV_API double TV_CALL ViewerResize(double viewer, double top, double left, double width, double height);                                                                /* Places and sizes the viewer within the host window. */
TV_API double TV_CALL ViewerSetVisible(double viewer, double visible);                                                                                                  /* Shows or hides the viewer. */
TV_API double TV_CALL ViewerGetPixelColor(double viewer, double x, double y);                                                                                           /* Colour 0x00BBGGRR of a pixel of the last frame (y from the top, 1..height). */
TV_API double TV_CALL ViewerGetPixelDepth(double viewer, double x, double y);                                                                                           /* Depth 0..1 of a pixel of the last frame (y from the top). */
TV_API double TV_CALL ViewerSetLighting(double viewer, double lighting);                                                                                                /* Off: the scene is drawn unlit. */
TV_API double TV_CALL ViewerSetBackgroundColor(double viewer, double color);                                                                                            /* The colour the frame is cleared to. */
TV_API double TV_CALL ViewerSetAmbientColor(double viewer, double color);                                                                                               /* The ambient light of the scene. */
TV_API double TV_CALL ViewerEnableFog(double viewer, double fog);                                                                                                       /* Linear fog on or off. */
TV_API double TV_CALL ViewerSetFogColor(double viewer, double color);                                                                                                   /* The colour of the fog. */
TV_API double TV_CALL ViewerSetFogDistance(double viewer, double fogStart, double fogEnd);                                                                              /* Distances from the camera where the fog begins and is full. */
TV_API double TV_CALL ViewerScreenToWorld(double viewer, double x, double y, double index);                                                                             /* World point on the near plane under a pixel (y from the top). */
TV_API double TV_CALL ViewerWorldToScreen(double viewer, double x, double y, double z, double index);                                                                   /* Pixel position (y from the bottom) and depth of a world point. */
TV_API double TV_CALL ViewerCopyToTexture(double viewer, const char* materialName);                                                                                     /* Copies the last frame into the material's texture. */
TV_API double TV_CALL ViewerGetFramesPerSecond(double viewer);                                                                                                          /* Average frame rate since the first frame; 0 before it. */
TV_API double TV_CALL ViewerGetPickedObject(double viewer, double x, double y);                                                                                         /* The nearest object under a pixel (y from the top); 0 for none. */
TV_API double TV_CALL ViewerGetPickedObjectsList(double viewer, double x1, double y1, double x2, double y2, double count, double index);                                /* The index-th object, nearest first, in a rectangle; 0 for none. */
TV_API double TV_CALL ViewerScreenToVector(double viewer, double x, double y, double index);                                                                            /* Direction from the camera through a pixel (y from the bottom). */
TV_API double TV_CALL ViewerVectorToScreen(double viewer, double x, double y, double z, double index);                                                                  /* Pixel position of the camera position plus a vector. */
TV_API double TV_CALL ViewerPixelToDistance(double viewer, double x, double y);                                                                                         /* Distance from the camera to the surface seen at a pixel. */
TV_API double TV_CALL ViewerSetAntiAliasing(double viewer, double antialiasing);                                                                                        /* 0 default, 1 none, 2 2x, 3 2x HQ, 4 4x, 5 4x HQ. */

/* Camera */
TV_API double TV_CALL CameraCreate(double parent);                                                                                                                      /* A camera under the parent (0: the scene root). Returns its handle. */
TV_API double TV_CALL CameraSetStyle(double camera, double style);                                                                                                      /* 0 perspective, 1 orthogonal, 2 2D orthogonal, 3 infinite perspective. */
TV_API double TV_CALL CameraSetFocal(double camera, double focal);                                                                                                      /* Focal length (0 or less becomes 1). */
TV_API double TV_CALL CameraSetSceneScale(double camera, double scale);                                                                                                 /* Scene scale (0 becomes 1). */
TV_API double TV_CALL CameraScaleScene(double camera, double scale);                                                                                                    /* Adds to the scene scale. */
TV_API double TV_CALL CameraSetViewDepth(double camera, double depth);                                                                                                  /* Depth of view: far plane distance beyond the near plane. */
TV_API double TV_CALL CameraSetTargetObject(double camera, double object);                                                                                              /* The object the camera looks at (0: none). */
TV_API double TV_CALL CameraMoveAroundTarget(double camera, double pitch, double turn);                                                                                 /* Orbits the target by degrees of pitch and turn. */
TV_API double TV_CALL CameraSetDistanceToTarget(double camera, double ratio);                                                                                           /* Scales the distance to the target. */
TV_API double TV_CALL CameraGetDistanceToTarget(double camera);                                                                                                         /* Distance to the target; 1 without one. */
TV_API double TV_CALL CameraCopyToTexture(double camera, const char* materialName, double width, double height);                                                        /* Renders through the camera into the material's texture. */
TV_API double TV_CALL CameraGetNearPlane(double camera);                                                                                                                /* Near-plane distance of the last render (0 before it). */
TV_API double TV_CALL CameraSetNearPlaneBias(double camera, double bias);                                                                                               /* Near-plane bias (0 or less becomes 1). */
TV_API double TV_CALL CameraAbsoluteVectorToTarget(double camera, double index);                                                                                        /* Unit vector toward the target (the direction without one). */
TV_API double TV_CALL CameraAbsoluteRightVectorToTarget(double camera, double index);                                                                                   /* Right vector relative to the target. */
TV_API double TV_CALL CameraAbsoluteUpVectorToTarget(double camera, double index);                                                                                      /* Up vector relative to the target. */
TV_API double TV_CALL CameraZoomAll(double camera);                                                                                                                     /* Looks at the origin from the distance the last render's view gives. */
TV_API double TV_CALL CameraScreenDeltaToVector(double camera, double dx, double dy, double ratio, double nx, double ny, double nz, double index);                      /* World movement in a plane for a screen movement. */
TV_API double TV_CALL CameraScreenDeltaToVectorXY(double camera, double dx, double dy, double ratio, double index);                                                     /* The same in the plane z = constant. */
TV_API double TV_CALL CameraScreenDeltaToVectorXZ(double camera, double dx, double dy, double ratio, double index);                                                     /* The same in the plane y = constant. */
TV_API double TV_CALL CameraScreenDeltaToVectorYZ(double camera, double dx, double dy, double ratio, double index);                                                     /* The same in the plane x = constant. */
TV_API double TV_CALL CameraAbsoluteEyeSpaceVector(double camera, double forward, double right, double up, double index);                                               /* World vector of an eye-space displacement. */
TV_API double TV_CALL CameraSetAutoLeveling(double camera, double factor);                                                                                              /* One step toward an upright camera. */
TV_API double TV_CALL CameraMoveInEyeSpace(double camera, double forward, double right, double up);                                                                     /* Moves the camera in its eye space. */
TV_API double TV_CALL CameraMoveTargetInEyeSpace(double camera, double forward, double right, double up);                                                               /* Moves the target in the camera's eye space. */
TV_API double TV_CALL CameraPointInFront(double camera, double x, double y, double z);                                                                                  /* 1 when the point lies in front of the camera. */
TV_API double TV_CALL CameraGetFieldOfView(double camera, double viewportDimension);                                                                                    /* Field of view in degrees across that many pixels. */

/* Memory viewer */
TV_API double TV_CALL MemoryViewerCreate(double width, double height);                                                                                                  /* An off-screen viewer of that size (0 or less: 1), lighting off. Returns its handle. */
TV_API double TV_CALL MemoryViewerSetCamera(double memoryViewer, double camera);                                                                                        /* The camera it renders through (0: none). */
TV_API double TV_CALL MemoryViewerRender(double memoryViewer);                                                                                                          /* Renders the scene through its camera off screen. */

/* Depth shadows */
TV_API double TV_CALL ZShadowsCreate(double viewer, double caster, double width, double height);                                                                        /* Shadows on the viewer's frames where the caster memory viewer sees nothing. Returns its handle. */
TV_API double TV_CALL ZShadowsCast(double shadows);                                                                                                                     /* Renders the caster and keeps its depths for the next frames. */
TV_API double TV_CALL ZShadowsSetFrustShadow(double shadows, double on);                                                                                                /* Pixels outside the caster's view are in shadow. */
TV_API double TV_CALL ZShadowsSetSkyShadow(double shadows, double on);                                                                                                  /* Pixels showing only background are in shadow. */
TV_API double TV_CALL ZShadowsSetColor(double shadows, double color, double alpha);                                                                                     /* Shadow colour; its alpha is the shadow's opacity. */
TV_API double TV_CALL ZShadowsSetSoft(double shadows, double on);                                                                                                       /* Blends the test over neighbouring caster samples. */
TV_API double TV_CALL ZShadowsSetTolerance(double shadows, double tolerance);                                                                                           /* Depth bias of the shadow test (0.015 at first). */
TV_API double TV_CALL ZShadowsSetDepthFade(double shadows, double on);                                                                                                  /* Lit pixels in the last tenth of the caster's depth fade into shadow. */

/* Object */
TV_API double TV_CALL ObjectSetMaterial(double object, const char* materialName);                                                                                       /* Draws the object with the named material of the active library. */
TV_API double TV_CALL ObjectSetPosition(double object, double x, double y, double z);                                                                                   /* Position := (x, y, z) in the parent's frame. */
TV_API double TV_CALL ObjectSetPositionY(double object, double y);                                                                                                      /* Position.y := y; x and z stay. */
TV_API double TV_CALL ObjectMove(double object, double distance);                                                                                                       /* Moves along the object's Direction. */
TV_API double TV_CALL ObjectStrafe(double object, double distance);                                                                                                     /* Moves along Direction x Up (-X for a new object). */
TV_API double TV_CALL ObjectRotate(double object, double pitch, double turn, double roll);                                                                              /* Relative turns in degrees: roll, then turn, then pitch. */
TV_API double TV_CALL ObjectGetPitch(double object);                                                                                                                    /* The pitch bookkeeping angle in degrees. */
TV_API double TV_CALL ObjectSetScale(double object, double x, double y, double z);                                                                                      /* Scale along the object's own axes. */
TV_API double TV_CALL ObjectExportMatrix(double source, double target);                                                                                                 /* Target's local transformation := source's local matrix. */
TV_API double TV_CALL ObjectExportAbsoluteMatrix(double source, double target);                                                                                         /* Target's local transformation := source's absolute matrix. */

/* Dummy cube */
TV_API double TV_CALL DummycubeCreate(double parent);                                                                                                                   /* A grouping node that draws nothing by default. */
TV_API double TV_CALL DummycubeAmalgamate(double cube, double on);                                                                                                      /* Compiles the cube and its subtree into one display list. */
TV_API double TV_CALL DummycubeSetCameraMode(double cube, double mode);                                                                                                 /* 0 ordinary, 1 centred on the camera, 2 in the camera's frame. */
TV_API double TV_CALL DummycubeSetVisible(double cube, double visible);                                                                                                 /* Draws the wire cube. */
TV_API double TV_CALL DummycubeSetEdgeColor(double cube, double color);                                                                                                 /* The wire cube's colour. */
TV_API double TV_CALL DummycubeSetCubeSize(double cube, double size);                                                                                                   /* The wire cube's edge length. */

/* Primitives */
TV_API double TV_CALL CubeCreate(double width, double height, double depth, double parent);                                                                             /* A box centred on its origin. */
TV_API double TV_CALL CubeSetNormalDirection(double cube, double direction);                                                                                            /* 0 normals outside, 1 inside. */
TV_API double TV_CALL PlaneCreate(double style, double width, double height, double xTiles, double yTiles, double parent);                                              /* Style 0 a grid of tiles, 1 one quad repeating the texture. */
TV_API double TV_CALL SphereCreate(double radius, double slices, double stacks, double parent);                                                                         /* A sphere; slices and stacks at least 1. */
TV_API double TV_CALL SphereSetAngleLimits(double sphere, double start, double stop, double top, double bottom);                                                        /* Longitude sweep (start <= stop) and latitude limits in whole degrees. */
TV_API double TV_CALL CylinderCreate(double topRadius, double bottomRadius, double height, double slices, double stacks, double loops, double parent);                  /* A cylinder along Y. */
TV_API double TV_CALL ConeCreate(double bottomRadius, double height, double slices, double stacks, double loops, double parent);                                        /* A cone along Y. */
TV_API double TV_CALL AnnulusCreate(double innerRadius, double outerRadius, double height, double slices, double stacks, double loops, double parent);                  /* A thick-walled tube along Y. */
TV_API double TV_CALL TorusCreate(double minorRadius, double majorRadius, double rings, double sides, double parent);                                                   /* A ring: tube radius first; rings at least 2, sides at least 3. */
TV_API double TV_CALL DiskCreate(double innerRadius, double outerRadius, double startAngle, double sweepAngle, double loops, double slices, double parent);             /* A disk or sector: loops before slices. */
TV_API double TV_CALL FrustrumCreate(double baseWidth, double baseDepth, double apexHeight, double height, double parent);                                              /* A cut pyramid: apex height before cut height. */
TV_API double TV_CALL DodecahedronCreate(double parent);                                                                                                                /* A dodecahedron of radius 1. */
TV_API double TV_CALL IcosahedronCreate(double parent);                                                                                                                 /* An icosahedron of radius 1. */
TV_API double TV_CALL TeapotCreate(double parent);                                                                                                                      /* A teapot. */

/* Light */
TV_API double TV_CALL LightCreate(double style, double parent);                                                                                                         /* 0 spot, 1 omni, 2 parallel; takes the first free of eight slots. */
TV_API double TV_CALL LightSetAmbientColor(double light, double color);                                                                                                 /* Ambient colour, alpha 1. */
TV_API double TV_CALL LightSetDiffuseColor(double light, double color);                                                                                                 /* Diffuse colour, alpha 1. */
TV_API double TV_CALL LightSetSpecularColor(double light, double color);                                                                                                /* Specular colour, alpha 1. */
TV_API double TV_CALL LightSetAttenuation(double light, double constant, double linear, double quadratic);                                                              /* The three attenuation factors. */
TV_API double TV_CALL LightSetShining(double light, double on);                                                                                                         /* Switches the light on or off; it keeps its slot. */
TV_API double TV_CALL LightSetSpotCutoff(double light, double angle);                                                                                                   /* Cone half-angle: 0..90, or 180 for none; others are ignored. */
TV_API double TV_CALL LightSetSpotExponent(double light, double exponent);                                                                                              /* Concentration of the cone. */
TV_API double TV_CALL LightSetSpotDirection(double light, double x, double y, double z);                                                                                /* Cone axis in the parent's frame, or a parallel light's direction. */
TV_API double TV_CALL LightSetStyle(double light, double style);                                                                                                        /* 0 spot, 1 omni, 2 parallel; others change nothing. */

/* Sprite */
TV_API double TV_CALL HUDSpriteCreate(const char* materialName, double width, double height, double parent);                                                            /* A rectangle in window pixels over the scene, centred on Position.x, Position.y (y from the top). */
TV_API double TV_CALL SpriteCreate(const char* materialName, double width, double height, double parent);                                                               /* A rectangle that always faces the camera, centred on the object's position. */
TV_API double TV_CALL SpriteSetSize(double sprite, double width, double height);                                                                                        /* Width and height, truncated to whole numbers. */
TV_API double TV_CALL SpriteScale(double sprite, double width, double height);                                                                                          /* Adds to the width and height (not truncated). */
TV_API double TV_CALL SpriteSetRotation(double sprite, double angle);                                                                                                   /* Turn in the screen plane, degrees (counter-clockwise on screen). */
TV_API double TV_CALL SpriteRotate(double sprite, double angle);                                                                                                        /* Adds to the turn, degrees. */
TV_API double TV_CALL SpriteMirror(double sprite, double u, double v);                                                                                                  /* Flips the picture left-to-right (u) and top-to-bottom (v). */
TV_API double TV_CALL SpriteNoZWrite(double sprite, double noZWrite);                                                                                                   /* On: the sprite leaves the depth buffer as it was. */

/* Fonts and text */
TV_API double TV_CALL BmpfontCreate(double charWidth, double charHeight, double hSpace, double vSpace, double intervalX, double intervalY, double first, double last);  /* A font cut from a picture in cells; one range first..last. Returns its handle. */
TV_API double TV_CALL BmpfontLoad(double font, const char* fileName);                                                                                                   /* Reads the font's glyph picture from a BMP file on disk. */
TV_API double TV_CALL WindowsBitmapfontCreate(const char* fontName, double height, double first, double last);                                                          /* A font drawn from a system font (height < 0: character height, > 0: cell height). */
TV_API double TV_CALL HUDTextCreate(double font, const char* text, double parent);                                                                                      /* Text in window pixels over the scene, starting at Position.x, Position.y (y from the top). */
TV_API double TV_CALL HUDTextSetRotation(double textObject, double angle);                                                                                              /* Turn about the start, degrees counter-clockwise on screen. */
TV_API double TV_CALL HUDTextSetFont(double textObject, double font);                                                                                                   /* The bitmap font the text is drawn with (0: none, nothing drawn). */
TV_API double TV_CALL HUDTextSetColor(double textObject, double color, double alpha);                                                                                   /* Tint and opacity of the letters. */
TV_API double TV_CALL HUDTextSetText(double textObject, const char* text);                                                                                              /* The text; code 13 starts a line, other codes below 32 are skipped. */
TV_API double TV_CALL FlatTextCreate(double font, const char* text, double parent);                                                                                     /* Text lying in the object's XY plane, one unit per glyph pixel. */
TV_API double TV_CALL FlatTextSetFont(double textObject, double font);                                                                                                  /* The bitmap font the text is drawn with (0: none, nothing drawn). */
TV_API double TV_CALL FlatTextSetColor(double textObject, double color, double alpha);                                                                                  /* Tint and opacity of the letters. */
TV_API double TV_CALL FlatTextSetText(double textObject, const char* text);                                                                                             /* The text; code 13 starts a line, other codes below 32 are skipped. */
TV_API double TV_CALL SpaceTextCreate(double font, const char* text, double extrusion, double parent);                                                                  /* Solid letters from a Windows bitmap font's system font, extruded along -Z. */
TV_API double TV_CALL SpaceTextSetExtrusion(double textObject, double extrusion);                                                                                       /* Depth of the letters (a negative value is 0). */
TV_API double TV_CALL SpaceTextSetFont(double textObject, double font);                                                                                                 /* Copies a Windows bitmap font's name and height. */
TV_API double TV_CALL SpaceTextSetText(double textObject, const char* text);                                                                                            /* The text; code 13 starts a line. */

/* Freeform */
TV_API double TV_CALL FreeformCreate(const char* fileName, double matlib, double lightmapLib, double parent);                                                           /* A static mesh loaded from a model file (empty name: an empty mesh); 0 for no library. */
TV_API double TV_CALL FreeformMeshObjectsCount(double freeform);                                                                                                        /* Number of mesh objects. */
TV_API double TV_CALL FreeformMeshSetVisible(double freeform, double mesh, double visible);                                                                             /* Shows or hides one mesh object. */
TV_API double TV_CALL FreeformMeshSetSecondCoords(double target, double targetMesh, double source, double sourceMesh);                                                  /* The target's lightmap coordinates become the source's texture coordinates. */
TV_API double TV_CALL FreeformMeshTriangleCount(double freeform, double mesh);                                                                                          /* Triangles of one mesh object. */
TV_API double TV_CALL FreeformFaceGroupsCount(double freeform, double mesh);                                                                                            /* Face groups of one mesh object. */
TV_API double TV_CALL FreeformFaceGroupTriangleCount(double freeform, double mesh, double faceGroup);                                                                   /* Triangles of one face group. */

/* Actor */
TV_API double TV_CALL ActorCreate(const char* fileName, double matlib, double parent);                                                                                  /* An animated mesh loaded from a model file, looping all its frames; 0 for no library. */
TV_API double TV_CALL ActorCopy(double actor, double parent);                                                                                                           /* A copy of an actor (its own mesh and skeleton, shared libraries) under the parent. */
TV_API double TV_CALL ActorSetAnimationRange(double actor, double startFrame, double endFrame);                                                                         /* Sets the first, then the last frame played (values outside the frames are ignored). */
TV_API double TV_CALL ActorGetCurrentFrame(double actor);                                                                                                               /* The frame shown. */
TV_API double TV_CALL ActorSwitchToAnimation(double actor, double animation, double smooth);                                                                            /* Plays an animation by index, at once or blending into it; an index out of range does nothing. */
TV_API double TV_CALL ActorSwitchToAnimationName(double actor, const char* name, double smooth);                                                                        /* The same by name, letter case ignored; a name that finds none does nothing. */
TV_API double TV_CALL ActorSynchronize(double actor, double reference);                                                                                                 /* Takes over another actor's animation state (0: nothing). */
TV_API double TV_CALL ActorSetInterval(double actor, double milliseconds);                                                                                              /* Milliseconds per frame (0 or less: frames no longer advance). */
TV_API double TV_CALL ActorSetAnimationMode(double actor, double mode);                                                                                                 /* 0 none, 1 play once, 2 loop, 3 bounce forward, 4 bounce backward, 5 loop backward. */
TV_API double TV_CALL ActorSetFrameInterpolation(double actor, double mode);                                                                                            /* 0 frames shown unblended, 1 blended toward the next frame. */
TV_API double TV_CALL ActorAddObject(double actor, const char* fileName);                                                                                               /* Adds a further model or animation file to the actor. */
TV_API const char* TV_CALL ActorGetCurrentAnimation(double actor);                                                                                                      /* Name of the first animation of the actor's kind whose frames hold the current one, or an empty text. */
TV_API double TV_CALL ActorGetFrameCount(double actor);                                                                                                                 /* Frames of the actor's present kind of animation (morph or skeleton). */
TV_API double TV_CALL ActorGetBoneCount(double actor);                                                                                                                  /* Bones plus 1 (1 without a skeleton). */
TV_API double TV_CALL ActorGetBoneByName(double actor, const char* name);                                                                                               /* Identifier of the first bone with exactly this name, depth first. */
TV_API double TV_CALL ActorGetBoneRotation(double actor, double bone, double index);                                                                                    /* Row 2 (Z axis) of the bone's matrix in the pose last drawn: 0 X, 1 Y, 2 Z, 3 W. */
TV_API double TV_CALL ActorGetBonePosition(double actor, double bone, double index);                                                                                    /* Row 3 (origin) of the bone's matrix in the pose last drawn: 0 X, 1 Y, 2 Z, 3 W. */
TV_API double TV_CALL ActorBoneExportMatrix(double actor, double bone, double object);                                                                                  /* Places an object (a child of the actor) on the bone as last drawn. */
TV_API double TV_CALL ActorMakeSkeletalTranslationStatic(double actor, double animation);                                                                               /* Removes the root bone's drift over an animation's frames. */
TV_API double TV_CALL ActorMakeSkeletalRotationDelta(double actor, double animation);                                                                                   /* Turns an animation's frames into differences from skeleton frame 0. */
TV_API double TV_CALL ActorShowSkeleton(double actor, double show);                                                                                                     /* Draws the skeleton over the mesh. */
TV_API double TV_CALL ActorMeshObjectsCount(double actor);                                                                                                              /* Number of mesh objects. */
TV_API double TV_CALL ActorFaceGroupsCount(double actor, double mesh);                                                                                                  /* Face groups of one mesh object. */
TV_API const char* TV_CALL ActorFaceGroupGetMaterialName(double actor, double mesh, double faceGroup);                                                                  /* Material name of a face group (empty text for none). */
TV_API double TV_CALL ActorFaceGroupSetMaterial(double actor, double mesh, double faceGroup, const char* materialName);                                                 /* Sets a face group's material name (shows after the actor's next structure change). */

/* Animation blending, tag lists and Quake 3 animation sets */
TV_API double TV_CALL AnimationBlenderCreate(void);                                                                                                                     /* A blender that adds one animation's pose to an actor's skeleton. Returns its handle. */
TV_API double TV_CALL AnimationBlenderSetActor(double blender, double actor);                                                                                           /* The actor it blends into (exactly 0: none). */
TV_API double TV_CALL AnimationBlenderSetAnimation(double blender, const char* name);                                                                                   /* The actor's animation to add, by name, letter case ignored. */
TV_API double TV_CALL AnimationBlenderSetRatio(double blender, double ratio);                                                                                           /* Position within that animation, 0 to 1 (kept in that range). */
TV_API double TV_CALL TagListCreate(const char* fileName);                                                                                                              /* The tags of an MD3 file (empty name: no tags); never freed. */
TV_API double TV_CALL TagExportMatrix(double actor, double tagList, const char* tagName, double object);                                                                /* Places an object (a child of the actor) on a tag at the actor's interpolated frame. */
TV_API double TV_CALL ActorLoadQ3Animations(double actor, const char* fileName, const char* bodyPart);                                                                  /* Adds a body part's animations (BOTH, TORSO, LEGS...) from a Quake 3 animation configuration file. */

/* Material library and materials */
TV_API double TV_CALL MaterialLibraryCreate(void);                                                                                                                      /* Creates a material library owned by the scene; not activated. Returns its handle. */
TV_API double TV_CALL MaterialLibraryActivate(double library);                                                                                                          /* Makes the library the active one (0: none). */
TV_API double TV_CALL MaterialLibrarySetTexturePaths(double library, const char* paths);                                                                                /* Folders searched for texture files, separated by ";". */
TV_API double TV_CALL MaterialCreate(const char* name, const char* fileName);                                                                                           /* Adds a texture material to the active library (a taken name gets a numeric suffix). Returns 1. */
TV_API double TV_CALL MaterialSetBlendingMode(const char* name, double mode);                                                                                           /* 0 opaque, 1 transparency, 2 additive, 3 alpha test 50%, 4 alpha test 100%, 5 modulate. */
TV_API double TV_CALL MaterialSetOptions(const char* name, double ignoreFog, double noLighting);                                                                        /* Each exactly 0 or 1; the pair replaces both options. */
TV_API double TV_CALL MaterialSetShader(const char* name, double shader);                                                                                               /* Draws the material through the shader (0: none). */
TV_API double TV_CALL MaterialSetSecondTexture(const char* name, const char* secondName);                                                                               /* The texture of another material of the library on the second unit. */
TV_API double TV_CALL MaterialSaveTexture(const char* name, const char* fileName);                                                                                      /* Writes the texture's picture in the format it was loaded from. */
TV_API double TV_CALL MaterialSetShininess(const char* name, double shininess);                                                                                         /* Front shininess, the lowest 8 bits. */
TV_API double TV_CALL MaterialSetSpecularColor(const char* name, double color);                                                                                         /* Front specular colour, alpha 1. */

/* Procedural noise materials */
TV_API double TV_CALL MaterialNoiseCreate(const char* name);                                                                                                            /* Adds a noise material (128 x 128, random seed) to the active library. Returns 1. */
TV_API double TV_CALL MaterialNoiseSetDimensions(const char* name, double width, double height);                                                                        /* Picture size; each value not above 0 becomes 1, above 4096 becomes 4096. */
TV_API double TV_CALL MaterialNoiseAnimate(const char* name, double step);                                                                                              /* Adds the step to the animation phase (the noise's third coordinate). */
TV_API double TV_CALL MaterialNoiseSetMinCut(const char* name, double cut);                                                                                             /* Levels not above the cut (lowest 8 bits) become 0; 0: no cut. */
TV_API double TV_CALL MaterialNoiseSetSharpness(const char* name, double sharpness);                                                                                    /* Contrast above the cut; above 1 becomes 1. */
TV_API double TV_CALL MaterialNoiseSetSeamless(const char* name, double seamless);                                                                                      /* The pattern wraps at the edges so the texture tiles. */
TV_API double TV_CALL MaterialNoiseRandomSeed(const char* name, double seed);                                                                                           /* Seed of the noise's gradients; not above 0 becomes 1. */

/* Shaders */
TV_API double TV_CALL ShaderEnable(double shader, double enabled);                                                                                                      /* A disabled shader leaves its materials drawn as if they had none. */
TV_API double TV_CALL PhongShaderCreate(void);                                                                                                                          /* Per-pixel lighting with the scene's lights. Returns its handle. */
TV_API double TV_CALL BumpShaderCreate(void);                                                                                                                           /* Bump mapping with the material's texture as normal map. Returns its handle. */
TV_API double TV_CALL BumpShaderSetMethod(double shader, double method);                                                                                                /* 0 dot-product combiner (first light, diffuse), 1 per-pixel program. */
TV_API double TV_CALL BumpShaderSetSpecularMode(double shader, double mode);                                                                                            /* 0 off, 1 Blinn, 2 Phong. */
TV_API double TV_CALL BumpShaderSetSpace(double shader, double space);                                                                                                  /* 0 object-space normal map, 1 tangent space with given tangents, 2 tangent space derived. */
TV_API double TV_CALL BumpShaderSetParallaxOffset(double shader, double offset);                                                                                        /* Parallax shift for tangent-space maps with parallax mapping on. */
TV_API double TV_CALL BumpShaderSetOptions(double shader, double diffuseTexture2, double secondaryTexCoords, double lightAttenuation, double parallaxMapping);          /* Each exactly 0 or 1; replaces the option set. */
TV_API double TV_CALL CelShaderCreate(void);                                                                                                                            /* Banded shading with outlines. Returns its handle. */
TV_API double TV_CALL CelShaderSetLineColor(double shader, double color);                                                                                               /* Outline colour, alpha 1. */
TV_API double TV_CALL CelShaderSetLineWidth(double shader, double width);                                                                                               /* Outline width in pixels. */
TV_API double TV_CALL CelShaderSetOptions(double shader, double outlines, double textured);                                                                             /* Each exactly 0 or 1; replaces the option set. */
TV_API double TV_CALL TexCombineShaderCreate(double matlib);                                                                                                            /* Texture-combiner shader reading materials 3 and 4 from the library (0: none). Returns its handle. */
TV_API double TV_CALL TexCombineShaderAddCombiner(double shader, const char* line);                                                                                     /* Appends one combiner line, e.g. "Tex1 := Tex0 * Tex1" (docs/texture-combiners.md). */
TV_API double TV_CALL TexCombineShaderMaterial3(double shader, const char* name);                                                                                       /* Material of the shader's library whose texture goes on unit 2. */
TV_API double TV_CALL TexCombineShaderMaterial4(double shader, const char* name);                                                                                       /* Material of the shader's library whose texture goes on unit 3. */
TV_API double TV_CALL ShaderSetMessageBoxes(double show);                                                                                                               /* Ours: 0 keeps shader failures out of message boxes (still read by EngineGetLastError); 1 on Windows by default. */

/* Bitmap height data */
TV_API double TV_CALL BmpHDSCreate(const char* fileName);                                                                                                               /* A height data source from a BMP file on disk (never an archive). */
TV_API double TV_CALL BmpHDSSetInfiniteWarp(double hds, double wrap);                                                                                                   /* Whether the height map repeats endlessly; a change refetches every tile. */
TV_API double TV_CALL BmpHDSInvert(double hds);                                                                                                                         /* Inverts the heights (g becomes 255 - g); tiles in use keep theirs until released. */

/* Terrain */
TV_API double TV_CALL TerrainCreate(double parent);                                                                                                                     /* A level-of-detail terrain; draws nothing until it has height data. */
TV_API double TV_CALL TerrainSetHeightData(double terrain, double hds);                                                                                                 /* Its height data source (0 for none). */
TV_API double TV_CALL TerrainSetTileSize(double terrain, double size);                                                                                                  /* Tile side in samples: at least 8, rounded up to a power of two. */
TV_API double TV_CALL TerrainSetTilesPerTexture(double terrain, double tiles);                                                                                          /* Tiles one repeat of the texture spans. */
TV_API double TV_CALL TerrainSetQualityDistance(double terrain, double distance);                                                                                       /* Distance within which tiles are drawn at full resolution (0 or less: none). */
TV_API double TV_CALL TerrainSetQualityStyle(double terrain, double style);                                                                                             /* Full-resolution tiles: 0 every sample, 1 tesselated with a fixed tolerance. */
TV_API double TV_CALL TerrainSetMaxCLodTriangles(double terrain, double count);                                                                                         /* Most level-of-detail triangles one frame may create. */
TV_API double TV_CALL TerrainSetCLodPrecision(double terrain, double precision);                                                                                        /* Tolerance of the level of detail (at least 1); larger is coarser. */
TV_API double TV_CALL TerrainSetOcclusionFrameSkip(double terrain, double frames);                                                                                      /* Frames between occlusion tests of a tile (0 tests nothing). */
TV_API double TV_CALL TerrainSetOcclusionTesselate(double terrain, double mode);                                                                                        /* 0 re-tesselates every tile every frame, 1 skips tiles found hidden. */
TV_API double TV_CALL TerrainGetHeightAtObjectPosition(double terrain, double object);                                                                                  /* Terrain height (local Z, scaled) under the object's stored position. */
TV_API double TV_CALL TerrainGetLastTriCount(double terrain);                                                                                                           /* Triangles the terrain drew in its last frame. */

/* Thor effects */
TV_API double TV_CALL ThorFXManagerCreate(void);                                                                                                                        /* A lightning manager stepped by the engine's cadencer. Returns its handle. */
TV_API double TV_CALL ThorFXSetColor(double manager, double inner, double innerAlpha, double outer, double outerAlpha, double core, double coreAlpha);                  /* Glow centre, glow rim and core line colours. */
TV_API double TV_CALL ThorFXEnableCore(double manager, double on);                                                                                                      /* Draws the core line through the points. */
TV_API double TV_CALL ThorFXEnableGlow(double manager, double on);                                                                                                      /* Draws a glow around every point. */
TV_API double TV_CALL ThorFXSetMaxParticles(double manager, double count);                                                                                              /* Points along the bolt (below 1: 1). */
TV_API double TV_CALL ThorFXSetGlowSize(double manager, double size);                                                                                                   /* Size of each point's glow. */
TV_API double TV_CALL ThorFXSetVibrate(double manager, double amount);                                                                                                  /* Random jitter of each point at each step. */
TV_API double TV_CALL ThorFXSetWildness(double manager, double amount);                                                                                                 /* Scale of the bolt's random sideways wandering. */
TV_API double TV_CALL ThorFXSetTarget(double manager, double x, double y, double z);                                                                                    /* End of the bolt in the carrying object's frame. */
TV_API double TV_CALL ThorFXCreate(double manager);                                                                                                                     /* A lightning effect drawing the manager's bolt (0: none). Returns its handle. */
TV_API double TV_CALL ObjectSetEffect(double object, double effect);                                                                                                    /* Attaches the effect to the object, taking it off any other. */

/* Blur */
TV_API double TV_CALL BlurCreate(double unused);                                                                                                                        /* A full-view blur overlay under the scene root. Returns its handle. */

#ifdef __cplusplus
}
#endif

#endif /* TORVANE_H */

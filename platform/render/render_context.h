#pragma once
// What a render pass hands to each object it draws.
#include "platform/core/vector_math.h"

namespace tv {

class TGLScene;
class TGLCamera;
class TGLSceneBuffer;
class TRenderTarget;

struct TGLRenderContextInfo {
    TGLScene* scene = nullptr;
    // The camera and the buffer drawing this frame (null for passes that are
    // not a buffer's frame): objects that draw only into one viewer's frames
    // tell them apart by these.
    const TGLCamera* camera = nullptr;
    const TGLSceneBuffer* buffer = nullptr;
    // The framebuffer the frame is drawn into (null: none of the engine's).
    const TRenderTarget* target = nullptr;
    TMatrix modelViewMatrix = TMatrix::identity();  // the view matrix (world -> eye)
    TMatrix projectionMatrix = TMatrix::identity();
    TAffineVector cameraPosition{0, 0, 0};
    TAffineVector cameraDirection{0, 0, -1};
    int viewportWidth = 0, viewportHeight = 0;
    // The resolution the frame is rendered at; window-pixel objects (HUD
    // sprites and texts) scale by renderDPI / 96.
    float renderDPI = 96;
    bool selecting = false;  // picking pass: no materials, names pushed per object
    bool ignoreMaterials = false;
    // Set while the pass has saved the client state and enabled the vertex,
    // normal and texture-coordinate arrays for a run of stock solids: their
    // drawing then only points the arrays at its buffers.
    bool geometryArraysReady = false;
};

}  // namespace tv

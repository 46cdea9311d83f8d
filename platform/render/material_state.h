#pragma once
// The fixed-function state a plain material draws with, and a cache that
// lets a run of objects share one saved copy of the GL state.
//
// A material applied on its own saves the state it touches, sets all of it
// and restores it afterwards; for thousands of objects with the same
// settings that is thousands of identical saves, sends and restores. A run
// saves once, sends each object only what differs from the object before,
// and restores once at its end, so the state after the run is exactly the
// state before it, as with per-object apply and unapply.
#include "platform/materials/material.h"
#include "platform/render/gl.h"

namespace tv {

// What a material's own settings save and restore.
inline constexpr GLbitfield kMaterialStateBits =
    GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT;

// Front and back material, and the current colour for unlit drawing.
void applyFaceProperties(const TGLFaceProperties& p);
void applyBlending(TBlendingMode mode);

class TMaterialStateRun {
public:
    // True for materials a run can draw: the object's own settings (no
    // library material), without a texture.
    static bool suits(const TGLMaterial& m);

    bool active() const { return active_; }
    // Applies `m` (which must suit a run), starting the run if needed. A GL
    // context must be current.
    void apply(const TGLMaterial& m);
    // Restores the state from before the run; nothing when none is active.
    void end();

private:
    bool active_ = false;
    bool baseLighting_ = false, baseFog_ = false;  // as the run found them
    bool lighting_ = false, fog_ = false;          // as last set
    TGLFaceProperties face_;
    TBlendingMode blending_ = TBlendingMode::bmOpaque;
};

}  // namespace tv

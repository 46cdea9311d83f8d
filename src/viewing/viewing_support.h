#pragma once
// What the viewer and camera exports share: finding a material's texture in
// the active library.
#include <string>

#include "platform/core/error.h"
#include "platform/materials/material.h"
#include "src/engine/state.h"

namespace tv::viewing {

inline TGLTexture& textureOfMaterial(const std::string& name) {
    TGLMaterialLibrary* lib = engine::slots().activeMaterialLibrary;
    if (!lib) fail("No material library is active: call MaterialLibraryActivate first");
    TGLLibMaterial* m = lib->Materials().GetLibMaterialByName(name);
    if (!m) fail("The active material library has no material named \"" + name + "\"");
    return m->Material.Texture;
}

}  // namespace tv::viewing

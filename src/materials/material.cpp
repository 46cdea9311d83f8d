// Material libraries, the active material library and its materials, which
// the host addresses by name.
#include "platform/materials/material.h"

#include "platform/materials/material_codes.h"
#include "src/engine/state.h"
#include "src/frame/args.h"
#include "src/frame/guard.h"
#include "src/frame/handles.h"
#include "torvane.h"

using namespace tv;
using tv::frame::guard;
using tv::frame::textIn;

namespace {

// The active library, or null with a message left for the host: the
// material exports then do nothing and still succeed.
TGLMaterialLibrary* activeLibrary() {
    TGLMaterialLibrary* lib = engine::slots().activeMaterialLibrary;
    if (!lib) frame::setLastError("no material library is active: call MaterialLibraryActivate first");
    return lib;
}

// The material of the active library named exactly `name`, or null with a
// message left for the host.
TGLLibMaterial* material(const char* name) {
    TGLMaterialLibrary* lib = activeLibrary();
    if (!lib) return nullptr;
    std::string n = textIn(name);
    TGLLibMaterial* m = lib->Materials().GetLibMaterialByName(n);
    if (!m) frame::setLastError("the active material library has no material named \"" + n + "\"");
    return m;
}

}  // namespace

double TV_CALL MaterialLibraryCreate(void) {
    return guard([] { return frame::handleOf(new TGLMaterialLibrary(&engine::scene())); });
}

double TV_CALL MaterialLibraryActivate(double library) {
    return guard([&] {
        engine::Slots& s = engine::slots();
        s.set(s.activeMaterialLibrary, frame::getOrNull<TGLMaterialLibrary>(library));
        return 1.0;
    });
}

double TV_CALL MaterialLibrarySetTexturePaths(double library, const char* paths) {
    return guard([&] {
        frame::get<TGLMaterialLibrary>(library).SetTexturePaths(textIn(paths));
        return 1.0;
    });
}

double TV_CALL MaterialCreate(const char* name, const char* fileName) {
    return guard([&] {
        if (TGLMaterialLibrary* lib = activeLibrary()) lib->AddTextureMaterial(textIn(name), textIn(fileName));
        return 1.0;
    });
}

double TV_CALL MaterialSetBlendingMode(const char* name, double mode) {
    return guard([&] {
        if (TGLLibMaterial* m = material(name)) blendingModeFromCode(mode, m->Material.BlendingMode);
        return 1.0;
    });
}

double TV_CALL MaterialSetOptions(const char* name, double ignoreFog, double noLighting) {
    return guard([&] {
        if (TGLLibMaterial* m = material(name))
            materialOptionsFromValues(ignoreFog, noLighting, m->Material.MaterialOptions);
        return 1.0;
    });
}

double TV_CALL MaterialSetShader(const char* name, double shader) {
    return guard([&] {
        if (TGLLibMaterial* m = material(name)) m->SetShader(frame::getOrNull<TGLShader>(shader));
        return 1.0;
    });
}

double TV_CALL MaterialSetSecondTexture(const char* name, const char* secondName) {
    return guard([&] {
        if (TGLLibMaterial* m = material(name)) m->SetTexture2Name(textIn(secondName));
        return 1.0;
    });
}

double TV_CALL MaterialSaveTexture(const char* name, const char* fileName) {
    return guard([&] {
        if (TGLLibMaterial* m = material(name)) m->Material.Texture.Image().SaveToFile(textIn(fileName));
        return 1.0;
    });
}

double TV_CALL MaterialSetShininess(const char* name, double shininess) {
    return guard([&] {
        if (TGLLibMaterial* m = material(name))
            m->Material.FrontProperties.Shininess = shininessFromInt(frame::toInt(shininess));
        return 1.0;
    });
}

double TV_CALL MaterialSetSpecularColor(const char* name, double color) {
    return guard([&] {
        if (TGLLibMaterial* m = material(name)) m->Material.FrontProperties.Specular = frame::toColour(color);
        return 1.0;
    });
}

// Procedural noise materials of the active material library, by name.
#include <cmath>

#include "platform/materials/material.h"
#include "platform/materials/proc_texture_noise.h"
#include "src/engine/state.h"
#include "src/frame/args.h"
#include "src/frame/guard.h"
#include "torvane.h"

using namespace tv;
using tv::frame::guard;
using tv::frame::textIn;

namespace {

// The noise image of the active library's material `name`, or null with a
// message left for the host: the export then does nothing and returns 1.
TGLProcTextureNoise* noise(const char* name) {
    TGLMaterialLibrary* lib = engine::slots().activeMaterialLibrary;
    if (!lib) {
        frame::setLastError("no material library is active: call MaterialLibraryActivate first");
        return nullptr;
    }
    const std::string n = textIn(name);
    TGLLibMaterial* m = lib->Materials().GetLibMaterialByName(n);
    if (!m) {
        frame::setLastError("the active material library has no material named \"" + n + "\"");
        return nullptr;
    }
    auto* image = dynamic_cast<TGLProcTextureNoise*>(&m->Material.Texture.Image());
    if (!image) frame::setLastError("the material \"" + n + "\" is not a noise material");
    return image;
}

}  // namespace

double TV_CALL MaterialNoiseCreate(const char* name) {
    return guard([&] {
        TGLMaterialLibrary* lib = engine::slots().activeMaterialLibrary;
        if (!lib) {
            frame::setLastError("no material library is active: call MaterialLibraryActivate first");
            return 1.0;
        }
        addNoiseMaterial(*lib, textIn(name));
        return 1.0;
    });
}

double TV_CALL MaterialNoiseSetDimensions(const char* name, double width, double height) {
    return guard([&] {
        if (TGLProcTextureNoise* n = noise(name)) {
            n->SetWidth(frame::toInt(width));
            n->SetHeight(frame::toInt(height));
        }
        return 1.0;
    });
}

double TV_CALL MaterialNoiseAnimate(const char* name, double step) {
    return guard([&] {
        if (TGLProcTextureNoise* n = noise(name))
            if (!n->NoiseAnimate(frame::toSingle(step)))
                frame::setLastError("MaterialNoiseAnimate: the step must be a finite number that keeps the phase finite");
        return 1.0;
    });
}

double TV_CALL MaterialNoiseSetMinCut(const char* name, double cut) {
    return guard([&] {
        if (TGLProcTextureNoise* n = noise(name)) n->SetMinCut(static_cast<uint8_t>(frame::toInt(cut) & 0xFF));
        return 1.0;
    });
}

double TV_CALL MaterialNoiseSetSharpness(const char* name, double sharpness) {
    return guard([&] {
        if (TGLProcTextureNoise* n = noise(name))
            if (!n->SetNoiseSharpness(frame::toSingle(sharpness)))
                frame::setLastError("MaterialNoiseSetSharpness: the sharpness is not a number; it stays " +
                                    std::to_string(n->NoiseSharpness()));
        return 1.0;
    });
}

double TV_CALL MaterialNoiseSetSeamless(const char* name, double seamless) {
    return guard([&] {
        if (TGLProcTextureNoise* n = noise(name)) n->SetSeamless(frame::toFlag(seamless));
        return 1.0;
    });
}

double TV_CALL MaterialNoiseRandomSeed(const char* name, double seed) {
    return guard([&] {
        if (TGLProcTextureNoise* n = noise(name)) n->SetNoiseRandSeed(frame::toInt(seed));
        return 1.0;
    });
}

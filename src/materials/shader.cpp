// Shaders: created by handle, attached to materials by MaterialSetShader.
#include "platform/materials/bump_shader.h"
#include "platform/materials/cel_shader.h"
#include "platform/materials/material.h"
#include "platform/materials/phong_shader.h"
#include "platform/materials/shader_codes.h"
#include "platform/materials/shader_support.h"
#include "platform/materials/texcombine_shader.h"
#include "src/engine/state.h"
#include "src/frame/args.h"
#include "src/frame/guard.h"
#include "src/frame/handles.h"
#include "torvane.h"

using namespace tv;
using tv::frame::guard;
using tv::frame::textIn;

namespace {

// Failures that do not stop a render (a combiner line that does not
// compile) reach the host through its last-error text.
const bool kSinkSet = (setShaderFailureSink(&frame::setLastError), true);

template <class T>
double create() {
    return frame::handleOf(new T(&engine::scene()));
}

}  // namespace

double TV_CALL ShaderEnable(double shader, double enabled) {
    return guard([&] {
        frame::get<TGLShader>(shader).Enabled = frame::toFlag(enabled);
        return 1.0;
    });
}

double TV_CALL PhongShaderCreate(void) {
    return guard([] { return create<TGLPhongShader>(); });
}

double TV_CALL BumpShaderCreate(void) {
    return guard([] { return create<TGLBumpShader>(); });
}

double TV_CALL BumpShaderSetMethod(double shader, double method) {
    return guard([&] {
        TGLBumpShader& s = frame::get<TGLBumpShader>(shader);
        bumpMethodFromCode(frame::toInt(method), s.BumpMethod);
        return 1.0;
    });
}

double TV_CALL BumpShaderSetSpecularMode(double shader, double mode) {
    return guard([&] {
        TGLBumpShader& s = frame::get<TGLBumpShader>(shader);
        specularModeFromCode(frame::toInt(mode), s.SpecularMode);
        return 1.0;
    });
}

double TV_CALL BumpShaderSetSpace(double shader, double space) {
    return guard([&] {
        TGLBumpShader& s = frame::get<TGLBumpShader>(shader);
        bumpSpaceFromCode(frame::toInt(space), s.BumpSpace);
        return 1.0;
    });
}

double TV_CALL BumpShaderSetParallaxOffset(double shader, double offset) {
    return guard([&] {
        frame::get<TGLBumpShader>(shader).ParallaxOffset = frame::toSingle(offset);
        return 1.0;
    });
}

double TV_CALL BumpShaderSetOptions(double shader, double diffuseTexture2, double secondaryTexCoords,
                                    double lightAttenuation, double parallaxMapping) {
    return guard([&] {
        TGLBumpShader& s = frame::get<TGLBumpShader>(shader);
        bumpOptionsFromValues(diffuseTexture2, secondaryTexCoords, lightAttenuation, parallaxMapping, s.BumpOptions);
        return 1.0;
    });
}

double TV_CALL CelShaderCreate(void) {
    return guard([] { return create<TGLCelShader>(); });
}

double TV_CALL CelShaderSetLineColor(double shader, double color) {
    return guard([&] {
        frame::get<TGLCelShader>(shader).OutlineColor = frame::toColour(color);
        return 1.0;
    });
}

double TV_CALL CelShaderSetLineWidth(double shader, double width) {
    return guard([&] {
        frame::get<TGLCelShader>(shader).OutlineWidth = frame::toSingle(width);
        return 1.0;
    });
}

double TV_CALL CelShaderSetOptions(double shader, double outlines, double textured) {
    return guard([&] {
        TGLCelShader& s = frame::get<TGLCelShader>(shader);
        celOptionsFromValues(outlines, textured, s.CelShaderOptions);
        return 1.0;
    });
}

double TV_CALL TexCombineShaderCreate(double matlib) {
    return guard([&] {
        TGLMaterialLibrary* lib = frame::getOrNull<TGLMaterialLibrary>(matlib);
        auto* s = new TGLTexCombineShader(&engine::scene());
        s->SetMaterialLibrary(lib);
        s->Enabled = true;
        return frame::handleOf(s);
    });
}

double TV_CALL TexCombineShaderAddCombiner(double shader, const char* line) {
    return guard([&] {
        frame::get<TGLTexCombineShader>(shader).AddCombiner(textIn(line));
        return 1.0;
    });
}

double TV_CALL TexCombineShaderMaterial3(double shader, const char* name) {
    return guard([&] {
        frame::get<TGLTexCombineShader>(shader).SetLibMaterial3Name(textIn(name));
        return 1.0;
    });
}

double TV_CALL TexCombineShaderMaterial4(double shader, const char* name) {
    return guard([&] {
        frame::get<TGLTexCombineShader>(shader).SetLibMaterial4Name(textIn(name));
        return 1.0;
    });
}

double TV_CALL ShaderSetMessageBoxes(double show) {
    return guard([&] {
        (void)kSinkSet;
        setShaderMessageBoxes(frame::toFlag(show));
        return 1.0;
    });
}

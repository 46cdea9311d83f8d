// Shaders applied through library materials in an off-screen context: the
// failures a weaker driver gives, a program the driver refuses, a shader
// freed under its materials, the code tables and the GL names given back.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <string>

#include "platform/materials/bump_shader.h"
#include "platform/materials/cel_shader.h"
#include "platform/materials/material.h"
#include "platform/materials/phong_shader.h"
#include "platform/materials/shader_codes.h"
#include "platform/materials/shader_support.h"
#include "platform/materials/texcombine_shader.h"
#include "platform/os/gl_context.h"
#include "platform/render/gl_loader.h"
#include "platform/render/gl_object.h"
#include "platform/render/render_context.h"

using namespace tv;

namespace {

using Pixel = std::array<int, 4>;

std::string gReported;
void remember(const std::string& text) { gReported = text; }

class ShaderApply : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = os::GLContext::createOffscreen();
        if (!ctx) GTEST_SKIP() << os::glUnavailableReason();
        ASSERT_TRUE(ctx->makeCurrent());
        ASSERT_TRUE(gl::has(gl::Group::Framebuffers));
        gl::GenFramebuffers(1, &fbo);
        gl::BindFramebuffer(GL_FRAMEBUFFER, fbo);
        gl::GenRenderbuffers(1, &colour);
        gl::BindRenderbuffer(GL_RENDERBUFFER, colour);
        gl::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 8, 8);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glViewport(0, 0, 8, 8);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        setShaderFailureSink(&remember);
        gReported.clear();
        material = &library->Materials().Add();
        material->SetName("m");
        TGLTexture& t = material->Material.Texture;
        t.Disabled = false;
        TPicture p;
        p.Width = p.Height = 2;
        for (int i = 0; i < 4; ++i) p.RGBA.insert(p.RGBA.end(), {200, 100, 50, 255});
        t.persistentImage()->SetPicture(p);
        t.TextureMode = TGLTextureMode::tmReplace;
    }
    void TearDown() override {
        overrideShaderDriver(std::nullopt);
        TGLSLProgram::refuseForTests = false;
        setShaderFailureSink(nullptr);
        if (!ctx) return;
        owner.reset();
        library.reset();
        gl::DeleteRenderbuffers(1, &colour);
        gl::DeleteFramebuffers(1, &fbo);
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    static void quad() {
        glBegin(GL_QUADS);
        const float c[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& v : c) {
            glNormal3f(0, 0, 1);
            glTexCoord2f(v[0], v[1]);
            glVertex2f(v[0] * 2 - 1, v[1] * 2 - 1);
        }
        glEnd();
    }
    // Draws the quad with the material; the shader's failure, if any, passes.
    int draw() {
        material->Apply(rci);
        int passes = 0;
        do {
            quad();
            ++passes;
        } while (material->UnApply(rci));
        return passes;
    }
    static Pixel pixel(int x, int y) {
        uint8_t p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }
    // The real driver with only `units` texture units.
    static TShaderDriver driver(int units) {
        overrideShaderDriver(std::nullopt);
        TShaderDriver d = currentShaderDriver();
        d.textureUnits = units;
        return d;
    }
    std::string failureOf() {
        try {
            draw();
        } catch (const EngineError& e) {
            return e.what();
        }
        return "";
    }

    std::unique_ptr<os::GLContext> ctx;
    GLuint fbo = 0, colour = 0;
    TGLRenderContextInfo rci;
    std::unique_ptr<TGLMaterialLibrary> library = std::make_unique<TGLMaterialLibrary>(nullptr);
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>(nullptr);
    TGLLibMaterial* material = nullptr;
};

}  // namespace

TEST_F(ShaderApply, TooFewTextureUnitsFailTheDrawAndDisableTheShader) {
    auto* phong = new TGLPhongShader(owner.get());
    material->SetShader(phong);
    overrideShaderDriver(driver(2));
    EXPECT_EQ(failureOf(), "This shader requires 3 or more texture units.");
    EXPECT_FALSE(phong->Enabled);
    // Later draws go without it, and the material's state was given back.
    EXPECT_EQ(failureOf(), "");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLint depth = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 0);

    TShaderDriver none = driver(1);
    none.multitexture = false;
    overrideShaderDriver(none);
    phong->Enabled = true;
    EXPECT_EQ(failureOf(), "This shader requires GL_ARB_multitexture.");

    // The bump shader's rule depends on its settings.
    auto* bump = new TGLBumpShader(owner.get());
    material->SetShader(bump);
    struct Case {
        int units;
        TBumpMethod method;
        TBumpSpace space;
        TBumpOptions options;
        TSpecularMode specular;
        const char* failure;
    };
    const Case cases[] = {
        {2, TBumpMethod::bmDot3TexCombiner, TBumpSpace::bsObject, {}, TSpecularMode::smPhong, ""},
        {2, TBumpMethod::bmBasicARBFP, TBumpSpace::bsObject, {}, TSpecularMode::smOff,
         "The current shader settings require 3 or more texture units."},
        {2, TBumpMethod::bmDot3TexCombiner, TBumpSpace::bsTangentExternal, {}, TSpecularMode::smOff,
         "The current shader settings require 3 or more texture units."},
        {3, TBumpMethod::bmBasicARBFP, TBumpSpace::bsObject, {TBumpOption::boUseSecondaryTexCoords},
         TSpecularMode::smBlinn, "The current shader settings require 4 or more texture units."},
        {3, TBumpMethod::bmBasicARBFP, TBumpSpace::bsObject, {TBumpOption::boUseSecondaryTexCoords},
         TSpecularMode::smOff, ""},
        {4, TBumpMethod::bmBasicARBFP, TBumpSpace::bsTangentExternal, {TBumpOption::boUseSecondaryTexCoords},
         TSpecularMode::smPhong, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        overrideShaderDriver(driver(c.units));
        bump->Enabled = true;
        bump->BumpMethod = c.method;
        bump->BumpSpace = c.space;
        bump->BumpOptions = c.options;
        bump->SpecularMode = c.specular;
        EXPECT_EQ(failureOf(), c.failure);
        EXPECT_EQ(bump->Enabled, std::string(c.failure).empty());
    }
    TShaderDriver noMulti = driver(4);
    noMulti.multitexture = false;
    overrideShaderDriver(noMulti);
    bump->Enabled = true;
    EXPECT_EQ(failureOf(), "This shader requires GL_ARB_multitexture.");
}

TEST_F(ShaderApply, AProgramTheDriverRefusesLeavesTheMaterialDrawnWithoutIt) {
    if (!gl::has(gl::Group::Shaders)) GTEST_SKIP() << "no GLSL";
    draw();
    const Pixel plain = pixel(4, 4);
    EXPECT_EQ(plain, (Pixel{200, 100, 50, 255}));
    TGLSLProgram::refuseForTests = true;
    for (TGLShader* s : std::initializer_list<TGLShader*>{new TGLPhongShader(owner.get()),
                                                          new TGLBumpShader(owner.get()),
                                                          new TGLCelShader(owner.get())}) {
        SCOPED_TRACE(s->KindName());
        material->SetShader(s);
        gReported.clear();
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(failureOf(), "");
        EXPECT_NE(gReported.find("did not compile: vertex shader:"), std::string::npos) << gReported;
        EXPECT_EQ(pixel(4, 4), plain);
        // Reported once, not at every draw.
        gReported.clear();
        draw();
        EXPECT_EQ(gReported, "");
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShaderApply, AFreedShaderLeavesItsMaterialsWithoutOne) {
    auto* phong = new TGLPhongShader(owner.get());
    material->SetShader(phong);
    TGLLibMaterial& other = library->Materials().Add();
    other.SetShader(phong);
    draw();
    delete phong;
    EXPECT_EQ(material->Shader(), nullptr);
    EXPECT_EQ(other.Shader(), nullptr);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(draw(), 1);
    EXPECT_EQ(pixel(4, 4), (Pixel{200, 100, 50, 255}));
}

TEST_F(ShaderApply, CelOutlinesAreASecondPass) {
    auto* cel = new TGLCelShader(owner.get());
    material->SetShader(cel);
    EXPECT_EQ(draw(), 2);
    cel->CelShaderOptions = {};
    EXPECT_EQ(draw(), 1);
    GLint depth = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 0);
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
}

TEST_F(ShaderApply, ProgramsAndTexturesAreGivenBackWithTheirShaders) {
    if (!gl::has(gl::Group::Shaders)) GTEST_SKIP() << "no GLSL";
    draw();  // the material's own texture is uploaded once and stays with it
    const long programs = gl::liveCount(gl::ObjectKind::Program), textures = gl::liveCount(gl::ObjectKind::Texture);
    auto* cel = new TGLCelShader(owner.get());
    material->SetShader(cel);
    draw();
    auto* phong = new TGLPhongShader(owner.get());
    material->SetShader(phong);
    draw();
    EXPECT_EQ(gl::liveCount(gl::ObjectKind::Program), programs + 2);
    EXPECT_GT(gl::liveCount(gl::ObjectKind::Texture), textures);
    delete cel;
    delete phong;
    EXPECT_EQ(gl::liveCount(gl::ObjectKind::Program), programs);
    EXPECT_EQ(gl::liveCount(gl::ObjectKind::Texture), textures);
    EXPECT_EQ(gl::liveCount(gl::ObjectKind::Shader), 0);
}

TEST_F(ShaderApply, CombinerFailuresAreReportedWithTheClassNameAndBoxedWhenAsked) {
    auto* s = new TGLTexCombineShader(owner.get());
    s->SetMaterialLibrary(library.get());
    s->AddCombiner("Tex0 := Nonsense");
    material->SetShader(s);
    const bool boxes = shaderMessageBoxes();
    setShaderMessageBoxes(false);
    const long shown = shaderMessageBoxCount();
    draw();
    EXPECT_TRUE(s->failed());
    EXPECT_EQ(gReported.rfind("ETexCombinerError: combiner line 1 \"Tex0 := Nonsense\"", 0), 0u) << gReported;
    EXPECT_EQ(s->failure(), gReported);
    EXPECT_EQ(shaderMessageBoxCount(), shown);
    // A feature the driver lacks.
    TShaderDriver d = driver(8);
    d.combine = false;
    overrideShaderDriver(d);
    auto* t = new TGLTexCombineShader(owner.get());
    t->AddCombiner("Tex0 := Tex0");
    material->SetShader(t);
    draw();
    EXPECT_EQ(gReported, "ETexCombinerError: Requires GL_ARB_texture_env_combine support");
    setShaderMessageBoxes(boxes);
    // Names bind at the moment they are set, in the shader's own library.
    t->SetMaterialLibrary(library.get());
    t->SetLibMaterial3Name("later");
    EXPECT_EQ(t->LibMaterial3(), nullptr);
    TGLLibMaterial& later = library->Materials().Add();
    later.SetName("later");
    EXPECT_EQ(t->LibMaterial3(), nullptr);
    t->SetLibMaterial3Name("later");
    EXPECT_EQ(t->LibMaterial3(), &later);
    t->SetLibMaterial4Name("LATER");
    EXPECT_EQ(t->LibMaterial4(), nullptr);
    library.reset();
    EXPECT_EQ(t->MaterialLibrary(), nullptr);
    EXPECT_EQ(t->LibMaterial3(), nullptr);
}

TEST(ShaderCodes, TablesAndOptionRules) {
    TBumpMethod m = TBumpMethod::bmDot3TexCombiner;
    EXPECT_TRUE(bumpMethodFromCode(1, m));
    EXPECT_EQ(m, TBumpMethod::bmBasicARBFP);
    EXPECT_FALSE(bumpMethodFromCode(2, m));
    EXPECT_EQ(m, TBumpMethod::bmBasicARBFP);
    EXPECT_TRUE(bumpMethodFromCode(0, m));
    EXPECT_EQ(m, TBumpMethod::bmDot3TexCombiner);
    TSpecularMode sm = TSpecularMode::smOff;
    EXPECT_TRUE(specularModeFromCode(2, sm));
    EXPECT_EQ(sm, TSpecularMode::smPhong);
    EXPECT_FALSE(specularModeFromCode(3, sm));
    EXPECT_FALSE(specularModeFromCode(-1, sm));
    TBumpSpace sp = TBumpSpace::bsObject;
    EXPECT_TRUE(bumpSpaceFromCode(2, sp));
    EXPECT_EQ(sp, TBumpSpace::bsTangentQuaternion);
    EXPECT_TRUE(bumpSpaceFromCode(1, sp));
    EXPECT_EQ(sp, TBumpSpace::bsTangentExternal);

    TBumpOptions o{TBumpOption::boSpecularTexture3};
    EXPECT_TRUE(bumpOptionsFromValues(1, 0, 0, 1, o));
    EXPECT_EQ(o, (TBumpOptions{TBumpOption::boDiffuseTexture2, TBumpOption::boParallaxMapping}));
    EXPECT_FALSE(bumpOptionsFromValues(1, 0, 0, 2, o));
    EXPECT_FALSE(bumpOptionsFromValues(1.7, 0, 0, 0, o));
    EXPECT_EQ(o, (TBumpOptions{TBumpOption::boDiffuseTexture2, TBumpOption::boParallaxMapping}));
    EXPECT_TRUE(bumpOptionsFromValues(0, 1, 1, 0, o));
    EXPECT_EQ(o, (TBumpOptions{TBumpOption::boUseSecondaryTexCoords, TBumpOption::boLightAttenuation}));
    EXPECT_TRUE(bumpOptionsFromValues(0, 0, 0, 0, o));
    EXPECT_TRUE(o.empty());

    TGLCelShaderOptions c{TGLCelShaderOption::csoNoBuildShadeTexture};
    EXPECT_TRUE(celOptionsFromValues(0, 1, c));
    EXPECT_EQ(c, (TGLCelShaderOptions{TGLCelShaderOption::csoTextured}));
    EXPECT_FALSE(celOptionsFromValues(1, 0.5, c));
    EXPECT_EQ(c, (TGLCelShaderOptions{TGLCelShaderOption::csoTextured}));
    EXPECT_TRUE(celOptionsFromValues(1, 1, c));
    EXPECT_EQ(c, (TGLCelShaderOptions{TGLCelShaderOption::csoOutlines, TGLCelShaderOption::csoTextured}));

    // Defaults.
    TGLBumpShader b(nullptr);
    EXPECT_EQ(b.BumpMethod, TBumpMethod::bmDot3TexCombiner);
    EXPECT_EQ(b.BumpSpace, TBumpSpace::bsObject);
    EXPECT_TRUE(b.BumpOptions.empty());
    EXPECT_EQ(b.SpecularMode, TSpecularMode::smOff);
    EXPECT_FLOAT_EQ(b.ParallaxOffset, 0.04f);
    EXPECT_TRUE(b.Enabled);
    TGLCelShader cs(nullptr);
    EXPECT_EQ(cs.OutlineWidth, 3.0f);
    EXPECT_EQ(cs.OutlineColor.w, 1.0f);
    EXPECT_EQ(cs.CelShaderOptions, (TGLCelShaderOptions{TGLCelShaderOption::csoOutlines}));
    // Three bands in the shade texture, darkest first.
    std::set<int> bands;
    for (uint8_t t : TGLCelShader::shadeTexels()) bands.insert(t);
    EXPECT_EQ(bands, (std::set<int>{89, 166, 255}));
}

TEST_F(ShaderApply, EveryProgramVariantCompiles) {
    if (!gl::has(gl::Group::Shaders)) GTEST_SKIP() << "no GLSL";
    // A second texture, for the bump shader's diffuse option.
    TGLLibMaterial& second = library->Materials().Add();
    second.SetName("second");
    second.Material.Texture.Disabled = false;
    TPicture p;
    p.Width = p.Height = 1;
    p.RGBA = {0, 255, 0, 255};
    second.Material.Texture.persistentImage()->SetPicture(p);
    material->SetTexture2Name("second");
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT3);

    auto* bump = new TGLBumpShader(owner.get());
    material->SetShader(bump);
    const TBumpOptions all{TBumpOption::boDiffuseTexture2, TBumpOption::boUseSecondaryTexCoords,
                           TBumpOption::boLightAttenuation, TBumpOption::boParallaxMapping};
    // Every space with every option; the specular modes only where the
    // method has them; no options once, in object space.
    for (TBumpMethod m : {TBumpMethod::bmDot3TexCombiner, TBumpMethod::bmBasicARBFP})
        for (TBumpSpace s : {TBumpSpace::bsObject, TBumpSpace::bsTangentExternal, TBumpSpace::bsTangentQuaternion})
            for (TSpecularMode sp : {TSpecularMode::smOff, TSpecularMode::smBlinn, TSpecularMode::smPhong})
                for (const TBumpOptions& o : {TBumpOptions{}, all}) {
                    if (m == TBumpMethod::bmDot3TexCombiner && sp != TSpecularMode::smOff) continue;
                    if (o.empty() && s != TBumpSpace::bsObject) continue;
                    bump->BumpMethod = m;
                    bump->BumpSpace = s;
                    bump->SpecularMode = sp;
                    bump->BumpOptions = o;
                    gReported.clear();
                    draw();
                    ASSERT_EQ(gReported, "") << int(m) << " " << int(s) << " " << int(sp) << " " << o.bits();
                }
    auto* phong = new TGLPhongShader(owner.get());
    material->SetShader(phong);
    for (bool fog : {false, true}) {
        if (fog) glEnable(GL_FOG);
        draw();
        glDisable(GL_LIGHTING);
        draw();
        glEnable(GL_LIGHTING);
        glDisable(GL_FOG);
    }
    auto* cel = new TGLCelShader(owner.get());
    material->SetShader(cel);
    cel->CelShaderOptions = {TGLCelShaderOption::csoOutlines, TGLCelShaderOption::csoTextured};
    draw();
    EXPECT_EQ(gReported, "");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDisable(GL_LIGHTING);
}

// Drawing with materials in an off-screen context: a quad covering an 8 x 8
// framebuffer is drawn between apply and unapply and the pixels read back.
#include <gtest/gtest.h>

#include <array>

#include "platform/materials/material.h"
#include "platform/os/gl_context.h"
#include "platform/render/gl_loader.h"
#include "platform/render/render_context.h"

using namespace tv;

namespace {

using Pixel = std::array<int, 4>;

TPicture solid(int w, int h, Pixel c) {
    TPicture p;
    p.Width = w;
    p.Height = h;
    for (int i = 0; i < w * h; ++i)
        for (int k = 0; k < 4; ++k) p.RGBA.push_back(static_cast<uint8_t>(c[k]));
    p.SourceFormat = TPictureFormat::bmp;
    return p;
}

void setPicture(TGLTexture& t, TPicture p) {
    t.Disabled = false;
    t.persistentImage()->SetPicture(std::move(p));
}

struct CountingShader : TGLShader {
    using TGLShader::TGLShader;
    int applied = 0, unapplied = 0, extraPasses = 0;
    bool blendWasOnAtApply = false;
    void DoApply(TGLRenderContextInfo&, TGLLibMaterial&) override {
        ++applied;
        blendWasOnAtApply = glIsEnabled(GL_BLEND);
    }
    bool DoUnApply(TGLRenderContextInfo&) override {
        ++unapplied;
        return unapplied <= extraPasses;
    }
};

class MaterialsApply : public ::testing::Test {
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
        ASSERT_EQ(gl::CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, 8, 8);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        clear(0, 0, 255);
    }
    void TearDown() override {
        if (!ctx) return;
        library.reset();
        gl::DeleteRenderbuffers(1, &colour);
        gl::DeleteFramebuffers(1, &fbo);
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    void clear(int r, int g, int b) {
        glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    static void quad() {
        glBegin(GL_QUADS);
        const float c[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& v : c) {
            glTexCoord2f(v[0], v[1]);
            if (gl::has(gl::Group::Multitexture)) gl::MultiTexCoord2f(GL_TEXTURE1, v[0], v[1]);
            glVertex2f(v[0] * 2 - 1, v[1] * 2 - 1);
        }
        glEnd();
    }
    // Draws the quad with `m` and returns how many passes were drawn.
    int draw(TGLMaterial& m) {
        applyMaterial(m, rci);
        int passes = 0;
        do {
            quad();
            ++passes;
        } while (unApplyMaterial(m, rci));
        return passes;
    }
    static Pixel pixel(int x, int y) {
        uint8_t p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }
    static void expectNear(Pixel got, Pixel want, int tolerance = 2) {
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << "channel " << k;
    }
    TGLLibMaterial& add(const std::string& name) {
        TGLLibMaterial& m = library->Materials().Add();
        m.SetName(name);
        return m;
    }

    std::unique_ptr<os::GLContext> ctx;
    GLuint fbo = 0, colour = 0;
    TGLRenderContextInfo rci;
    std::unique_ptr<TGLMaterialLibrary> library = std::make_unique<TGLMaterialLibrary>(nullptr);
};

}  // namespace

TEST_F(MaterialsApply, BlendingModes) {
    // Red at half alpha over the blue background.
    struct Case {
        TBlendingMode mode;
        Pixel expected;
    } cases[] = {
        {TBlendingMode::bmOpaque, {255, 0, 0, 0}},       {TBlendingMode::bmTransparency, {128, 0, 128, 0}},
        {TBlendingMode::bmAdditive, {128, 0, 255, 0}},   {TBlendingMode::bmAlphaTest50, {255, 0, 0, 0}},
        {TBlendingMode::bmAlphaTest100, {0, 0, 255, 0}},  // rejected: alpha below 1
        {TBlendingMode::bmModulate, {0, 0, 0, 0}},        // blue times red
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        clear(0, 0, 255);
        TGLMaterial m;
        m.FrontProperties.Diffuse = {1, 0, 0, 0.5f};
        m.MaterialOptions = {TMaterialOption::moNoLighting};
        m.BlendingMode = c.mode;
        draw(m);
        expectNear(pixel(4, 4), c.expected);
        // Nothing of the material stays behind.
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MaterialsApply, LightingAndFogOptions) {
    glEnable(GL_LIGHTING);  // no light on: only the dim global ambient
    glEnable(GL_FOG);
    TGLMaterial lit;
    lit.FrontProperties.Diffuse = {1, 0, 0, 1};
    lit.FrontProperties.Ambient = {1, 0, 0, 1};
    draw(lit);
    expectNear(pixel(4, 4), {51, 0, 0, 0}, 3);  // the 0.2 global ambient; no fog at distance 0

    glDisable(GL_FOG);
    TGLMaterial unlit;
    unlit.FrontProperties.Diffuse = {1, 0, 0, 1};
    unlit.MaterialOptions = {TMaterialOption::moNoLighting, TMaterialOption::moIgnoreFog};
    glEnable(GL_FOG);
    GLboolean fogDuring = GL_TRUE, lightingDuring = GL_TRUE;
    applyMaterial(unlit, rci);
    fogDuring = glIsEnabled(GL_FOG);
    lightingDuring = glIsEnabled(GL_LIGHTING);
    quad();
    unApplyMaterial(unlit, rci);
    EXPECT_FALSE(fogDuring);
    EXPECT_FALSE(lightingDuring);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
}

TEST_F(MaterialsApply, ShininessAboveWhatGLTakesIsClamped) {
    TGLMaterial m;
    m.FrontProperties.Shininess = 200;  // a host's 200 keeps its low 8 bits
    applyMaterial(m, rci);
    GLfloat shininess = -1;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    unApplyMaterial(m, rci);
    EXPECT_EQ(shininess, 128.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MaterialsApply, TextureIsUploadedAtFirstUseAndFollowsItsPicture) {
    // Top row green, bottom row white: the picture's first row is drawn at
    // the top of the frame.
    TPicture p = solid(2, 2, {255, 255, 255, 255});
    for (int i = 0; i < 2; ++i) {
        p.RGBA[i * 4 + 0] = 0;
        p.RGBA[i * 4 + 2] = 0;
    }
    TGLMaterial m;
    m.MaterialOptions = {TMaterialOption::moNoLighting};
    m.FrontProperties.Diffuse = {1, 1, 1, 1};
    m.Texture.TextureMode = TGLTextureMode::tmModulate;
    m.Texture.MagFilter = TGLMagFilter::maNearest;
    setPicture(m.Texture, p);
    EXPECT_EQ(m.Texture.Handle(), 0u);
    draw(m);
    EXPECT_NE(m.Texture.Handle(), 0u);
    expectNear(pixel(4, 7), {0, 255, 0, 0});
    expectNear(pixel(4, 0), {255, 255, 255, 0});

    // A new picture is uploaded on the next use; a disabled texture is not drawn.
    m.Texture.persistentImage()->SetPicture(solid(4, 4, {255, 0, 255, 255}));
    draw(m);
    expectNear(pixel(4, 4), {255, 0, 255, 0});
    m.Texture.Disabled = true;
    draw(m);
    expectNear(pixel(4, 4), {255, 255, 255, 0});
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MaterialsApply, TextureModes) {
    // A grey texel (100) over a red surface; tmBlend mixes in a blue constant.
    struct Case {
        TGLTextureMode mode;
        Pixel expected;
    } cases[] = {
        {TGLTextureMode::tmModulate, {100, 0, 0, 0}},  {TGLTextureMode::tmReplace, {100, 100, 100, 0}},
        {TGLTextureMode::tmDecal, {100, 100, 100, 0}}, {TGLTextureMode::tmAdd, {255, 100, 100, 0}},
        {TGLTextureMode::tmBlend, {155, 0, 100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        TGLMaterial m;
        m.MaterialOptions = {TMaterialOption::moNoLighting};
        m.FrontProperties.Diffuse = {1, 0, 0, 1};
        m.Texture.TextureMode = c.mode;
        m.Texture.EnvColor = {0, 0, 1, 1};
        m.Texture.MinFilter = TGLMinFilter::miLinear;
        setPicture(m.Texture, solid(2, 2, {100, 100, 100, 255}));
        draw(m);
        expectNear(pixel(4, 4), c.expected);
    }
}

TEST_F(MaterialsApply, BoundLibraryMaterialWinsOverTheObjectsOwn) {
    TGLLibMaterial& red = add("red");
    red.Material.MaterialOptions = {TMaterialOption::moNoLighting};
    red.Material.FrontProperties.Diffuse = {1, 0, 0, 1};

    TGLMaterial object;
    object.MaterialOptions = {TMaterialOption::moNoLighting};
    object.FrontProperties.Diffuse = {0, 1, 0, 1};
    draw(object);
    expectNear(pixel(4, 4), {0, 255, 0, 0});
    object.SetLibMaterial(library.get(), "red");
    draw(object);
    expectNear(pixel(4, 4), {255, 0, 0, 0});
    object.SetLibMaterial(library.get(), "missing");
    draw(object);
    expectNear(pixel(4, 4), {0, 255, 0, 0});
}

TEST_F(MaterialsApply, SecondTextureDrawsOnTheSecondUnit) {
    if (!gl::has(gl::Group::Multitexture)) GTEST_SKIP() << "no multitexturing";
    TGLLibMaterial& base = add("base");
    base.Material.MaterialOptions = {TMaterialOption::moNoLighting};
    base.Material.FrontProperties.Diffuse = {1, 1, 1, 1};
    base.Material.Texture.TextureMode = TGLTextureMode::tmModulate;
    setPicture(base.Material.Texture, solid(2, 2, {255, 128, 255, 255}));
    TGLLibMaterial& detail = add("detail");
    detail.Material.Texture.TextureMode = TGLTextureMode::tmModulate;
    setPicture(detail.Material.Texture, solid(2, 2, {255, 255, 0, 255}));

    TGLMaterial object;
    object.SetLibMaterial(library.get(), "base");
    draw(object);
    expectNear(pixel(4, 4), {255, 128, 255, 0});

    base.SetTexture2Name("detail");
    draw(object);
    expectNear(pixel(4, 4), {255, 128, 0, 0});  // the two textures multiplied
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(unit, GL_TEXTURE0);
    gl::ActiveTexture(GL_TEXTURE1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    gl::ActiveTexture(GL_TEXTURE0);

    // A name that finds nothing at drawing time is cleared.
    base.SetTexture2Name("gone");
    draw(object);
    expectNear(pixel(4, 4), {255, 128, 255, 0});
    EXPECT_EQ(base.Texture2Name(), "");
}

TEST_F(MaterialsApply, ShaderHookAndItsStyles) {
    TGLLibMaterial& lm = add("shaded");
    lm.Material.MaterialOptions = {TMaterialOption::moNoLighting};
    lm.Material.FrontProperties.Diffuse = {1, 0, 0, 1};
    lm.Material.BlendingMode = TBlendingMode::bmTransparency;
    CountingShader shader(nullptr);
    lm.SetShader(&shader);
    TGLMaterial object;
    object.SetLibMaterial(library.get(), "shaded");

    struct Case {
        TGLShaderStyle style;
        bool enabled;
        int extraPasses;
        int expectApplied, expectPasses;
        bool blendAtApply;  // the material's state is on when the shader runs
        Pixel colour;
    } cases[] = {
        {TGLShaderStyle::ssLowLevel, true, 0, 1, 1, true, {255, 0, 0, 0}},
        {TGLShaderStyle::ssLowLevel, true, 2, 1, 3, true, {255, 0, 0, 0}},
        {TGLShaderStyle::ssHighLevel, true, 0, 1, 1, false, {255, 0, 0, 0}},
        {TGLShaderStyle::ssReplace, true, 0, 1, 1, false, {255, 255, 255, 0}},  // material not applied
        {TGLShaderStyle::ssLowLevel, false, 0, 0, 1, false, {255, 0, 0, 0}},    // disabled: as if none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style) * 10 + c.extraPasses);
        shader.ShaderStyle = c.style;
        shader.Enabled = c.enabled;
        shader.applied = shader.unapplied = 0;
        shader.blendWasOnAtApply = false;
        shader.extraPasses = c.extraPasses;
        glColor4f(1, 1, 1, 1);
        EXPECT_EQ(draw(object), c.expectPasses);
        EXPECT_EQ(shader.applied, c.expectApplied);
        EXPECT_EQ(shader.blendWasOnAtApply, c.blendAtApply);
        expectNear(pixel(4, 4), c.colour);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }
}

TEST_F(MaterialsApply, PickingPassesLeaveMaterialsAlone) {
    TGLMaterial m;
    m.BlendingMode = TBlendingMode::bmTransparency;
    rci.selecting = true;
    applyMaterial(m, rci);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(unApplyMaterial(m, rci));
    GLint depth = -1;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 0);
}

TEST_F(MaterialsApply, TexturesFirstUsedInADisplayListDrawAndUploadOnceOutside) {
    struct Case {
        bool preparedFirst;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preparedFirst);
        TGLMaterial m;
        m.MaterialOptions = {TMaterialOption::moNoLighting};
        m.FrontProperties.Diffuse = {1, 1, 1, 1};
        m.Texture.TextureMode = TGLTextureMode::tmModulate;
        setPicture(m.Texture, solid(2, 2, {0, 255, 255, 255}));
        if (c.preparedFirst) prepareMaterial(m);
        GLuint list = glGenLists(1);
        glNewList(list, GL_COMPILE);
        draw(m);
        glEndList();
        // Outside the list, before the list ever ran, the texture has pixels.
        clear(0, 0, 0);
        draw(m);
        expectNear(pixel(4, 4), {0, 255, 255, 0});
        clear(0, 0, 0);
        glCallList(list);
        expectNear(pixel(4, 4), {0, 255, 255, 0});
        glDeleteLists(list, 1);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

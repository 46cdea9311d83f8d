// Off-screen contexts: they exist without a window, load the entry points,
// render into a framebuffer object and share objects with one another.
#include <gtest/gtest.h>

#include "platform/os/gl_context.h"
#include "platform/render/gl_loader.h"

namespace tv {
namespace {

TEST(RenderGLContext, OffscreenContextRendersIntoFramebufferAndSharesTextures) {
    auto a = os::GLContext::createOffscreen();
    if (!a) GTEST_SKIP() << os::glUnavailableReason();
    ASSERT_TRUE(a->makeCurrent());
    ASSERT_TRUE(gl::loaded());
    ASSERT_TRUE(gl::has(gl::Group::Framebuffers));
    EXPECT_FALSE(a->isWindowContext());

    GLuint fbo = 0, colour = 0, tex = 0;
    gl::GenFramebuffers(1, &fbo);
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl::GenRenderbuffers(1, &colour);
    gl::BindRenderbuffer(GL_RENDERBUFFER, colour);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    ASSERT_EQ(gl::CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, 4, 4);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char px[4] = {};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255);
    EXPECT_NEAR(px[1], 128, 1);
    EXPECT_EQ(px[2], 0);

    // A texture made in one context is a texture in the other.
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    const unsigned char texel[4] = {1, 2, 3, 4};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glFinish();
    auto b = os::GLContext::createOffscreen();
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->makeCurrent());
    EXPECT_TRUE(glIsTexture(tex));
    EXPECT_FALSE(glIsTexture(tex + 1000));

    // Destroying the current context leaves ensureContext able to recover.
    b.reset();
    EXPECT_TRUE(gl::ensureContext());
    EXPECT_TRUE(glIsTexture(tex));
    ASSERT_TRUE(a->makeCurrent());
    glDeleteTextures(1, &tex);
    gl::DeleteRenderbuffers(1, &colour);
    gl::DeleteFramebuffers(1, &fbo);
}

TEST(RenderGLContext, ExtensionLookupMatchesWholeNamesOnly) {
    if (!gl::ensureContext()) GTEST_SKIP() << os::glUnavailableReason();
    EXPECT_FALSE(gl::hasExtension(""));
    EXPECT_FALSE(gl::hasExtension(nullptr));
    EXPECT_FALSE(gl::hasExtension("GL_ARB_multi"));  // a prefix of GL_ARB_multitexture
    EXPECT_TRUE(gl::hasExtension("GL_ARB_multitexture"));
}

}  // namespace
}  // namespace tv

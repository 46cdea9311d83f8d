// The GL object owners: a name is counted while it lives and deleted with its
// owner, with no context current, with another engine context current, and
// (for framebuffers) in the context that made it.
#include <gtest/gtest.h>

#include <utility>

#include "platform/os/gl_context.h"
#include "platform/render/gl_loader.h"
#include "platform/render/gl_object.h"

namespace tv {
namespace {

long count(gl::ObjectKind k) { return gl::liveCount(k); }

TEST(RenderGLObject, SharedNamesGoWithTheirOwnerWhateverIsCurrent) {
    auto a = os::GLContext::createOffscreen();
    if (!a) GTEST_SKIP() << os::glUnavailableReason();
    ASSERT_TRUE(a->makeCurrent());
    const long textures = count(gl::ObjectKind::Texture), buffers = count(gl::ObjectKind::Buffer);
    GLuint texName = 0, bufName = 0;
    {
        gl::Texture tex;
        gl::Buffer buf;
        EXPECT_EQ(tex.name(), 0u);
        texName = tex.create();
        EXPECT_EQ(tex.create(), texName);  // made once
        glBindTexture(GL_TEXTURE_2D, texName);
        bufName = buf.create();
        gl::BindBuffer(GL_ARRAY_BUFFER, bufName);
        gl::BindBuffer(GL_ARRAY_BUFFER, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(count(gl::ObjectKind::Texture), textures + 1);
        EXPECT_EQ(count(gl::ObjectKind::Buffer), buffers + 1);

        // A move hands the name over; the moved-from owner frees nothing.
        gl::Texture moved = std::move(tex);
        EXPECT_EQ(tex.name(), 0u);
        EXPECT_EQ(moved.name(), texName);
        EXPECT_EQ(count(gl::ObjectKind::Texture), textures + 1);
        tex = std::move(moved);

        // Freed with nothing current: the share root does it.
        os::releaseCurrent();
    }
    EXPECT_EQ(count(gl::ObjectKind::Texture), textures);
    EXPECT_EQ(count(gl::ObjectKind::Buffer), buffers);
    ASSERT_TRUE(a->makeCurrent());
    EXPECT_FALSE(glIsTexture(texName));
    EXPECT_FALSE(gl::IsBuffer(bufName));
}

TEST(RenderGLObject, FramebuffersAreDeletedInTheContextThatMadeThem) {
    auto a = os::GLContext::createOffscreen();
    auto b = os::GLContext::createOffscreen();
    if (!a || !b) GTEST_SKIP() << os::glUnavailableReason();
    ASSERT_TRUE(a->makeCurrent());
    if (!gl::has(gl::Group::Framebuffers)) GTEST_SKIP() << "no framebuffer objects";
    const long before = count(gl::ObjectKind::Framebuffer);
    gl::Framebuffer inA;
    const GLuint name = inA.create();
    gl::BindFramebuffer(GL_FRAMEBUFFER, name);
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    ASSERT_TRUE(gl::IsFramebuffer(name));

    // Freed while b is current: deleted in a, and b is current again after.
    ASSERT_TRUE(b->makeCurrent());
    void* bId = os::currentEngineContext();
    ASSERT_NE(bId, nullptr);
    gl::Framebuffer inB;
    const GLuint nameInB = inB.create();
    gl::BindFramebuffer(GL_FRAMEBUFFER, nameInB);
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    inA.reset();
    EXPECT_EQ(os::currentEngineContext(), bId);
    EXPECT_TRUE(gl::IsFramebuffer(nameInB)) << "b's framebuffer was deleted";
    ASSERT_TRUE(a->makeCurrent());
    EXPECT_FALSE(gl::IsFramebuffer(name)) << "a's framebuffer outlived its owner";

    // Once its context is gone, the name went with it: nothing to delete.
    b.reset();
    EXPECT_EQ(count(gl::ObjectKind::Framebuffer), before + 1);
    inB.reset();
    EXPECT_EQ(count(gl::ObjectKind::Framebuffer), before);
}

}  // namespace
}  // namespace tv

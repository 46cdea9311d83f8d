// Contexts kept for reuse: a context put back into a new context's state
// reads back exactly what a new context reads, and a window context given
// back is the one the next window gets, clean.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <array>
#include <vector>

#include "platform/os/gl_context.h"
#include "platform/os/native_window.h"
#include "platform/render/gl_loader.h"
#include "platform/render/new_context_state.h"
#include "tests/support/host_window.h"

namespace tv {
namespace {

// Everything the engine changes that a query can read back: a few values
// of each, as floats.
std::vector<float> stateSnapshot() {
    std::vector<float> out;
    const auto add = [&](GLenum what, int n) {
        std::array<GLfloat, 16> v{};
        glGetFloatv(what, v.data());
        out.insert(out.end(), v.begin(), v.begin() + n);
    };
    for (GLenum cap : {GL_BLEND, GL_LIGHTING, GL_ALPHA_TEST, GL_CULL_FACE, GL_FOG, GL_DEPTH_TEST, GL_COLOR_MATERIAL,
                       GL_SCISSOR_TEST, GL_NORMALIZE, GL_TEXTURE_2D, GL_TEXTURE_1D, GL_LIGHT0, GL_LIGHT3,
                       GL_POLYGON_OFFSET_FILL, GL_CLIP_PLANE0, GL_TEXTURE_GEN_S, GL_MULTISAMPLE, GL_VERTEX_ARRAY,
                       GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY})
        out.push_back(glIsEnabled(cap) ? 1.0f : 0.0f);
    for (auto [what, n] : std::initializer_list<std::pair<GLenum, int>>{
             {GL_BLEND_SRC, 1}, {GL_BLEND_DST, 1}, {GL_ALPHA_TEST_FUNC, 1}, {GL_ALPHA_TEST_REF, 1},
             {GL_DEPTH_FUNC, 1}, {GL_DEPTH_WRITEMASK, 1}, {GL_COLOR_WRITEMASK, 4}, {GL_CULL_FACE_MODE, 1},
             {GL_FRONT_FACE, 1}, {GL_POLYGON_MODE, 2}, {GL_LINE_WIDTH, 1}, {GL_POINT_SIZE, 1}, {GL_SHADE_MODEL, 1},
             {GL_LIGHT_MODEL_AMBIENT, 4}, {GL_FOG_MODE, 1}, {GL_FOG_START, 1}, {GL_FOG_END, 1}, {GL_FOG_COLOR, 4},
             {GL_FOG_HINT, 1}, {GL_COLOR_CLEAR_VALUE, 4}, {GL_DEPTH_CLEAR_VALUE, 1}, {GL_CURRENT_COLOR, 4},
             {GL_CURRENT_NORMAL, 3}, {GL_PACK_ALIGNMENT, 1}, {GL_UNPACK_ALIGNMENT, 1}, {GL_PACK_ROW_LENGTH, 1},
             {GL_MATRIX_MODE, 1}, {GL_MODELVIEW_MATRIX, 16}, {GL_PROJECTION_MATRIX, 16}, {GL_TEXTURE_MATRIX, 16},
             {GL_MODELVIEW_STACK_DEPTH, 1}, {GL_ATTRIB_STACK_DEPTH, 1}, {GL_CLIENT_ATTRIB_STACK_DEPTH, 1},
             {GL_CURRENT_PROGRAM, 1}, {GL_ARRAY_BUFFER_BINDING, 1}, {GL_ELEMENT_ARRAY_BUFFER_BINDING, 1},
             {GL_FRAMEBUFFER_BINDING, 1}, {GL_TEXTURE_BINDING_2D, 1}, {GL_ACTIVE_TEXTURE, 1},
             {GL_RENDER_MODE, 1}})
        add(what, n);
    std::array<GLfloat, 4> v{};
    glGetLightfv(GL_LIGHT1, GL_DIFFUSE, v.data());
    out.insert(out.end(), v.begin(), v.end());
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, v.data());
    out.insert(out.end(), v.begin(), v.end());
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, v.data());
    out.push_back(v[0]);
    gl::ActiveTexture(GL_TEXTURE1);
    out.push_back(glIsEnabled(GL_TEXTURE_2D) ? 1.0f : 0.0f);
    add(GL_TEXTURE_BINDING_2D, 1);
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_COMBINE_RGB, v.data());
    out.push_back(v[0]);
    gl::ActiveTexture(GL_TEXTURE0);
    return out;
}

// What the engine's drawing leaves behind at its worst: every kind of
// setting changed, stacks pushed, objects bound, selection mode on.
void dirtyEverything(GLuint texture, GLuint buffer, GLuint program, std::vector<GLuint>& picks) {
    for (GLenum cap : {GL_BLEND, GL_LIGHTING, GL_ALPHA_TEST, GL_CULL_FACE, GL_FOG, GL_DEPTH_TEST, GL_COLOR_MATERIAL,
                       GL_SCISSOR_TEST, GL_NORMALIZE, GL_TEXTURE_2D, GL_LIGHT0, GL_LIGHT3, GL_POLYGON_OFFSET_FILL,
                       GL_CLIP_PLANE0, GL_TEXTURE_GEN_S})
        glEnable(cap);
    glDisable(GL_MULTISAMPLE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glAlphaFunc(GL_GREATER, 0.5f);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glCullFace(GL_FRONT);
    glFrontFace(GL_CW);
    glPolygonMode(GL_BACK, GL_LINE);
    glLineWidth(3);
    glPointSize(5);
    glShadeModel(GL_FLAT);
    const GLfloat grey[4] = {0.5f, 0.5f, 0.5f, 1}, red[4] = {1, 0, 0, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, grey);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, red);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, red);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 2);
    glFogf(GL_FOG_END, 9);
    glFogfv(GL_FOG_COLOR, grey);
    glHint(GL_FOG_HINT, GL_NICEST);
    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    glClearDepth(0.5);
    glColor4f(0.3f, 0.2f, 0.1f, 0.5f);
    glNormal3f(1, 0, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 7);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBindTexture(GL_TEXTURE_2D, texture);
    gl::ActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
    glMatrixMode(GL_TEXTURE);
    glScalef(2, 2, 2);
    gl::BindBuffer(GL_ARRAY_BUFFER, buffer);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    gl::UseProgram(program);
    glMatrixMode(GL_PROJECTION);
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glScalef(3, 3, 3);
    glPushAttrib(GL_ENABLE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    picks.assign(64, 0);
    glSelectBuffer(static_cast<GLsizei>(picks.size()), picks.data());
    glRenderMode(GL_SELECT);
}

TEST(RenderContextReuse, ARestoredContextReadsBackWhatANewContextReads) {
    auto fresh = os::GLContext::createOffscreen();
    if (!fresh) GTEST_SKIP() << os::glUnavailableReason();
    ASSERT_TRUE(fresh->makeCurrent());
    if (!gl::has(gl::Group::Shaders) || !gl::has(gl::Group::Buffers)) GTEST_SKIP() << "no shaders or buffers";
    const std::vector<float> initial = stateSnapshot();

    GLuint texture = 0, buffer = 0;
    glGenTextures(1, &texture);
    gl::GenBuffers(1, &buffer);
    const GLuint program = gl::CreateProgram();
    std::vector<GLuint> picks;
    dirtyEverything(texture, buffer, program, picks);
    glRenderMode(GL_RENDER);
    EXPECT_NE(stateSnapshot(), initial) << "the dirtying changed nothing that is read back";
    glRenderMode(GL_SELECT);

    gl::restoreNewContextState();
    EXPECT_EQ(stateSnapshot(), initial);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDeleteTextures(1, &texture);
    gl::DeleteBuffers(1, &buffer);
    gl::DeleteProgram(program);
}

TEST(RenderContextReuse, AWindowContextGivenBackServesTheNextWindowClean) {
    test::HostWindow host(32, 32);
    if (!host.ok()) GTEST_SKIP() << "no X display";
    if (!os::glAvailable()) GTEST_SKIP() << os::glUnavailableReason();
    const auto host_id = static_cast<unsigned long long>(host.handle());
    auto firstWindow = os::NativeChildWindow::create(host_id, 0, 0, 16, 16, true);
    ASSERT_TRUE(firstWindow);
    auto first = os::GLContext::createForWindow(firstWindow->nativeHandle());
    if (!first) GTEST_SKIP() << os::glUnavailableReason();
    ASSERT_TRUE(first->makeCurrent());
    const std::vector<float> initial = stateSnapshot();
    void* const id = os::currentEngineContext();
    std::vector<GLuint> picks;
    dirtyEverything(0, 0, 0, picks);
    glRenderMode(GL_RENDER);
    first.reset();
    firstWindow.reset();
    EXPECT_EQ(os::currentEngineContext(), nullptr);

    auto secondWindow = os::NativeChildWindow::create(host_id, 0, 0, 16, 16, true);
    ASSERT_TRUE(secondWindow);
    auto second = os::GLContext::createForWindow(secondWindow->nativeHandle());
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->makeCurrent());
    EXPECT_TRUE(second->isWindowContext());
    EXPECT_EQ(os::currentEngineContext(), id) << "the kept context was not reused";
    EXPECT_EQ(stateSnapshot(), initial);
    // It draws into the new window's surface.
    glViewport(0, 0, 16, 16);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char px[4] = {};
    glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    second.reset();
    secondWindow.reset();
}

}  // namespace
}  // namespace tv

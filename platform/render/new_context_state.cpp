#include "platform/render/new_context_state.h"

#include <algorithm>

#include "platform/render/gl_loader.h"

namespace tv::gl {

namespace {

void popStacks() {
    // Selection or feedback would swallow everything below.
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    if (mode != GL_RENDER) glRenderMode(GL_RENDER);
    GLint depth = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    for (; depth > 0; --depth) glPopAttrib();
    glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &depth);
    for (; depth > 0; --depth) glPopClientAttrib();
}

void resetMatrix(GLenum mode, GLenum depthQuery) {
    glMatrixMode(mode);
    GLint depth = 1;
    glGetIntegerv(depthQuery, &depth);
    for (; depth > 1; --depth) glPopMatrix();
    glLoadIdentity();
}

void resetTextureUnits() {
    const bool multi = has(Group::Multitexture);
    GLint fixedUnits = 1, imageUnits = 1;
    if (multi) {
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &fixedUnits);
        glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &imageUnits);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    // Sampler bindings reach past the fixed-function units.
    const GLint units = std::clamp(std::max(fixedUnits, imageUnits), 1, 192);
    for (GLint u = 0; u < units; ++u) {
        if (multi) ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
        for (GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP})
            glBindTexture(target, 0);
        if (u >= fixedUnits) continue;
        for (GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP}) glDisable(target);
        for (GLenum coord : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q}) glDisable(coord);
        const GLfloat clear[4] = {0, 0, 0, 0};
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, clear);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
        const GLenum sources[3] = {GL_TEXTURE, GL_PREVIOUS, GL_CONSTANT};
        for (int i = 0; i < 3; ++i) {
            glTexEnvi(GL_TEXTURE_ENV, static_cast<GLenum>(GL_SRC0_RGB + i), static_cast<GLint>(sources[i]));
            glTexEnvi(GL_TEXTURE_ENV, static_cast<GLenum>(GL_SRC0_ALPHA + i), static_cast<GLint>(sources[i]));
            glTexEnvi(GL_TEXTURE_ENV, static_cast<GLenum>(GL_OPERAND0_RGB + i), i < 2 ? GL_SRC_COLOR : GL_SRC_ALPHA);
            glTexEnvi(GL_TEXTURE_ENV, static_cast<GLenum>(GL_OPERAND0_ALPHA + i), GL_SRC_ALPHA);
        }
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1);
        glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1);
        resetMatrix(GL_TEXTURE, GL_TEXTURE_STACK_DEPTH);
        if (multi) ClientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(4, GL_FLOAT, 0, nullptr);
    }
    if (multi) {
        ActiveTexture(GL_TEXTURE0);
        ClientActiveTexture(GL_TEXTURE0);
    }
}

// Array pointers are set again with no buffer bound, so that the arrays stop
// holding the last user's buffers.
void resetObjects() {
    if (has(Group::Buffers))
        for (GLenum target : {GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER})
            BindBuffer(target, 0);
    if (has(Group::Shaders)) {
        UseProgram(0);
        GLint attributes = 0;
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
        for (GLint i = 0; i < std::min(attributes, 64); ++i) {
            DisableVertexAttribArray(static_cast<GLuint>(i));
            VertexAttribPointer(static_cast<GLuint>(i), 4, GL_FLOAT, GL_FALSE, 0, nullptr);
            if (has(Group::Instancing)) VertexAttribDivisor(static_cast<GLuint>(i), 0);
        }
    }
    if (has(Group::Framebuffers)) {
        BindFramebuffer(GL_FRAMEBUFFER, 0);
        BindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY}) glDisableClientState(array);
    glVertexPointer(4, GL_FLOAT, 0, nullptr);
    glNormalPointer(GL_FLOAT, 0, nullptr);
    glColorPointer(4, GL_FLOAT, 0, nullptr);
}

void resetLighting() {
    const GLfloat black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    const GLfloat position[4] = {0, 0, 1, 0}, direction[3] = {0, 0, -1};
    GLint lights = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &lights);
    for (GLint i = 0; i < lights; ++i) {
        const auto light = static_cast<GLenum>(GL_LIGHT0 + i);
        glDisable(light);
        glLightfv(light, GL_AMBIENT, black);
        glLightfv(light, GL_DIFFUSE, i == 0 ? white : black);
        glLightfv(light, GL_SPECULAR, i == 0 ? white : black);
        // Positions are taken through the model-view matrix, an identity now.
        glLightfv(light, GL_POSITION, position);
        glLightfv(light, GL_SPOT_DIRECTION, direction);
        glLightf(light, GL_SPOT_EXPONENT, 0);
        glLightf(light, GL_SPOT_CUTOFF, 180);
        glLightf(light, GL_CONSTANT_ATTENUATION, 1);
        glLightf(light, GL_LINEAR_ATTENUATION, 0);
        glLightf(light, GL_QUADRATIC_ATTENUATION, 0);
    }
    const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glShadeModel(GL_SMOOTH);
}

void resetRaster() {
    for (GLenum cap : {GL_BLEND, GL_LIGHTING, GL_ALPHA_TEST, GL_CULL_FACE, GL_FOG, GL_DEPTH_TEST, GL_COLOR_MATERIAL,
                       GL_SCISSOR_TEST, GL_NORMALIZE, GL_RESCALE_NORMAL, GL_STENCIL_TEST, GL_POLYGON_SMOOTH,
                       GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT, GL_LINE_SMOOTH,
                       GL_LINE_STIPPLE, GL_POINT_SMOOTH, GL_CLIP_PLANE0, GL_CLIP_PLANE1, GL_CLIP_PLANE2,
                       GL_CLIP_PLANE3, GL_CLIP_PLANE4, GL_CLIP_PLANE5, GL_COLOR_LOGIC_OP})
        glDisable(cap);
    glEnable(GL_DITHER);
    glEnable(GL_MULTISAMPLE);
    glBlendFunc(GL_ONE, GL_ZERO);
    glAlphaFunc(GL_ALWAYS, 0);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDepthRange(0, 1);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(~0u);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPolygonOffset(0, 0);
    glLineWidth(1);
    glPointSize(1);
    const GLfloat fogColour[4] = {0, 0, 0, 0};
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_DENSITY, 1);
    glFogf(GL_FOG_START, 0);
    glFogf(GL_FOG_END, 1);
    glFogfv(GL_FOG_COLOR, fogColour);
    for (GLenum hint : {GL_FOG_HINT, GL_PERSPECTIVE_CORRECTION_HINT, GL_LINE_SMOOTH_HINT, GL_POINT_SMOOTH_HINT,
                        GL_POLYGON_SMOOTH_HINT})
        glHint(hint, GL_DONT_CARE);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glClearStencil(0);
    glColor4f(1, 1, 1, 1);
    glNormal3f(0, 0, 1);
    glTexCoord4f(0, 0, 0, 1);
    for (GLenum store : {GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_UNPACK_ROW_LENGTH,
                         GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS})
        glPixelStorei(store, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

}  // namespace

void restoreNewContextState() {
    popStacks();
    resetObjects();
    resetTextureUnits();
    resetMatrix(GL_PROJECTION, GL_PROJECTION_STACK_DEPTH);
    resetMatrix(GL_MODELVIEW, GL_MODELVIEW_STACK_DEPTH);
    // Colour material off and the current colour back first: while it is on,
    // the material takes the current colour whatever is set for it.
    resetRaster();
    resetLighting();
    // A sticky error from the last user must not be reported to the next.
    while (glGetError() != GL_NO_ERROR) {
    }
}

}  // namespace tv::gl

#include "platform/render/overlay.h"

#include <algorithm>

#include "platform/render/gl.h"
#include "platform/render/render_context.h"
#include "platform/render/render_stats.h"

namespace tv {

void TQuadBatch::draw() const {
    if (positions.empty()) return;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    const size_t corners = positions.size() / 3;
    if (normals.size() / 3 == corners) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, normals.data());
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        glNormal3f(0, 0, 1);
    }
    if (colors.size() / 4 == corners) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, colors.data());
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
    }
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
    // Two triangles a quad through a shared index list: drivers that turn
    // quads into triangles themselves do it for every call.
    static std::vector<GLuint> indices;
    const size_t quads = positions.size() / 12;
    if (indices.size() < quads * 6) {
        const size_t from = indices.size() / 6;
        indices.resize(quads * 6);
        for (size_t q = from; q < quads; ++q) {
            const GLuint b = GLuint(q * 4);
            const GLuint tri[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            std::copy(tri, tri + 6, indices.begin() + std::ptrdiff_t(q * 6));
        }
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, indices.data());
    countDraw(GL_TRIANGLES, quads * 6);
    glPopClientAttrib();
}

TMatrix pixelToDeviceMatrix(const TGLRenderContextInfo& rci) {
    const float w = static_cast<float>(std::max(rci.viewportWidth, 1));
    const float h = static_cast<float>(std::max(rci.viewportHeight, 1));
    TMatrix m = TMatrix::identity();
    m[0][0] = 2 / w;
    m[1][1] = -2 / h;
    m[3][0] = -1;
    m[3][1] = 1;
    return m;
}

}  // namespace tv

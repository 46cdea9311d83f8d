#include "platform/render/overlay.h"

#include <algorithm>

#include "platform/render/gl.h"
#include "platform/render/render_context.h"
#include "platform/render/render_stats.h"

namespace tv {

void TQuadBatch::addCorners(const float* xy, const float* st, size_t count, const TAffineVector& origin,
                            const TAffineVector& ax, const TAffineVector& ay, const float rgba[4]) {
    if (count == 0) return;
    noteColour(rgba);
    const size_t first = positions.size() / 3;
    positions.resize(positions.size() + count * 3);
    texCoords.insert(texCoords.end(), st, st + count * 2);
    colors.resize(colors.size() + count * 4);
    float* p = positions.data() + first * 3;
    float* c = colors.data() + first * 4;
    for (size_t i = 0; i < count; ++i, p += 3, c += 4) {
        const float x = xy[2 * i], y = xy[2 * i + 1];
        p[0] = origin.x + ax.x * x + ay.x * y;
        p[1] = origin.y + ax.y * x + ay.y * y;
        p[2] = origin.z + ax.z * x + ay.z * y;
        c[0] = rgba[0], c[1] = rgba[1], c[2] = rgba[2], c[3] = rgba[3];
    }
}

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
    if (colors.size() / 4 == corners && !oneColour_) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, colors.data());
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
        if (colors.size() / 4 == corners) glColor4fv(colors.data());
    }
    GLint minFilter = 0, magFilter = 0;
    const bool nearest = texelPerPixel && glIsEnabled(GL_TEXTURE_2D);
    if (nearest) {
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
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
    if (nearest) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    }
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

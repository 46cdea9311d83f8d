#include "platform/render/overlay.h"

#include <algorithm>

#include "platform/render/gl.h"
#include "platform/render/render_context.h"

namespace tv {

void TQuadBatch::draw() const {
    if (positions.empty()) return;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glNormalPointer(GL_FLOAT, 0, normals.data());
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(positions.size() / 3));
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

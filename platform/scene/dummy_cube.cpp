#include "platform/scene/dummy_cube.h"

#include "platform/os/gl_context.h"
#include "platform/render/gl.h"
#include "platform/render/render_stats.h"
#include "platform/render/render_context.h"

namespace tv {

TMatrix TGLCameraInvariantObject::RenderModelView(const TMatrix& parentModelView,
                                                  const TGLRenderContextInfo& rci) const {
    switch (CamInvarianceMode) {
        case TGLCameraInvarianceMode::cimNone:
            break;
        case TGLCameraInvarianceMode::cimPosition: {
            TMatrix atCamera = TMatrix::identity();
            atCamera[3] = TVector(rci.cameraPosition, 1);
            return LocalMatrix() * atCamera * rci.modelViewMatrix;
        }
        case TGLCameraInvarianceMode::cimOrientation: {
            // Eye space looks down -Z with +Y up; this frame looks down +Z
            // with +Y down.
            TMatrix flip = TMatrix::identity();
            flip[1][1] = -1;
            flip[2][2] = -1;
            return LocalMatrix() * flip;
        }
    }
    return TGLImmaterialSceneObject::RenderModelView(parentModelView, rci);
}

TGLDummyCube::~TGLDummyCube() = default;

void TGLDummyCube::SetCubeSize(float v) {
    requireFinite(v, "a cube size");
    cubeSize_ = v;
    StructureChanged();
}

void TGLDummyCube::SetAmalgamate(bool on) {
    if (on == amalgamate_) return;
    amalgamate_ = on;
    StructureChanged();
}

void TGLDummyCube::StructureChanged() {
    // Changes below arrive here too (the base passes them upward): the
    // compiled list no longer shows the subtree.
    listStale_ = true;
    TGLCameraInvariantObject::StructureChanged();
}

bool TGLDummyCube::listOutdated() const {
    const TColorVector& c = compiledEdgeColor_;
    return listStale_ || compiledVisible_ != VisibleAtRunTime || c.x != EdgeColor.x || c.y != EdgeColor.y ||
           c.z != EdgeColor.z || c.w != EdgeColor.w;
}

void TGLDummyCube::wireCube(TAffineVector (&ends)[24]) const {
    float h = cubeSize_ / 2;
    int k = 0;
    for (int axis = 0; axis < 3; ++axis)
        for (int i = 0; i < 4; ++i) {
            // Edges along `axis` at the four corners of the other two.
            TAffineVector a, b;
            int u = (axis + 1) % 3, v = (axis + 2) % 3;
            a[u] = b[u] = (i & 1) ? h : -h;
            a[v] = b[v] = (i & 2) ? h : -h;
            a[axis] = -h;
            b[axis] = h;
            ends[k++] = a;
            ends[k++] = b;
        }
}

void TGLDummyCube::drawWireCube() const {
    if (!VisibleAtRunTime) return;
    TAffineVector ends[24];
    wireCube(ends);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor4f(EdgeColor.x, EdgeColor.y, EdgeColor.z, EdgeColor.w);
    glBegin(GL_LINES);
    for (const TAffineVector& e : ends) glVertex3f(e.x, e.y, e.z);
    glEnd();
    countDraw(GL_LINES, 24);
    glPopAttrib();
}

namespace {

void drawSubtree(const TGLBaseSceneObject& parent, TGLRenderContextInfo& rci) {
    for (TGLBaseSceneObject* child : parent.Children()) {
        if (!child->Visible) continue;
        glPushMatrix();
        glMultMatrixf(child->LocalMatrix().data());
        auto* custom = dynamic_cast<TGLCustomSceneObject*>(child);
        if (custom && !rci.ignoreMaterials) {
            applyMaterial(custom->Material, rci);
            do child->BuildList(rci);
            while (unApplyMaterial(custom->Material, rci));
        } else {
            child->BuildList(rci);
        }
        if (!child->RendersChildren()) drawSubtree(*child, rci);
        glPopMatrix();
    }
}

}  // namespace

void TGLDummyCube::drawChildren(TGLRenderContextInfo& rci) const { drawSubtree(*this, rci); }

void TGLDummyCube::BuildList(TGLRenderContextInfo& rci) {
    if (!amalgamate_) {
        drawWireCube();
        return;
    }
    // While picking, the render pass draws the children itself, each under
    // its own name.
    if (rci.selecting) {
        drawWireCube();
        return;
    }
    if (list_ && listOutdated()) list_.reset();
    if (!list_) {
        if (!list_.create()) {
            drawWireCube();
            drawChildren(rci);
            return;
        }
        glNewList(list_.name(), GL_COMPILE);
        {
            // Compiling draws nothing; what the list holds counts each
            // time it is replayed.
            listCounts_ = {};
            TDrawCountScope recording(&listCounts_);
            drawWireCube();
            drawChildren(rci);
        }
        glEndList();
        listStale_ = false;
        compiledVisible_ = VisibleAtRunTime;
        compiledEdgeColor_ = EdgeColor;
    }
    glCallList(list_.name());
    countDrawCounts(listCounts_);
}

TGLBaseSceneObject* TGLDummyCube::NewCopy(TComponent* owner) const {
    auto* c = new TGLDummyCube(owner);
    c->CamInvarianceMode = CamInvarianceMode;
    c->cubeSize_ = cubeSize_;
    c->EdgeColor = EdgeColor;
    c->VisibleAtRunTime = VisibleAtRunTime;
    c->amalgamate_ = amalgamate_;
    return c;
}

}  // namespace tv

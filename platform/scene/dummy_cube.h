#pragma once
// The grouping node: draws nothing unless VisibleAtRunTime (a wire cube of
// CubeSize in EdgeColor), can hang its subtree on the camera, and can
// compile itself and its subtree into one display list (Amalgamate).
#include "platform/core/color.h"
#include "platform/render/gl_object.h"
#include "platform/render/render_stats.h"
#include "platform/scene/custom_scene_object.h"

namespace tv {

enum class TGLCameraInvarianceMode { cimNone, cimPosition, cimOrientation };

// Camera-invariant objects replace the parents' part of their model-view
// matrix: cimPosition keeps the world's axes at the camera's position,
// cimOrientation places the object in the camera's own frame (+X right,
// +Y down, +Z ahead). Their own transformation still applies.
class TGLCameraInvariantObject : public TGLImmaterialSceneObject {
public:
    using TGLImmaterialSceneObject::TGLImmaterialSceneObject;
    TV_KIND("scene object")

    TGLCameraInvarianceMode CamInvarianceMode = TGLCameraInvarianceMode::cimNone;

    TMatrix RenderModelView(const TMatrix& parentModelView, const TGLRenderContextInfo& rci) const override;
};

class TGLDummyCube : public TGLCameraInvariantObject {
public:
    using TGLCameraInvariantObject::TGLCameraInvariantObject;
    ~TGLDummyCube() override;
    TV_KIND("dummy cube")
    TGLBaseSceneObject* NewCopy(TComponent* owner) const override;

    float CubeSize() const { return cubeSize_; }
    void SetCubeSize(float v);
    TColorVector EdgeColor{1, 1, 1, 1};
    bool VisibleAtRunTime = false;

    bool Amalgamate() const { return amalgamate_; }
    void SetAmalgamate(bool on);

    void BuildList(TGLRenderContextInfo& rci) override;
    bool RendersChildren() const override { return amalgamate_; }
    void StructureChanged() override;

    // The wire cube's twelve edges as 24 line end points (for drawing and
    // for tests).
    void wireCube(TAffineVector (&ends)[24]) const;
    // True while a compiled list is held and still current.
    bool hasCompiledList() const { return list_ && !listOutdated(); }

private:
    void drawWireCube() const;
    // The list is stale after a structure change, and also when the wire
    // cube's settings (plain fields, set without notice) differ from those
    // it was compiled with.
    bool listOutdated() const;
    // The subtree below this cube, each child under its own local matrix,
    // with its material, as the render pass would draw it.
    void drawChildren(TGLRenderContextInfo& rci) const;

    float cubeSize_ = 1;
    bool amalgamate_ = false;
    gl::List list_;
    bool listStale_ = false;
    bool compiledVisible_ = false;
    TColorVector compiledEdgeColor_;
    TDrawCounts listCounts_;  // the draws the compiled list replays
};

}  // namespace tv

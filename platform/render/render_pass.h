#pragma once
// One walk of the scene graph that draws it: lights, fog and ambient from the
// buffer's settings, then every visible object from the root, each with its
// model-view matrix and material, in the scene's sorting order and with its
// visibility culling.
#include <vector>

#include "platform/core/color.h"
#include "platform/render/render_context.h"
#include "platform/scene/scene.h"

namespace tv {

struct TPrimitiveGeometry;

// An object hit by a pick, with the depth range (0..1) it covers there.
struct TSolidHit {
    TGLBaseSceneObject* object = nullptr;
    double minDepth = 0, maxDepth = 0;
};

struct TRenderPassSettings {
    bool lighting = true;
    TColorVector ambient{0.2f, 0.2f, 0.2f, 1};
    bool fogEnable = false;
    TColorVector fogColor{0, 0, 0, 1};
    float fogStart = 10, fogEnd = 1000;
    // When set, every object whose bounding sphere lies wholly outside this
    // projection is skipped, whatever the scene's culling: a pick draws only
    // what can fall inside its rectangle.
    bool cullToProjection = false;
    TMatrix cullProjection = TMatrix::identity();
    // With cullToProjection: stock solids are not drawn for selection but
    // hit-tested here on the processor against cullProjection, as the
    // selection pass would (their triangles clipped to it, window depths
    // 0..1 of what is left); each hit is appended.
    std::vector<TSolidHit>* solidHits = nullptr;
};

// The window depth range (0..1) of the parts of `g`'s triangles that lie
// inside the clip volume after `toClip` (model -> clip); false when none do.
bool clippedDepthRange(const TPrimitiveGeometry& g, const TMatrix& toClip, double& minDepth,
                       double& maxDepth);

// The six clip planes of a projection in eye space, for sphere tests.
struct TFrustumPlanes {
    explicit TFrustumPlanes(const TMatrix& projection);
    // False when the sphere (centre in eye space) lies wholly outside one of
    // the planes.
    bool holds(const TAffineVector& eyeCentre, float radius) const;

    TVector planes[6];  // unit normals; a plane at infinity has w = +inf
};

// The sphere test behind culling: false when the sphere (centre in eye space)
// lies wholly outside one of the projection's clip planes.
bool sphereInFrustum(const TMatrix& projection, const TAffineVector& eyeCentre, float radius);

// Draws the scene. The projection is already loaded (picking multiplies its
// pick matrix in first); rci carries the view matrix and the camera. When
// `selectionNames` is given (rci.selecting), each drawn object is named with
// its index in that list.
void renderScene(TGLScene& scene, TGLRenderContextInfo& rci, const TRenderPassSettings& settings,
                 std::vector<TGLBaseSceneObject*>* selectionNames = nullptr);

}  // namespace tv

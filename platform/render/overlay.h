#pragma once
// Two ways a scene object can ask the render pass to draw it differently
// from the ordinary one-object-at-a-time walk. The pass finds them by cast,
// so objects that use neither pay nothing.
//
// Overlays (HUD sprites and texts) are drawn after the whole 3D scene, in
// tree order, with depth testing and depth writes off, through an identity
// projection: OverlayModelView takes their coordinates straight to
// normalised device coordinates, so they are placed in window pixels
// whatever the camera and their parents do. Picking passes skip them.
//
// Batched objects (sprites) append their quads, already in eye space (or,
// for overlays, device space), to one batch shared by a run of neighbours
// with the same non-null BatchKey; the pass applies the material of the
// run's first object once and draws the whole run in one call. Objects with
// the same key must draw with the same material.
#include <vector>

#include "platform/core/vector_math.h"

namespace tv {

struct TGLRenderContextInfo;

// Quads of positions (x, y, z), texture coordinates and one normal each,
// drawn in one call with the model-view matrix set to identity.
struct TQuadBatch {
    std::vector<float> positions;  // 3 per corner, 4 corners per quad
    std::vector<float> texCoords;  // 2 per corner
    std::vector<float> normals;    // 3 per corner
    void clear() {
        positions.clear();
        texCoords.clear();
        normals.clear();
    }
    bool empty() const { return positions.empty(); }
    void addCorner(const TAffineVector& p, float s, float t, const TAffineVector& n) {
        positions.insert(positions.end(), {p.x, p.y, p.z});
        texCoords.insert(texCoords.end(), {s, t});
        normals.insert(normals.end(), {n.x, n.y, n.z});
    }
    // Draws the quads from client arrays (a GL context must be current).
    void draw() const;
};

class TGLOverlayDrawing {
public:
    virtual ~TGLOverlayDrawing() = default;
    // The model-view matrix to draw the object's own geometry with.
    virtual TMatrix OverlayModelView(const TGLRenderContextInfo& rci) const = 0;
};

class TGLBatchedDrawing {
public:
    virtual ~TGLBatchedDrawing() = default;
    // Objects with the same non-null key share one material; null: drawn
    // alone through BuildList.
    virtual const void* BatchKey() const = 0;
    // Appends the object's quads transformed by `modelView`.
    virtual void AppendToBatch(TQuadBatch& batch, const TMatrix& modelView) const = 0;
};

// The matrix that takes window pixels (x right, y down from the top-left of
// the viewport, z as depth) to normalised device coordinates.
TMatrix pixelToDeviceMatrix(const TGLRenderContextInfo& rci);

}  // namespace tv

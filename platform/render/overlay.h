#pragma once
// Two ways a scene object can ask the render pass to draw it differently
// from the ordinary one-object-at-a-time walk. The pass finds them by cast,
// so objects that use neither pay nothing.
//
// Overlays (HUD sprites and texts) are drawn after the whole 3D scene, in
// the order the walk met them, with depth testing and depth writes off,
// through an identity projection: OverlayModelView takes their coordinates
// straight to normalised device coordinates, so they are placed in window
// pixels whatever the camera and their parents do. Picking passes skip them.
//
// Batched objects (sprites, HUD texts) append their quads, already in eye
// space (or, for overlays, device space), to one batch shared by a run of
// neighbours with the same non-null BatchKey; the pass applies the material
// of the run's first object once, lets that object set the rest of the
// state the run needs, and draws the whole run in one call. Objects with the
// same key must draw with the same material and state.
#include <vector>

#include "platform/core/vector_math.h"

namespace tv {

struct TGLRenderContextInfo;

// Quads of positions (x, y, z), texture coordinates, and either a normal and
// no colour per corner (lit drawing) or a colour and no normal (unlit, the
// normal facing the viewer), drawn in one call with the model-view matrix
// set to identity.
struct TQuadBatch {
    std::vector<float> positions;  // 3 per corner, 4 corners per quad
    std::vector<float> texCoords;  // 2 per corner
    std::vector<float> normals;    // 3 per corner
    std::vector<float> colors;     // 4 per corner, or none (the current colour)
    // Set by members whose texture coordinates put one texel on each window
    // pixel, texel centres on pixel centres, when every member of the run
    // does: nearest sampling then reads the very texels filtering would, at
    // a fraction of a software rasteriser's cost.
    bool texelPerPixel = false;
    void clear() {
        positions.clear();
        texCoords.clear();
        normals.clear();
        colors.clear();
        texelPerPixel = false;
        oneColour_ = true;
    }
    bool empty() const { return positions.empty(); }
    void addCorner(const TAffineVector& p, float s, float t, const TAffineVector& n) {
        positions.push_back(p.x), positions.push_back(p.y), positions.push_back(p.z);
        texCoords.push_back(s), texCoords.push_back(t);
        normals.push_back(n.x), normals.push_back(n.y), normals.push_back(n.z);
    }
    void addCorner(const TAffineVector& p, float s, float t, const float rgba[4]) {
        noteColour(rgba);
        positions.push_back(p.x), positions.push_back(p.y), positions.push_back(p.z);
        texCoords.push_back(s), texCoords.push_back(t);
        colors.push_back(rgba[0]), colors.push_back(rgba[1]), colors.push_back(rgba[2]), colors.push_back(rgba[3]);
    }
    // Unlit corners of one colour at origin + x * ax + y * ay, for each (x, y)
    // of `xy` with its texture coordinates in `st` (2 floats a corner each).
    void addCorners(const float* xy, const float* st, size_t count, const TAffineVector& origin,
                    const TAffineVector& ax, const TAffineVector& ay, const float rgba[4]);
    // Draws the quads from client arrays (a GL context must be current).
    void draw() const;

private:
    // Whether every corner so far has the first one's colour: the run is
    // then drawn with one current colour and no colour array, which spares
    // the driver a quarter of the vertex data.
    bool oneColour_ = true;
    void noteColour(const float rgba[4]) {
        if (oneColour_ && !colors.empty())
            oneColour_ = colors[0] == rgba[0] && colors[1] == rgba[1] && colors[2] == rgba[2] && colors[3] == rgba[3];
    }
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
    virtual void AppendToBatch(TQuadBatch& batch, const TMatrix& modelView) = 0;
    // Called on the run's first object after its material is applied, with
    // the enable, colour-buffer, texture, current and polygon state saved
    // (the pass restores it after the draw): sets what else the run draws
    // with. False: the run has nothing to show and is not drawn.
    virtual bool PrepareBatchState() { return true; }
};

// The matrix that takes window pixels (x right, y down from the top-left of
// the viewport, z as depth) to normalised device coordinates.
TMatrix pixelToDeviceMatrix(const TGLRenderContextInfo& rci);

}  // namespace tv

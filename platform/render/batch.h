#pragma once
// Drawing many objects of one shape and one plain material with one call.
//
// An object kind opts in by deriving from TBatchable and handing out the
// shape it draws. Shapes are interned by content: every object whose
// geometry is equal shares one TBatchShape and its GL buffers, so ten
// thousand cubes of one size are one shape however they were made.
//
// The render pass gathers consecutive objects that share a shape and a
// material state, with nothing drawn between them, into a TInstanceBatch
// and draws it once: instanced, with the members' model-view matrices in a
// buffer and a vertex program that lights as the fixed-function pipeline
// does (the fragment side stays fixed-function: fog, blending, alpha test).
// Where the driver lacks instancing or shaders, the members are drawn one by
// one, exactly as without batching. Batches keep the order of their members
// and of the objects around them, so every drawing rule holds.
#include <memory>
#include <vector>

#include "platform/core/vector_math.h"
#include "platform/render/gl_object.h"
#include "platform/scene/primitives/primitive_geometry.h"

namespace tv {

class TGLBaseSceneObject;
class TGLMaterial;

// One geometry shared by every object that draws it, with its GL buffers.
class TBatchShape {
public:
    explicit TBatchShape(const TPrimitiveGeometry& g, uint64_t hash) : geometry_(g), hash_(hash) {}

    const TPrimitiveGeometry& geometry() const { return geometry_; }
    uint64_t hash() const { return hash_; }

    // Binds the shape's buffers and points the client vertex, normal and
    // texture-coordinate arrays at them (the caller saved the client state
    // and enabled those arrays). False when buffers are unavailable.
    bool bind() const;
    int indexCount() const { return static_cast<int>(geometry_.indices.size()); }
    unsigned indexType() const { return indexType_; }

private:
    TPrimitiveGeometry geometry_;
    uint64_t hash_;
    mutable gl::Buffer vertices_, indices_;
    mutable unsigned indexType_ = 0;
    mutable bool uploaded_ = false;
};

// The shape equal to `g`: an existing one when some object already draws
// that geometry, else a new one. Shapes live while an object holds them.
// Null for geometry of more than kMaxBatchVertices vertices: its vertices
// cost far more than its draw call, so it gains nothing from a batch and
// would only be held twice.
inline constexpr size_t kMaxBatchVertices = 4096;
std::shared_ptr<const TBatchShape> internShape(const TPrimitiveGeometry& g);
// How many distinct shapes are alive (for tests).
size_t liveShapeCount();

// What an object kind implements to be drawn in batches.
class TBatchable {
public:
    virtual ~TBatchable() = default;
    // The shape the object draws right now, or null when it must draw on
    // its own. Called once per drawn object per frame: keep it cheap (build
    // the shape on first use after a change, not every call).
    virtual const TBatchShape* BatchShape() const = 0;
};

// True when two plain materials leave the same GL state behind when a
// material run applies them (colours, shininess as drawn, blending and the
// lighting and fog options).
bool sameRunState(const TGLMaterial& a, const TGLMaterial& b);

// Consecutive objects of one shape and material, waiting to be drawn.
class TInstanceBatch {
public:
    // Tests turn instancing off to exercise the one-by-one path.
    static void setInstancingAllowed(bool allowed);
    static bool instancingAllowed();
    // How many objects every instanced draw so far drew (for tests).
    static unsigned long long instancesDrawn();
    // Fewer members than this are drawn one by one: a program switch costs
    // more than the draw calls it saves.
    static constexpr size_t kMinInstances = 4;

    bool empty() const { return objects_.empty(); }
    size_t size() const { return objects_.size(); }
    // Whether an object of `shape` and material `m` may join the batch.
    bool accepts(const TBatchShape* shape, const TGLMaterial& m) const {
        return objects_.empty() || (shape == shape_ && sameRunState(*material_, m));
    }
    void add(TGLBaseSceneObject& obj, const TBatchShape* shape, const TGLMaterial& m, const TMatrix& modelView);

    const TGLMaterial& material() const { return *material_; }
    const std::vector<TGLBaseSceneObject*>& objects() const { return objects_; }
    const std::vector<TMatrix>& modelViews() const { return modelViews_; }

    // Draws every member with one instanced call, with the material state
    // already applied and the client arrays enabled (the caller saved
    // them). False, having drawn nothing, when instancing is unavailable or
    // the batch is too small: then the caller draws the members itself.
    bool drawInstanced();
    void clear();

private:
    const TBatchShape* shape_ = nullptr;
    const TGLMaterial* material_ = nullptr;
    std::vector<TGLBaseSceneObject*> objects_;
    std::vector<TMatrix> modelViews_;
};

}  // namespace tv

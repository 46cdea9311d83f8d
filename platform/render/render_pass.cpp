#include "platform/render/render_pass.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <typeinfo>

#include "platform/render/batch.h"
#include "platform/render/gl.h"
#include "platform/render/material_state.h"
#include "platform/render/overlay.h"
#include "platform/render/prepared_drawing.h"
#include "platform/render/render_stats.h"
#include "platform/render/software_rasteriser.h"
#include "platform/scene/custom_scene_object.h"
#include "platform/scene/light_source.h"
#include "platform/scene/object_effects.h"
#include "platform/scene/primitives/primitive_geometry.h"
#include "platform/scene/primitives/scene_object.h"

namespace tv {

namespace {

// dynamic_cast walks the class hierarchy comparing type names on every
// call, which a pick over thousands of objects feels. Every object of one
// class reaches its wanted part at the same offset, so the answer is worked
// out once per class and kept (a few classes at a time: scenes hold few).
template <class To>
class CastCache {
public:
    To* operator()(TGLBaseSceneObject& obj) {
        const std::type_info* type = &typeid(obj);
        char* base = reinterpret_cast<char*>(&obj);
        for (const Entry& e : entries_)
            if (e.type == type) return e.fits ? reinterpret_cast<To*>(base + e.offset) : nullptr;
        To* cast = dynamic_cast<To*>(&obj);
        entries_[next_] = {type, cast != nullptr, cast ? reinterpret_cast<char*>(cast) - base : 0};
        next_ = (next_ + 1) % kSize;
        return cast;
    }

private:
    static constexpr size_t kSize = 8;
    struct Entry {
        const std::type_info* type = nullptr;
        bool fits = false;
        std::ptrdiff_t offset = 0;
    };
    Entry entries_[kSize];
    size_t next_ = 0;
};

TGLCustomSceneObject* asCustom(TGLBaseSceneObject& obj) {
    static CastCache<TGLCustomSceneObject> cache;
    return cache(obj);
}

TGLSceneObject* asStockSolid(TGLBaseSceneObject& obj) {
    static CastCache<TGLSceneObject> cache;
    return cache(obj);
}

TGLOverlayDrawing* asOverlay(TGLBaseSceneObject& obj) {
    static CastCache<TGLOverlayDrawing> cache;
    return cache(obj);
}

TGLBatchedDrawing* asBatched(TGLBaseSceneObject& obj) {
    static CastCache<TGLBatchedDrawing> cache;
    return cache(obj);
}

TGLPreparedDrawing* asPrepared(TGLBaseSceneObject& obj) {
    static CastCache<TGLPreparedDrawing> cache;
    return cache(obj);
}

TBatchable* asBatchable(TGLBaseSceneObject& obj) {
    static CastCache<TBatchable> cache;
    return cache(obj);
}

bool isBlended(const TGLCustomSceneObject* custom) {
    if (!custom) return false;
    switch (effectiveMaterial(custom->Material).BlendingMode) {
        case TBlendingMode::bmTransparency:
        case TBlendingMode::bmAdditive:
        case TBlendingMode::bmModulate:
            return true;
        default:
            return false;
    }
}

// Lists of children the walk iterates over, kept from frame to frame so a
// frame allocates nothing once the scene stopped growing. A deque: taking a
// new list never moves the ones outer levels are still walking. Nested
// passes (a render started from inside a draw) take lists above the ones in
// use.
struct ScratchLists {
    std::deque<std::vector<TGLBaseSceneObject*>> lists;
    size_t inUse = 0;
};
ScratchLists& scratch() {
    static ScratchLists s;
    return s;
}

class ScratchList {
public:
    ScratchList() : s_(scratch()) {
        if (s_.inUse == s_.lists.size()) s_.lists.emplace_back();
        list_ = &s_.lists[s_.inUse++];
        list_->clear();
    }
    ~ScratchList() {
        list_->clear();
        --s_.inUse;
    }
    ScratchList(const ScratchList&) = delete;
    ScratchList& operator=(const ScratchList&) = delete;
    std::vector<TGLBaseSceneObject*>& operator*() { return *list_; }
    std::vector<TGLBaseSceneObject*>* operator->() { return list_; }

private:
    ScratchLists& s_;
    std::vector<TGLBaseSceneObject*>* list_;
};

// The quad batch, kept from frame to frame like the lists above so that a
// run of thousands of sprites or texts reuses its arrays instead of growing
// them again every frame; a nested pass takes one of its own.
struct ScratchBatches {
    std::deque<TQuadBatch> batches;
    size_t inUse = 0;
};
ScratchBatches& scratchBatches() {
    static ScratchBatches s;
    return s;
}

class ScratchBatch {
public:
    ScratchBatch() : s_(scratchBatches()) {
        if (s_.inUse == s_.batches.size()) s_.batches.emplace_back();
        batch_ = &s_.batches[s_.inUse++];
        batch_->clear();
    }
    ~ScratchBatch() {
        batch_->clear();
        --s_.inUse;
    }
    ScratchBatch(const ScratchBatch&) = delete;
    ScratchBatch& operator=(const ScratchBatch&) = delete;
    TQuadBatch& get() { return *batch_; }

private:
    ScratchBatches& s_;
    TQuadBatch* batch_;
};

// Batches waiting to be drawn, one per pass in progress, kept from frame to
// frame like the scratch lists.
struct BatchPool {
    std::deque<TInstanceBatch> batches;
    size_t inUse = 0;
};
BatchPool& batchPool() {
    static BatchPool p;
    return p;
}

class PooledBatch {
public:
    PooledBatch() : p_(batchPool()) {
        if (p_.inUse == p_.batches.size()) p_.batches.emplace_back();
        batch_ = &p_.batches[p_.inUse++];
        batch_->clear();
    }
    ~PooledBatch() {
        batch_->clear();
        --p_.inUse;
    }
    PooledBatch(const PooledBatch&) = delete;
    PooledBatch& operator=(const PooledBatch&) = delete;
    TInstanceBatch* operator->() { return batch_; }

private:
    BatchPool& p_;
    TInstanceBatch* batch_;
};

// A walk over thousands of objects waits on memory for each: objects live
// apart on the heap and a stock solid spans 13 cache lines, of which the
// walk reads several (visibility, matrices, material, bounds). Asking for
// the lines of the object a few places ahead lets those waits overlap with
// the work on the objects before it (measured: a pick among 10,000 cubes
// went from 3.0-3.4 to 0.92-0.96 ms on a busy machine). A smaller object
// gets lines of its heap neighbours too, which costs nothing but a little
// bandwidth.
constexpr size_t kPrefetchAhead = 4, kPrefetchBytes = 832;
inline void prefetchObject(const TGLBaseSceneObject* obj) {
    const auto* p = reinterpret_cast<const char*>(obj);
    for (size_t line = 0; line < kPrefetchBytes; line += 64) __builtin_prefetch(p + line);
}

// Triangles a software rasteriser is handed at a time between objects (see
// Pass::handOverBinned): enough to keep every one of its workers busy, for
// each hand-over wakes them all. Measured with llvmpipe on 4 pinned
// processors, 1,000 sydney.md2 actors on screen (86,000 triangles sent):
// 46.5 ms a frame whole, 34.5 ms in parts of 4,000 triangles, 28-30 ms in
// parts of 8,000 to 32,000, the run's page faults down from 226,000 to
// 32,000; with 15 workers unpinned, 23.1 ms in parts of 4,000 per worker
// against 25.0 ms in parts of 16,000.
constexpr uint64_t kMinTrianglesPerHandOver = 16000, kTrianglesPerWorkerHandOver = 4000;

struct Pass {
    TGLRenderContextInfo& rci;
    TGLObjectsSorting sorting;
    bool cullVisible;       // the scene's culling is on
    bool cullHierarchical;  // ... and skips the subtrees of culled objects
    TFrustumPlanes viewFrustum;
    bool cullPick;
    TFrustumPlanes pickFrustum;
    std::vector<TGLBaseSceneObject*>* names;
    std::vector<TSolidHit>* solidHits;
    TMatrix pickProjection;
    bool batchMaterials;
    TMaterialStateRun run;
    TRenderStats* stats;  // the frame's figures, null when not counted
    // Overlays met on the walk, drawn after it (none while picking).
    std::vector<TGLBaseSceneObject*> overlays{};
    // The open run of batched objects: its key, and the material applied
    // for it.
    ScratchBatch scratchBatch{};
    TQuadBatch& batch = scratchBatch.get();
    const void* batchKey = nullptr;
    TGLMaterial* batchMaterial = nullptr;
    TGLBatchedDrawing* batchFirst = nullptr;
    // For the figures: the objects in the open run, the calls its flushes
    // made (those are not the object being drawn when they happen), and
    // whether drawCounted is timing.
    uint64_t batchMembers = 0, flushedCalls = 0;
    bool timing = false;
    // Triangles counted when a software rasteriser was last handed what it
    // had binned (see handOverBinned); unused elsewhere.
    bool handsOver = false;
    uint64_t handedOver = 0, trianglesPerHandOver = 0;
    // Consecutive stock solids of one shape and material, drawn together
    // when something else is to be drawn (or the pass ends).
    PooledBatch instances{};

    // The largest scale the model-view applies, for the bounding radius.
    static float maxScale(const TMatrix& m) {
        float s = 0;
        for (int i = 0; i < 3; ++i) s = std::max(s, dot(m[i].xyz(), m[i].xyz()));
        return std::sqrt(s);
    }

    // Whether the object's sphere lies outside the view (scene culling) and
    // whether it lies outside the pick volume.
    void culled(const TGLBaseSceneObject& obj, const TMatrix& mv, bool& outOfView, bool& outOfPick) const {
        outOfView = outOfPick = false;
        if (!cullVisible && !cullPick) return;
        const float r = obj.BoundingSphereRadius();
        if (!(r >= 0)) return;
        const float radius = r * maxScale(mv);
        const TAffineVector centre = mv[3].xyz();
        if (cullVisible) outOfView = !viewFrustum.holds(centre, radius);
        if (cullPick) outOfPick = outOfView || !pickFrustum.holds(centre, radius);
    }

    // Stock solids draw their geometry from vertex arrays and touch no other
    // state, so a run of them shares one saved client state and, with plain
    // materials, one saved material state.
    void beginArrays() {
        if (rci.geometryArraysReady) return;
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        rci.geometryArraysReady = true;
    }
    // A run drawn when something else closed it: every object of the run is
    // drawn by its calls, and those calls are not the closing object's.
    void countFlush(TStatsClock::time_point start, uint64_t calls, uint64_t members) {
        if (!stats) return;
        const uint64_t made = stats->draws.drawCalls - calls;
        flushedCalls += made;
        if (made) stats->objectsDrawn += members;
        if (!timing) stats->drawMs += millisecondsSince(start);
    }
    void endBatch() {
        if (!batchKey) return;
        batchKey = nullptr;
        const auto start = TStatsClock::now();
        const uint64_t calls = stats ? stats->draws.drawCalls : 0;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        do {
            glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT);
            if (batchFirst->PrepareBatchState()) batch.draw();
            glPopAttrib();
        } while (unApplyMaterial(*batchMaterial, rci));
        batch.clear();
        countFlush(start, calls, batchMembers);
        batchMembers = 0;
    }
    void flushInstances() {
        if (instances->empty()) return;
        const auto start = TStatsClock::now();
        const uint64_t calls = stats ? stats->draws.drawCalls : 0;
        const uint64_t members = instances->objects().size();
        run.apply(instances->material());
        beginArrays();
        glMatrixMode(GL_MODELVIEW);
        if (!instances->drawInstanced()) {
            const auto& objects = instances->objects();
            const auto& modelViews = instances->modelViews();
            for (size_t i = 0; i < objects.size(); ++i) {
                glLoadMatrixf(modelViews[i].data());
                objects[i]->BuildList(rci);
            }
        }
        instances->clear();
        countFlush(start, calls, members);
    }
    void endRuns() {
        endBatch();
        flushInstances();
        run.end();
        if (!rci.geometryArraysReady) return;
        glPopClientAttrib();
        rci.geometryArraysReady = false;
    }

    void drawOne(TGLBaseSceneObject& obj, TGLCustomSceneObject* custom, const TMatrix& mv) {
        if (custom && !names && batchMaterials)
            if (TGLBatchedDrawing* batched = asBatched(obj))
                if (const void* key = batched->BatchKey()) {
                    if (key != batchKey) {
                        endRuns();
                        applyMaterial(custom->Material, rci);
                        batchKey = key;
                        batchMaterial = &custom->Material;
                        batchFirst = batched;
                    }
                    batched->AppendToBatch(batch, mv);
                    ++batchMembers;
                    return;
                }
        endBatch();
        // Plain-material solids wait in the batch; names (picking) need
        // each object drawn on its own.
        if (custom && batchMaterials && !names && TMaterialStateRun::suits(custom->Material)) {
            const TBatchable* batchable = asBatchable(obj);
            if (const TBatchShape* shape = batchable ? batchable->BatchShape() : nullptr) {
                if (!instances->accepts(shape, custom->Material)) flushInstances();
                instances->add(obj, shape, custom->Material, mv);
                return;
            }
        }
        flushInstances();
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(mv.data());
        if (names) {
            glLoadName(static_cast<GLuint>(names->size()));
            names->push_back(&obj);
        }
        if (!custom) {
            endRuns();
            obj.BuildList(rci);
            return;
        }
        const bool materials = batchMaterials;
        if ((!materials || TMaterialStateRun::suits(custom->Material)) && asStockSolid(obj)) {
            if (materials) run.apply(custom->Material);
            beginArrays();
            obj.BuildList(rci);
            return;
        }
        endRuns();
        applyMaterial(custom->Material, rci);
        do {
            obj.BuildList(rci);
        } while (unApplyMaterial(custom->Material, rci));
    }

    // Effects draw after their object, in its frame, with no run state held.
    void drawEffects(TGLObjectEffects& fx, const TMatrix& mv) {
        endRuns();
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(mv.data());
        if (!stats) return fx.Render(rci, mv);
        const auto start = TStatsClock::now();
        fx.Render(rci, mv);
        stats->drawMs += millisecondsSince(start);
    }

    // A software rasteriser holds every triangle of the frame binned until
    // it is flushed, then fills them all on its workers while this thread
    // waits. Handed over in parts as the walk goes, the workers fill one
    // part while the next is set up and binned, and the bins of a part
    // filled already are reused for the next instead of the frame growing
    // them all anew: a frame's bins of a crowd are megabytes, which the
    // process's heap gives back to the system when the frame frees them and
    // faults in again next frame.
    void handOverBinned() {
        if (!handsOver || stats->draws.triangles - handedOver < trianglesPerHandOver) return;
        glFlush();
        handedOver = stats->draws.triangles;
    }

    // drawOne, timed and counted into the frame's figures when they are kept.
    void drawCounted(TGLBaseSceneObject& obj, TGLCustomSceneObject* custom, const TMatrix& mv) {
        if (!stats) return drawOne(obj, custom, mv);
        const auto start = TStatsClock::now();
        const uint64_t calls = stats->draws.drawCalls, flushed = flushedCalls;
        timing = true;
        drawOne(obj, custom, mv);
        handOverBinned();
        timing = false;
        stats->drawMs += millisecondsSince(start);
        if (stats->draws.drawCalls - calls != flushedCalls - flushed) ++stats->objectsDrawn;
    }

    void draw(TGLBaseSceneObject& obj, TGLCustomSceneObject* custom, const TMatrix& parentMv) {
        if (!obj.Visible) return;
        const TMatrix mv = obj.RenderModelView(parentMv, rci);
        if (asOverlay(obj)) {
            if (!rci.selecting) overlays.push_back(&obj);
            drawChildren(obj, mv);
            return;
        }
        bool outOfView = false, outOfPick = false;
        culled(obj, mv, outOfView, outOfPick);
        if (outOfView && stats) ++stats->objectsCulled;
        if (outOfView && cullHierarchical) return;
        if (!outOfView && !outOfPick) {
            auto* solid = solidHits && custom ? asStockSolid(obj) : nullptr;
            if (solid) {
                double zmin = 0, zmax = 0;
                if (clippedDepthRange(solid->Geometry(), mv * pickProjection, zmin, zmax))
                    solidHits->push_back({&obj, zmin, zmax});
            } else {
                drawCounted(obj, custom, mv);
                if (TGLObjectEffects* fx = obj.Effects(); fx && !fx->empty() && !rci.selecting) drawEffects(*fx, mv);
            }
        }
        // Picking always descends, so every object of a compiled group keeps
        // its own name.
        if (!obj.RendersChildren() || rci.selecting) drawChildren(obj, mv);
    }

    void draw(TGLBaseSceneObject& obj, const TMatrix& parentMv) {
        draw(obj, asCustom(obj), parentMv);
    }

    // Children that prepare their drawing get it done on workers, in the
    // order they are drawn, while this thread draws (not for picking, which
    // draws them differently; nor for those culled). The run ends, its
    // workers joined, with the walk over the children.
    std::unique_ptr<TPreparationRun> prepareChildren(const std::vector<TGLBaseSceneObject*>& children,
                                                     const TMatrix& mv) {
        if (rci.selecting || children.size() < kMinPreparedInParallel) return nullptr;
        std::vector<TGLPreparedDrawing*> jobs;
        for (TGLBaseSceneObject* c : children) {
            if (!c->Visible) continue;
            TGLPreparedDrawing* p = asPrepared(*c);
            if (!p || asOverlay(*c) || p->InPreparation()) continue;
            const TMatrix cmv = c->RenderModelView(mv, rci);
            bool outOfView = false, outOfPick = false;
            culled(*c, cmv, outOfView, outOfPick);
            if (outOfView || outOfPick) continue;
            if (p->BeginPrepare(rci, cmv)) jobs.push_back(p);
        }
        if (jobs.size() < kMinPreparedInParallel) return nullptr;
        return std::make_unique<TPreparationRun>(std::move(jobs));
    }

    void drawChildren(TGLBaseSceneObject& parent, const TMatrix& mv) {
        const auto& children = parent.Children();
        if (children.empty()) return;
        const std::unique_ptr<TPreparationRun> preparing = prepareChildren(children, mv);
        switch (sorting) {
            case TGLObjectsSorting::osNone: {
                // A copy: drawing may change the hierarchy.
                ScratchList list;
                list->assign(children.begin(), children.end());
                const size_t count = list->size();
                for (size_t i = 0; i < count; ++i) {
                    if (i + kPrefetchAhead < count) prefetchObject((*list)[i + kPrefetchAhead]);
                    draw(*(*list)[i], mv);
                }
                return;
            }
            case TGLObjectsSorting::osRenderFarthestFirst:
            case TGLObjectsSorting::osRenderNearestFirst: {
                std::vector<std::pair<float, TGLBaseSceneObject*>> order;
                order.reserve(children.size());
                for (auto* c : children) {
                    TAffineVector d = c->AbsolutePosition() - rci.cameraPosition;
                    order.emplace_back(dot(d, d), c);
                }
                const bool farthest = sorting == TGLObjectsSorting::osRenderFarthestFirst;
                std::stable_sort(order.begin(), order.end(), [farthest](const auto& a, const auto& b) {
                    return farthest ? a.first > b.first : a.first < b.first;
                });
                for (size_t i = 0; i < order.size(); ++i) {
                    if (i + kPrefetchAhead < order.size()) prefetchObject(order[i + kPrefetchAhead].second);
                    draw(*order[i].second, mv);
                }
                return;
            }
            default: {  // blended last (also what "inherited" means at the root)
                ScratchList list, blended;
                list->assign(children.begin(), children.end());
                const size_t count = list->size();
                for (size_t i = 0; i < count; ++i) {
                    if (i + kPrefetchAhead < count) prefetchObject((*list)[i + kPrefetchAhead]);
                    auto* c = (*list)[i];
                    auto* custom = asCustom(*c);
                    if (isBlended(custom))
                        blended->push_back(c);
                    else
                        draw(*c, custom, mv);
                }
                for (auto* c : *blended) draw(*c, mv);
                return;
            }
        }
    }
};

// Ends the runs however the walk ends, so no saved state outlives the pass.
struct RunGuard {
    Pass& pass;
    ~RunGuard() { pass.endRuns(); }
};

// Expects the view matrix as GL_MODELVIEW: light positions are taken
// through it.
void setupLighting(TGLScene& scene, const TRenderPassSettings& s) {
    if (!s.lighting) {
        glDisable(GL_LIGHTING);
        return;
    }
    glEnable(GL_LIGHTING);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, &s.ambient.x);
    applySceneLights(scene);
}

void setupFog(const TRenderPassSettings& s) {
    if (!s.fogEnable) {
        glDisable(GL_FOG);
        return;
    }
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, s.fogStart);
    glFogf(GL_FOG_END, s.fogEnd);
    glFogfv(GL_FOG_COLOR, &s.fogColor.x);
    glHint(GL_FOG_HINT, GL_NICEST);
}

}  // namespace

TFrustumPlanes::TFrustumPlanes(const TMatrix& p) {
    // Clip planes of the projection in eye space, from its columns (row
    // vectors: clip_j = sum_i eye_i * p[i][j]).
    auto column = [&](int j) { return TVector{p[0][j], p[1][j], p[2][j], p[3][j]}; };
    const TVector c0 = column(0), c1 = column(1), c2 = column(2), c3 = column(3);
    const TVector raw[6] = {
        {c3.x + c0.x, c3.y + c0.y, c3.z + c0.z, c3.w + c0.w}, {c3.x - c0.x, c3.y - c0.y, c3.z - c0.z, c3.w - c0.w},
        {c3.x + c1.x, c3.y + c1.y, c3.z + c1.z, c3.w + c1.w}, {c3.x - c1.x, c3.y - c1.y, c3.z - c1.z, c3.w - c1.w},
        {c3.x + c2.x, c3.y + c2.y, c3.z + c2.z, c3.w + c2.w}, {c3.x - c2.x, c3.y - c2.y, c3.z - c2.z, c3.w - c2.w},
    };
    for (int i = 0; i < 6; ++i) {
        const float n = length(raw[i].xyz());
        if (!(n > 1e-12f)) {
            // A plane at infinity bounds nothing.
            planes[i] = {0, 0, 0, std::numeric_limits<float>::infinity()};
            continue;
        }
        planes[i] = {raw[i].x / n, raw[i].y / n, raw[i].z / n, raw[i].w / n};
    }
}

bool TFrustumPlanes::holds(const TAffineVector& c, float radius) const {
    for (const TVector& pl : planes) {
        const float d = pl.x * c.x + pl.y * c.y + pl.z * c.z + pl.w;
        if (d < -radius) return false;
    }
    return true;
}

bool clippedDepthRange(const TPrimitiveGeometry& g, const TMatrix& toClip, double& minDepth, double& maxDepth) {
    // Each triangle in homogeneous clip coordinates, clipped plane by plane
    // (w + x >= 0, w - x >= 0, ... for x, y, z): the selection pass records
    // the depths of what survives.
    constexpr int kMax = 9;  // a triangle clipped by six planes has at most nine corners
    bool any = false;
    double lo = 1, hi = 0;
    const size_t n = g.indices.size() - g.indices.size() % 3;
    for (size_t t = 0; t < n; t += 3) {
        TVector bufA[kMax + 3], bufB[kMax + 3];
        TVector* poly = bufA;
        TVector* next = bufB;
        int count = 3;
        for (int k = 0; k < 3; ++k) {
            const uint32_t i = g.indices[t + static_cast<size_t>(k)];
            if (i >= g.vertices.size()) {
                count = 0;
                break;
            }
            const TAffineVector& v = g.vertices[i];
            poly[k] = TVector{v.x, v.y, v.z, 1} * toClip;
        }
        for (int plane = 0; plane < 6 && count > 0; ++plane) {
            const int axis = plane / 2;
            const float sign = plane % 2 ? -1.0f : 1.0f;
            auto dist = [&](const TVector& c) { return c.w + sign * c[axis]; };
            int m = 0;
            for (int k = 0; k < count; ++k) {
                const TVector& a = poly[k];
                const TVector& b = poly[(k + 1) % count];
                const float da = dist(a), db = dist(b);
                if (da >= 0) next[m++] = a;
                if ((da >= 0) != (db >= 0) && m < kMax + 2) {
                    const float f = da / (da - db);
                    next[m++] = TVector{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f,
                                        a.w + (b.w - a.w) * f};
                }
            }
            count = std::min(m, kMax);
            std::swap(poly, next);
        }
        for (int k = 0; k < count; ++k) {
            if (!(poly[k].w > 0)) continue;
            const double z = std::clamp((static_cast<double>(poly[k].z) / poly[k].w + 1) / 2, 0.0, 1.0);
            lo = std::min(lo, z);
            hi = std::max(hi, z);
            any = true;
        }
    }
    if (any) {
        minDepth = lo;
        maxDepth = hi;
    }
    return any;
}

bool sphereInFrustum(const TMatrix& p, const TAffineVector& c, float radius) {
    return TFrustumPlanes(p).holds(c, radius);
}

namespace {

// Window-pixel objects go over the finished scene, in the order the walk met
// them, through an identity projection (their model-view matrices reach
// device coordinates themselves).
void drawOverlays(Pass& pass) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    {
        RunGuard guard{pass};
        for (TGLBaseSceneObject* obj : pass.overlays)
            pass.drawCounted(*obj, asCustom(*obj), asOverlay(*obj)->OverlayModelView(pass.rci));
    }
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}

}  // namespace

void renderScene(TGLScene& scene, TGLRenderContextInfo& rci, const TRenderPassSettings& settings,
                 std::vector<TGLBaseSceneObject*>* selectionNames) {
    TRenderStats* stats = rci.selecting ? nullptr : activeRenderStats();
    const auto start = TStatsClock::now();
    const double drawnBefore = stats ? stats->drawMs : 0;
    rci.scene = &scene;
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(rci.modelViewMatrix.data());
    // Lights and fog are placed with the view matrix alone.
    setupLighting(scene, settings);
    setupFog(settings);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_NORMALIZE);

    TGLObjectsSorting sorting = scene.ObjectsSorting;
    if (sorting == TGLObjectsSorting::osInherited) sorting = TGLObjectsSorting::osRenderBlendedLast;
    const TGLVisibilityCulling culling = scene.VisibilityCulling;
    const bool cullVisible =
        culling == TGLVisibilityCulling::vcObjectBased || culling == TGLVisibilityCulling::vcHierarchical;
    Pass pass{rci,
              sorting,
              cullVisible,
              culling == TGLVisibilityCulling::vcHierarchical,
              TFrustumPlanes(rci.projectionMatrix),
              settings.cullToProjection,
              TFrustumPlanes(settings.cullProjection),
              selectionNames,
              settings.cullToProjection ? settings.solidHits : nullptr,
              settings.cullProjection,
              !rci.selecting && !rci.ignoreMaterials,
              {},
              stats};
    if (stats && softwareRasteriser() && rasteriserWorkers() > 0) {
        pass.handsOver = true;
        pass.handedOver = stats->draws.triangles;
        pass.trianglesPerHandOver =
            std::max<uint64_t>(kMinTrianglesPerHandOver, kTrianglesPerWorkerHandOver * rasteriserWorkers());
    }
    if (selectionNames) {
        glInitNames();
        glPushName(0);
    }
    {
        RunGuard guard{pass};
        pass.drawChildren(scene.Objects(), rci.modelViewMatrix);
    }
    if (!pass.overlays.empty()) drawOverlays(pass);
    if (selectionNames) glPopName();
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(rci.modelViewMatrix.data());
    if (stats) stats->walkMs += millisecondsSince(start) - (stats->drawMs - drawnBefore);
}

}  // namespace tv

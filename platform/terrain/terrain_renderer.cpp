// Drawing a terrain: tile selection, full-resolution display lists, the
// per-frame level-of-detail tesselation and occlusion tests.
#include "platform/terrain/terrain_renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "platform/render/gl_loader.h"
#include "platform/render/projection.h"
#include "platform/render/render_context.h"
#include "platform/render/render_pass.h"
#include "platform/render/render_stats.h"
#include "platform/terrain/terrain_lod.h"

namespace tv {

namespace {

// A cap on the samples of the tiles one frame may consider, so that a tiny
// tile size under a far horizon cannot ask for millions of tiles.
constexpr int64_t kMaxFrameSamples = int64_t(1) << 24;
// Memory bounds whatever the settings: full-resolution tiles of a frame hold
// at most this many samples (the farther ones are drawn by the level of
// detail instead), and the level of detail makes at most this many
// triangles, however large MaxCLODTriangles is.
constexpr int64_t kMaxFullSamples = int64_t(1) << 20;
constexpr int64_t kMaxLodTriangles = int64_t(1) << 22;
// How often MaxCLODTriangles may double the tolerance before the
// level-of-detail tiles fall back to their two coarsest triangles.
constexpr int kBudgetRounds = 16;
// Texture coordinates, normal and position of a level-of-detail vertex.
constexpr size_t kVertexFloats = 8;

float rowLength(const TMatrix& m, int i) { return length(m[i].xyz()); }

// The surface's normal at a sample, in the local frame, from its
// neighbours in the whole map (so that lighting has no seam at tile edges);
// the render pass normalises it after the model-view scales it.
TAffineVector sampleNormal(const TTerrainLod& lod, int64_t x, int64_t y) {
    const float dx = 0.5f * (lod.height(x + 1, y) - lod.height(x - 1, y));
    const float dy = 0.5f * (lod.height(x, y + 1) - lod.height(x, y - 1));
    return {-dx, -dy, 1};
}

}  // namespace

// One tile the terrain holds, at tile origin (x, y) in samples.
struct TGLTerrainRenderer::Tile {
    int64_t x = 0, y = 0;
    THeightDataPtr data;
    THeightDataSource* source = nullptr;
    // The compiled full-resolution drawing and what it was compiled for.
    gl::List list;
    int listTriangles = 0;
    TDrawCounts listCounts;  // what one call of the list sends
    int listStyle = -1, listPrecision = 0;
    uint64_t listVersion = 0;
    // Occlusion: the last test's query, whether its answer is still due,
    // whether it found the tile hidden, and the frame it was issued.
    gl::Query query;
    bool queryPending = false;
    bool hidden = false;
    uint64_t lastTest = 0;
    bool tested = false;
    uint64_t drawnFrame = 0;
};

// Whether a sample of the hierarchy is kept. The kept set is closed under
// parents (see terrain_lod.h): a sample is kept when its error exceeds
// `floorError` and either the square of its descendants lies within
// `forceDistance` of the camera along the map, or its error seen from the
// camera at the distance of the box of its descendants exceeds `tolerance`
// pixels.
struct TGLTerrainRenderer::Criterion {
    const TTerrainLod* lod = nullptr;
    TAffineVector camera{0, 0, 0};  // in the local frame
    float sx = 1, sy = 1, sz = 1;   // eye units per local unit along each axis
    float pixelsPerUnit = 1;        // at unit distance (perspective) or anywhere (orthogonal)
    bool orthogonal = false;
    float tolerance = 1;  // pixels
    float floorError = -1;
    bool keepAll = false;  // every sample above floorError (full-resolution tiles)
    bool force = false;
    float forceDistance = 0;
    bool useScreenError = true;

    // The distance, in scene units, from the camera to the box of the
    // sample's descendants.
    float boxDistance(int64_t x, int64_t y, size_t i) const {
        const float reach = float(descendantReach(x, y, lod->mask));
        const float dx = std::max(std::fabs(float(x) - camera.x) - reach, 0.0f) * sx;
        const float dy = std::max(std::fabs(float(y) - camera.y) - reach, 0.0f) * sy;
        const float lo = float(lod->low[i]) - 128.0f, hi = float(lod->high[i]) - 128.0f;
        const float dz = std::max({lo - camera.z, camera.z - hi, 0.0f}) * sz;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }

    bool keep(int64_t x, int64_t y) const {
        const size_t i = lod->index(x, y);
        const float e = lod->error[i];
        if (!(e > floorError)) return false;
        if (keepAll) return true;
        if (force) {
            // Along the map only: full-resolution tiles are chosen by the
            // distance to their centres at height 0.
            const float reach = float(descendantReach(x, y, lod->mask));
            const float dx = std::max(std::fabs(float(x) - camera.x) - reach, 0.0f) * sx;
            const float dy = std::max(std::fabs(float(y) - camera.y) - reach, 0.0f) * sy;
            if (dx * dx + dy * dy < forceDistance * forceDistance) return true;
        }
        const float gap = boxDistance(x, y, i);
        if (!useScreenError || !(e > 0)) return false;
        const float screen = e * sz * pixelsPerUnit;
        if (orthogonal) return screen > tolerance;
        return screen > tolerance * gap;
    }
};

// The level-of-detail triangles of one frame: interleaved texture
// coordinates, normals and positions (GL_T2F_N3F_V3F), indices, and each
// tile's range.
struct TGLTerrainRenderer::Mesh {
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    struct Range {
        Tile* tile;
        size_t first, count;
    };
    std::vector<Range> ranges;
    // Per-tile vertex sharing: stamp and slot per tile sample.
    std::vector<uint32_t> stamp, slot;
    uint32_t stampNow = 0;
    float texScale = 0;

    void clear() {
        vertices.clear();
        indices.clear();
        ranges.clear();
    }
};

TGLTerrainRenderer::TGLTerrainRenderer(TComponent* owner) : TGLCustomSceneObject(owner), mesh_(std::make_unique<Mesh>()) {}

TGLTerrainRenderer::~TGLTerrainRenderer() {
    beginDestroy();
    dropTiles();
    source_.set(this, nullptr);
}

void TGLTerrainRenderer::notifyFreed(TComponent* freed) {
    if (static_cast<TComponent*>(source_.get()) == freed) {
        // The source is going: its tiles go with it, unreleased.
        for (auto& [key, t] : tiles_) t->source = nullptr;
        tiles_.clear();
        cacheValid_ = false;
        cachedFull_.clear();
        lod_.reset();
        source_.drop(freed);
    }
    TGLCustomSceneObject::notifyFreed(freed);
}

void TGLTerrainRenderer::dropTiles() {
    cacheValid_ = false;
    cachedFull_.clear();
    for (auto& [key, t] : tiles_)
        if (t->source) t->source->Release(t->data);
    tiles_.clear();
}

void TGLTerrainRenderer::SetHeightDataSource(THeightDataSource* source) {
    if (source == source_.get()) return;
    THeightDataSource* old = source_.get();
    dropTiles();
    if (old) old->Clear();
    lod_.reset();
    source_.set(this, source);
    StructureChanged();
}

void TGLTerrainRenderer::SetTileSize(int size) {
    if (size == tileSize_) return;
    int rounded = size < 8 ? 8 : size > (1 << 30) ? (1 << 30) : int(std::bit_ceil(uint32_t(size)));
    tileSize_ = rounded;
    dropTiles();
    StructureChanged();
}

void TGLTerrainRenderer::SetQualityStyle(TTerrainHighResStyle style) { qualityStyle_ = style; }

void TGLTerrainRenderer::SetCLODPrecision(int precision) {
    if (precision <= 0) precision = 1;
    if (precision == clodPrecision_) return;
    clodPrecision_ = precision;
    // Full-resolution tiles tesselated with the old tolerance compile again.
    for (auto& [key, t] : tiles_) t->list.reset(), t->listStyle = -1;
}

void TGLTerrainRenderer::SetOcclusionFrameSkip(int frames) { occlusionFrameSkip_ = frames < 0 ? 0 : frames; }

float TGLTerrainRenderer::HeightAtWorldPoint(const TAffineVector& p) const {
    THeightDataSource* src = source_.get();
    if (!src) return 0;
    TMatrix inv;
    if (!invertMatrix(AbsoluteMatrix(), inv)) return 0;
    const TVector local = TVector(p, 1) * inv;
    const float h = src->InterpolatedHeight(local.x, local.y, DrawnTileSize());
    return h * Scale().z / 128.0f;
}

TGLTerrainRenderer::Tile& TGLTerrainRenderer::fetchTile(int64_t tx, int64_t ty, int size) {
    auto& slot = tiles_[TileKey{tx, ty}];
    if (!slot) {
        slot = std::make_unique<Tile>();
        slot->x = tx, slot->y = ty;
    }
    Tile& t = *slot;
    THeightDataSource* src = source_.get();
    if (t.data && t.data->OutOfDate) {
        if (t.source) t.source->Release(t.data);
        t.data.reset();
        t.list.reset(), t.listStyle = -1;
    }
    if (!t.data) {
        // A wrapping map repeats with the hierarchy's side, so every repeat
        // of a tile shares one pooled tile.
        int64_t dx = tx, dy = ty;
        if (src->InfiniteWrap()) {
            const int64_t period = lod_->side;
            dx = tx & (period - 1), dy = ty & (period - 1);
        }
        t.data = src->GetData(dx, dy, size + 1);
        t.source = src;
    }
    return t;
}

void TGLTerrainRenderer::tesselate(const Tile& t, const TTerrainLod& lod, const Criterion& c, int size, Mesh& m) {
    const size_t samples = size_t(size + 1) * size_t(size + 1);
    if (m.stamp.size() < samples) m.stamp.assign(samples, 0), m.slot.assign(samples, 0);
    if (++m.stampNow == 0) std::fill(m.stamp.begin(), m.stamp.end(), 0), m.stampNow = 1;
    const THeightData& d = *t.data;
    const int64_t x0 = t.x, y0 = t.y;
    auto vertex = [&](int64_t x, int64_t y) -> uint32_t {
        const int lx = int(x - x0), ly = int(y - y0);
        const size_t s = size_t(ly) * size_t(size + 1) + size_t(lx);
        if (m.stamp[s] == m.stampNow) return m.slot[s];
        const uint32_t id = uint32_t(m.vertices.size() / kVertexFloats);
        const TAffineVector n = sampleNormal(lod, x, y);
        m.vertices.insert(m.vertices.end(), {float(x) * m.texScale, float(y) * m.texScale, n.x, n.y, n.z, float(x),
                                             float(y), float(d.at(lx, ly)) * (1.0f / 128.0f)});
        m.stamp[s] = m.stampNow, m.slot[s] = id;
        return id;
    };
    struct P {
        int64_t x, y;
    };
    // Right triangles (apex, left, right), counter-clockwise seen from +Z.
    auto refine = [&](auto& self, P a, P l, P r) -> void {
        const int64_t sx = l.x + r.x, sy = l.y + r.y;
        if (((sx | sy) & 1) == 0) {
            const P mid{sx / 2, sy / 2};
            if (c.keep(mid.x, mid.y)) {
                self(self, mid, a, l);
                self(self, mid, r, a);
                return;
            }
        }
        m.indices.push_back(vertex(a.x, a.y));
        m.indices.push_back(vertex(l.x, l.y));
        m.indices.push_back(vertex(r.x, r.y));
    };
    const int64_t h = size / 2, qx = x0 + h, qy = y0 + h;
    int a, b;
    centreDiagonal(qx, qy, h, a, b);
    P d1{qx + a * h, qy + b * h}, d2{qx - a * h, qy - b * h};
    P o1{qx + a * h, qy - b * h}, o2{qx - a * h, qy + b * h};
    // (o1, d1, d2) is counter-clockwise when (d1 - o1) x (d2 - o1) points up.
    const int64_t turn = (d1.x - o1.x) * (d2.y - o1.y) - (d1.y - o1.y) * (d2.x - o1.x);
    if (turn > 0) {
        refine(refine, o1, d1, d2);
        refine(refine, o2, d2, d1);
    } else {
        refine(refine, o1, d2, d1);
        refine(refine, o2, d1, d2);
    }
}

void TGLTerrainRenderer::compileFullTile(Tile& t, const TTerrainLod& lod, const Criterion& fixed, int size) {
    const float texScale = mesh_->texScale;
    const THeightData& d = *t.data;
    glNewList(t.list.create(), GL_COMPILE);
    TDrawCountScope recording(&(t.listCounts = {}));
    if (qualityStyle_ == TTerrainHighResStyle::hrsFullGeometry) {
        // Columns of strips; each square splits along its (1, 0)-(0, 1)
        // diagonal, the same triangles the height query interpolates in.
        for (int x = 0; x < size; ++x) {
            glBegin(GL_TRIANGLE_STRIP);
            countDraw(GL_TRIANGLE_STRIP, 2 * uint64_t(size + 1));
            for (int y = 0; y <= size; ++y)
                for (int k = 0; k < 2; ++k) {
                    const int64_t gx = t.x + x + k, gy = t.y + y;
                    const TAffineVector n = sampleNormal(lod, gx, gy);
                    glTexCoord2f(float(gx) * texScale, float(gy) * texScale);
                    glNormal3f(n.x, n.y, n.z);
                    glVertex3f(float(gx), float(gy), float(d.at(x + k, y)) * (1.0f / 128.0f));
                }
            glEnd();
        }
        t.listTriangles = 2 * size * size;
    } else {
        Mesh m;
        m.texScale = texScale;
        tesselate(t, lod, fixed, size, m);
        glBegin(GL_TRIANGLES);
        countDraw(GL_TRIANGLES, m.indices.size());
        for (uint32_t i : m.indices) {
            const float* v = &m.vertices[size_t(i) * kVertexFloats];
            glTexCoord2f(v[0], v[1]);
            glNormal3f(v[2], v[3], v[4]);
            glVertex3f(v[5], v[6], v[7]);
        }
        glEnd();
        t.listTriangles = int(m.indices.size() / 3);
    }
    glEndList();
    t.listStyle = int(qualityStyle_);
    t.listPrecision = clodPrecision_;
    t.listVersion = lodVersion_;
}

void TGLTerrainRenderer::recordFullTile(const Tile& t, const TTerrainLod& lod, const Criterion& fixed, int size) {
    const THeightData& d = *t.data;
    auto at = [&](int x, int y) {
        return TAffineVector(float(t.x + x), float(t.y + y), float(d.at(x, y)) * (1.0f / 128.0f));
    };
    if (qualityStyle_ == TTerrainHighResStyle::hrsFullGeometry) {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                RecordedTriangles.insert(RecordedTriangles.end(), {at(x, y), at(x + 1, y), at(x, y + 1)});
                RecordedTriangles.insert(RecordedTriangles.end(), {at(x, y + 1), at(x + 1, y), at(x + 1, y + 1)});
            }
        return;
    }
    Mesh m;
    tesselate(t, lod, fixed, size, m);
    for (uint32_t i : m.indices) {
        const float* v = &m.vertices[size_t(i) * kVertexFloats];
        RecordedTriangles.push_back({v[5], v[6], v[7]});
    }
}

bool TGLTerrainRenderer::replayLastFrame(const FrameKey& key) {
    if (!cacheValid_ || !(key == cacheKey_)) return false;
    // Every tile it drew is held and compiled still: nothing is fetched,
    // tesselated, released or uploaded.
    for (const auto& [k, t] : tiles_) t->drawnFrame = frame_;
    for (Tile* t : cachedFull_) {
        glCallList(t->list.name());
        countDrawCounts(t->listCounts);
    }
    if (bufferIndices_ > 0) {
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        gl::BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_.name());
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_.name());
        glInterleavedArrays(GL_T2F_N3F_V3F, 0, nullptr);
        glDrawElements(GL_TRIANGLES, bufferIndices_, GL_UNSIGNED_INT, nullptr);
        countDraw(GL_TRIANGLES, uint64_t(bufferIndices_));
        gl::BindBuffer(GL_ARRAY_BUFFER, 0);
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glPopClientAttrib();
    }
    stats_ = cachedStats_;
    lastTriangleCount_ = stats_.fullTriangles + stats_.lodTriangles;
    return true;
}

void TGLTerrainRenderer::BuildList(TGLRenderContextInfo& rci) {
    ++frame_;
    stats_ = {};
    lastTriangleCount_ = 0;
    RecordedTriangles.clear();
    THeightDataSource* src = source_.get();
    const int size = DrawnTileSize();
    const int side = src ? src->Side() : 0;
    const int lodSide = std::max(side, size);
    if (!src || side <= 0 || lodSide > kMaxLodSide) {
        dropTiles();
        return;
    }
    std::shared_ptr<const TTerrainLod> lod = src->LodHierarchy(lodSide);
    if (lod != lod_) {
        lod_ = lod;
        ++lodVersion_;
    }

    TMatrix mv;
    glGetFloatv(GL_MODELVIEW_MATRIX, mv.data());
    const TMatrix& proj = rci.projectionMatrix;
    // The camera in the local frame; a flattened Z axis is stood up so that
    // a terrain scaled to nothing in height still finds its camera.
    TMatrix solvable = mv;
    if (rowLength(mv, 2) == 0) {
        const TAffineVector n = normalized(cross(mv[0].xyz(), mv[1].xyz()));
        solvable[2] = TVector(n, 0);
    }
    TMatrix inv;
    const float sx = rowLength(mv, 0), sy = rowLength(mv, 1), sz = rowLength(mv, 2);
    if (!(sx > 0 && sy > 0) || !invertMatrix(solvable, inv) || !std::isfinite(sx * sy * sz)) {
        dropTiles();
        return;
    }
    const TVector cam = TVector(0, 0, 0, 1) * inv;

    Criterion lodCrit;
    lodCrit.lod = lod.get();
    lodCrit.camera = cam.xyz();
    lodCrit.sx = sx, lodCrit.sy = sy, lodCrit.sz = sz;
    lodCrit.orthogonal = proj[2].w == 0;
    const float viewportHeight = float(rci.viewportHeight > 0 ? rci.viewportHeight : 1);
    lodCrit.pixelsPerUnit = std::fabs(proj[1].y) * viewportHeight * 0.5f;
    lodCrit.tolerance = float(clodPrecision_) / 100.0f;
    const bool tesselatedHighRes = qualityStyle_ == TTerrainHighResStyle::hrsTesselated;
    const float fixedTolerance = float(clodPrecision_) / 100.0f;  // local Z units

    // r of the full-resolution test, from the drawn tile's extent.
    const float halfTile = float(size) * 0.5f;
    const float r = std::sqrt(halfTile * sx * halfTile * sx + halfTile * sy * halfTile * sy + 256.0f * sz * 256.0f * sz);
    const bool anyFull = QualityDistance > 0;
    const float fullDistance = QualityDistance + r * 0.5f, camHeight = cam.z * sz;
    if (anyFull && fullDistance > std::fabs(camHeight)) {
        // A full-resolution tile's centre lies within `across` of the camera
        // along the map, and each of its samples within halfDiagonal of its
        // centre: every such sample, and with it every sample it needs, is
        // kept in the neighbouring tiles too.
        const float across = std::sqrt(fullDistance * fullDistance - camHeight * camHeight);
        const float halfDiagonal = std::sqrt(halfTile * sx * halfTile * sx + halfTile * sy * halfTile * sy);
        lodCrit.force = true;
        lodCrit.forceDistance = (across + halfDiagonal) * 1.0001f + 1e-3f;
        if (tesselatedHighRes) lodCrit.floorError = fixedTolerance;
    }
    Criterion fixedCrit = lodCrit;
    fixedCrit.keepAll = true;
    fixedCrit.floorError = fixedTolerance;

    const float tilesAcross = float(tileSize_) * TilesPerTexture;
    mesh_->texScale = (std::isfinite(tilesAcross) && tilesAcross != 0) ? 1.0f / tilesAcross : 0.0f;

    // The tiles the view can reach: up to the far plane, and never more
    // samples than kMaxFrameSamples.
    float farDistance = 1e6f;
    if (lodCrit.orthogonal) {
        if (proj[2].z != 0) farDistance = std::fabs((proj[3].z - 1) / proj[2].z);
    } else if (proj[2].z + 1 != 0) {
        farDistance = std::fabs(proj[3].z / (proj[2].z + 1));
    }
    if (!std::isfinite(farDistance) || farDistance > 1e6f) farDistance = 1e6f;
    const double reach = double(farDistance) / std::min(sx, sy) + size;
    const int64_t perAxis = std::max<int64_t>(
        1, std::min<int64_t>(256, int64_t(std::sqrt(double(kMaxFrameSamples))) / (size + 1)));
    auto tileRange = [&](double c, int64_t& lo, int64_t& hi) {
        double a = std::floor((c - reach) / size), b = std::floor((c + reach) / size);
        if (!src->InfiniteWrap()) {
            const double last = std::ceil(double(side) / size) - 1;
            a = std::max(a, 0.0), b = std::min(b, last);
        }
        // The tiles nearest to the camera when there are too many.
        const double centre = std::clamp(std::floor(c / size), a, std::max(a, b));
        a = std::max(a, centre - double(perAxis / 2));
        b = std::min(b, centre + double(perAxis / 2));
        if (!(a <= b) || !std::isfinite(a) || !std::isfinite(b) || std::fabs(a) > 1e15 || std::fabs(b) > 1e15) {
            lo = 1, hi = 0;
            return;
        }
        lo = int64_t(a), hi = int64_t(b);
    };
    int64_t tx0, tx1, ty0, ty1;
    tileRange(cam.x, tx0, tx1);
    tileRange(cam.y, ty0, ty1);

    const bool occlusion = occlusionFrameSkip_ > 0 && !rci.selecting && gl::has(gl::Group::Queries);
    // A pick draws from client memory: the driver keeps the storage of a
    // buffer drawn from in selection mode after the buffer is deleted.
    const bool buffered = !occlusion && !rci.selecting && !RecordTriangles && gl::has(gl::Group::Buffers);
    FrameKey key;
    key.mv = mv, key.proj = proj, key.viewportHeight = rci.viewportHeight, key.precision = clodPrecision_;
    key.style = int(qualityStyle_), key.budget = MaxCLODTriangles, key.tileSize = tileSize_;
    key.quality = QualityDistance, key.tilesPerTexture = TilesPerTexture, key.lodVersion = lodVersion_;
    key.sourceVersion = src->Version(), key.source = src, key.wrap = src->InfiniteWrap();
    if (buffered && replayLastFrame(key)) return;
    cacheValid_ = false;

    const TFrustumPlanes frustum(proj);
    struct Pick {
        Tile* tile;
        float distance;
    };
    std::vector<Pick> full, detail;
    for (int64_t ty = ty0; ty <= ty1; ++ty)
        for (int64_t tx = tx0; tx <= tx1; ++tx) {
            const int64_t qx = tx * size + size / 2, qy = ty * size + size / 2;
            const float cx = float(qx), cy = float(qy);
            // Culled by the box of the tile's centre sample, which holds all
            // its samples but the corners, and the corners.
            const size_t qi = lod->index(qx, qy);
            float lo = float(lod->low[qi]) - 128, hi = float(lod->high[qi]) - 128;
            for (int corner = 0; corner < 4; ++corner) {
                const float kz = lod->height(qx + ((corner & 1) ? size / 2 : -size / 2), qy + ((corner & 2) ? size / 2 : -size / 2));
                lo = std::min(lo, kz), hi = std::max(hi, kz);
            }
            const TAffineVector boxCentre = (TVector(cx, cy, 0.5f * (lo + hi), 1) * mv).xyz();
            const float hz = 0.5f * (hi - lo) * sz;
            const float boxReach = std::sqrt(halfTile * sx * halfTile * sx + halfTile * sy * halfTile * sy + hz * hz);
            if (!frustum.holds(boxCentre, boxReach * 1.0001f)) {
                ++stats_.culledTiles;
                continue;
            }
            const float distance = length((TVector(cx, cy, 0, 1) * mv).xyz());
            Tile& t = fetchTile(tx * size, ty * size, size);
            t.drawnFrame = frame_;
            if (t.data->Empty) continue;
            (anyFull && distance < QualityDistance + r * 0.5f ? full : detail).push_back({&t, distance});
        }

    // Full-resolution tiles, nearest first.
    std::sort(full.begin(), full.end(), [](const Pick& a, const Pick& b) { return a.distance < b.distance; });
    const size_t fullCap = size_t(std::max<int64_t>(1, kMaxFullSamples / (int64_t(size) * size)));
    if (full.size() > fullCap) {
        detail.insert(detail.end(), full.begin() + std::ptrdiff_t(fullCap), full.end());
        full.resize(fullCap);
    }
    for (const Pick& p : full) {
        Tile& t = *p.tile;
        if (!t.list || t.listStyle != int(qualityStyle_) || t.listVersion != lodVersion_ ||
            (tesselatedHighRes && t.listPrecision != clodPrecision_))
            compileFullTile(t, *lod, fixedCrit, size);
        glCallList(t.list.name());
        countDrawCounts(t.listCounts);
        stats_.fullTriangles += t.listTriangles;
        if (RecordTriangles) recordFullTile(t, *lod, fixedCrit, size);
    }
    stats_.fullTiles = int(full.size());

    // Level-of-detail tiles, nearest first, within the frame's budget.
    std::sort(detail.begin(), detail.end(), [](const Pick& a, const Pick& b) { return a.distance < b.distance; });
    const int64_t budget = std::clamp<int64_t>(MaxCLODTriangles, 0, kMaxLodTriangles);
    Mesh& m = *mesh_;
    m.clear();
    std::vector<Tile*> tesselated;
    if (budget > 0 && !detail.empty()) {
        // Answers of earlier occlusion tests that have arrived.
        if (occlusion)
            for (const Pick& p : detail) {
                Tile& t = *p.tile;
                if (!t.queryPending) continue;
                GLuint ready = 0;
                gl::GetQueryObjectuiv(t.query.name(), GL_QUERY_RESULT_AVAILABLE, &ready);
                if (!ready) continue;
                GLuint samples = 0;
                gl::GetQueryObjectuiv(t.query.name(), GL_QUERY_RESULT, &samples);
                t.queryPending = false;
                t.hidden = samples == 0;
            }
        for (const Pick& p : detail) {
            Tile& t = *p.tile;
            t.tested = occlusion && !t.queryPending && (!t.lastTest || frame_ - t.lastTest > uint64_t(occlusionFrameSkip_));
            if (!occlusion) t.hidden = false;
            const bool skip = t.hidden && !t.tested && OcclusionTesselate == TTerrainOcclusionTesselate::totTesselateIfVisible;
            if (skip) {
                ++stats_.hiddenTiles;
                continue;
            }
            tesselated.push_back(&t);
        }
        Criterion c = lodCrit;
        for (int round = 0;; ++round) {
            m.clear();
            bool fits = true;
            for (Tile* t : tesselated) {
                const size_t first = m.indices.size();
                tesselate(*t, *lod, c, size, m);
                m.ranges.push_back({t, first, m.indices.size() - first});
                // Past the budget this round is lost anyway: stop it here,
                // which also bounds its memory.
                if (int64_t(m.indices.size() / 3) > budget) {
                    fits = false;
                    break;
                }
            }
            if (fits) break;
            if (round == kBudgetRounds) {
                // The coarsest drawing (two triangles a tile, more only
                // beside full-resolution tiles), nearest first, as many tiles
                // as the budget holds.
                Criterion coarse = c;
                coarse.useScreenError = false;
                m.clear();
                for (Tile* t : tesselated) {
                    const size_t first = m.indices.size();
                    tesselate(*t, *lod, coarse, size, m);
                    if (int64_t(m.indices.size() / 3) > budget) {
                        m.indices.resize(first);
                        break;
                    }
                    m.ranges.push_back({t, first, m.indices.size() - first});
                }
                break;
            }
            c.tolerance *= 2;
        }
        stats_.tolerancePixels = c.tolerance;

        if (!m.indices.empty() && buffered) {
            // One upload, replayed by later frames that would make the same.
            glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
            // The buffers only grow, so a moving camera does not make the
            // driver free and fetch their memory every frame.
            auto upload = [](GLenum target, gl::Buffer& buffer, size_t& capacity, const void* data, size_t bytes) {
                gl::BindBuffer(target, buffer.create());
                if (bytes > capacity) {
                    capacity = bytes + bytes / 2;
                    gl::BufferData(target, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
                }
                gl::BufferSubData(target, 0, GLsizeiptr(bytes), data);
            };
            upload(GL_ARRAY_BUFFER, vertexBuffer_, vertexCapacity_, m.vertices.data(), m.vertices.size() * sizeof(float));
            upload(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_, indexCapacity_, m.indices.data(),
                   m.indices.size() * sizeof(uint32_t));
            glInterleavedArrays(GL_T2F_N3F_V3F, 0, nullptr);
            bufferIndices_ = GLsizei(m.indices.size());
            glDrawElements(GL_TRIANGLES, bufferIndices_, GL_UNSIGNED_INT, nullptr);
            countDraw(GL_TRIANGLES, uint64_t(bufferIndices_));
            gl::BindBuffer(GL_ARRAY_BUFFER, 0);
            gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            glPopClientAttrib();
            stats_.lodTriangles += int(m.indices.size() / 3);
        } else if (!m.indices.empty()) {
            glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
            glInterleavedArrays(GL_T2F_N3F_V3F, 0, m.vertices.data());
            // Untested tiles in one call, then each tested tile in its query,
            // after the rest of the terrain has filled the depth buffer.
            std::vector<uint32_t> batch;
            batch.reserve(m.indices.size());
            for (const auto& range : m.ranges) {
                Tile& t = *range.tile;
                if (t.tested) continue;
                if (t.hidden) ++stats_.hiddenTiles;  // drawn all the same: tesselated always
                batch.insert(batch.end(), m.indices.begin() + std::ptrdiff_t(range.first),
                             m.indices.begin() + std::ptrdiff_t(range.first + range.count));
            }
            if (!batch.empty()) glDrawElements(GL_TRIANGLES, GLsizei(batch.size()), GL_UNSIGNED_INT, batch.data());
            if (!batch.empty()) countDraw(GL_TRIANGLES, batch.size());
            stats_.lodTriangles += int(batch.size() / 3);
            for (const auto& range : m.ranges) {
                Tile& t = *range.tile;
                if (!t.tested) continue;
                gl::BeginQuery(GL_SAMPLES_PASSED, t.query.create());
                glDrawElements(GL_TRIANGLES, GLsizei(range.count), GL_UNSIGNED_INT, m.indices.data() + range.first);
                countDraw(GL_TRIANGLES, range.count);
                gl::EndQuery(GL_SAMPLES_PASSED);
                t.queryPending = true;
                t.lastTest = frame_;
                ++stats_.testedTiles;
                stats_.lodTriangles += int(range.count / 3);
            }
            glPopClientAttrib();
            if (RecordTriangles)
                for (const auto& range : m.ranges) {
                    for (size_t k = range.first; k < range.first + range.count; ++k) {
                        const float* v = &m.vertices[size_t(m.indices[k]) * kVertexFloats];
                        RecordedTriangles.push_back({v[5], v[6], v[7]});
                    }
                }
        }
    }
    stats_.lodTiles = int(m.ranges.size());

    // Tiles this frame did not draw go back to the source.
    for (auto it = tiles_.begin(); it != tiles_.end();) {
        if (it->second->drawnFrame != frame_) {
            if (it->second->source) it->second->source->Release(it->second->data);
            it = tiles_.erase(it);
        } else {
            ++it;
        }
    }
    src->CleanUp();
    lastTriangleCount_ = stats_.fullTriangles + stats_.lodTriangles;
    if (buffered) {
        if (m.indices.empty()) bufferIndices_ = 0;
        cacheKey_ = key;
        cachedStats_ = stats_;
        cachedFull_.clear();
        for (const Pick& p : full) cachedFull_.push_back(p.tile);
        cacheValid_ = true;
    }
}

}  // namespace tv

#pragma once
// The terrain: a height data source drawn as square tiles in the object's
// local frame (X along the map's columns, Y along its rows, one sample per
// unit, Z up; a sample g stands at g - 128). Tiles near the camera are drawn
// at full resolution from display lists compiled once; all others by a
// continuous level-of-detail tesselation rebuilt every frame from the
// hierarchy of platform/terrain/terrain_lod.h, which keeps every pair of
// neighbouring tiles, of whatever detail, sharing the same edge samples.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/gl_object.h"
#include "platform/scene/custom_scene_object.h"
#include "platform/terrain/height_data.h"

namespace tv {

struct TTerrainLod;

enum class TTerrainHighResStyle { hrsFullGeometry, hrsTesselated };
enum class TTerrainOcclusionTesselate { totTesselateAlways, totTesselateIfVisible };

// What one frame of a terrain did, for tests and benchmarks.
struct TTerrainFrameStats {
    int fullTiles = 0, lodTiles = 0, culledTiles = 0, hiddenTiles = 0, testedTiles = 0;
    int fullTriangles = 0, lodTriangles = 0;
    // The tolerance, in pixels, the level-of-detail tiles were finally made
    // with (raised above CLODPrecision / 100 when MaxCLODTriangles forced it).
    float tolerancePixels = 0;
};

class TGLTerrainRenderer : public TGLCustomSceneObject {
public:
    explicit TGLTerrainRenderer(TComponent* owner);
    ~TGLTerrainRenderer() override;
    TV_KIND("terrain")

    THeightDataSource* HeightDataSource() const { return source_.get(); }
    // On a change every tile of the previous source is dropped and that
    // source empties its pool.
    void SetHeightDataSource(THeightDataSource* source);

    int TileSize() const { return tileSize_; }
    // Below 8 becomes 8, others the next power of two (at most 2^30); any
    // value other than the present size drops every tile.
    void SetTileSize(int size);
    // Tiles larger than this are drawn (and fetched) in pieces of this size,
    // which keeps a tile's memory and triangle count bounded.
    static constexpr int kMaxDrawnTileSize = 256;
    int DrawnTileSize() const { return tileSize_ < kMaxDrawnTileSize ? tileSize_ : kMaxDrawnTileSize; }

    float TilesPerTexture = 1;
    float QualityDistance = 0;
    TTerrainHighResStyle QualityStyle() const { return qualityStyle_; }
    void SetQualityStyle(TTerrainHighResStyle style);
    int MaxCLODTriangles = 65536;
    int CLODPrecision() const { return clodPrecision_; }
    // 0 or less becomes 1; a new value drops the tesselation of every tile.
    void SetCLODPrecision(int precision);
    int OcclusionFrameSkip() const { return occlusionFrameSkip_; }
    void SetOcclusionFrameSkip(int frames);  // negative becomes 0
    TTerrainOcclusionTesselate OcclusionTesselate = TTerrainOcclusionTesselate::totTesselateIfVisible;

    // Triangles drawn in the last frame (0 before the first).
    int LastTriangleCount() const { return lastTriangleCount_; }
    const TTerrainFrameStats& LastFrameStats() const { return stats_; }
    // Tiles the terrain holds (those it drew in its last frame).
    size_t TileCount() const { return tiles_.size(); }

    // The height under a world point (see the export): the source's
    // interpolated height at the point's local X, Y, times the Z scale, over
    // 128. 0 without a source or when the local frame is degenerate.
    float HeightAtWorldPoint(const TAffineVector& worldPoint) const;

    // When set, every frame records each triangle it draws (three local
    // points a triangle) in RecordedTriangles: for measuring and testing.
    bool RecordTriangles = false;
    std::vector<TAffineVector> RecordedTriangles;

    void BuildList(TGLRenderContextInfo& rci) override;

protected:
    void notifyFreed(TComponent* freed) override;

private:
    struct Tile;
    struct Criterion;
    struct Mesh;
    struct TileKey {
        int64_t x, y;
        bool operator==(const TileKey& o) const { return x == o.x && y == o.y; }
    };
    struct TileKeyHash {
        size_t operator()(const TileKey& k) const {
            return size_t(uint64_t(k.x) * 0x9E3779B97F4A7C15ull ^ uint64_t(k.y) * 0xC2B2AE3D27D4EB4Full);
        }
    };

    void dropTiles();
    Tile& fetchTile(int64_t tx, int64_t ty, int size);
    void compileFullTile(Tile& t, const TTerrainLod& lod, const Criterion& fixed, int size);
    void tesselate(const Tile& t, const TTerrainLod& lod, const Criterion& c, int size, Mesh& mesh);
    void recordFullTile(const Tile& t, const TTerrainLod& lod, const Criterion& fixed, int size);

    // What a frame's drawing depends on: when the next frame would be made
    // from the same, it replays the last one's buffers instead.
    struct FrameKey {
        TMatrix mv, proj;
        int viewportHeight = 0, precision = 0, style = 0, budget = 0, tileSize = 0;
        float quality = 0, tilesPerTexture = 0;
        uint64_t lodVersion = 0, sourceVersion = 0;
        const void* source = nullptr;
        bool wrap = false;
        bool operator==(const FrameKey& o) const {
            return mv == o.mv && proj == o.proj && viewportHeight == o.viewportHeight && precision == o.precision &&
                   style == o.style && budget == o.budget && tileSize == o.tileSize && quality == o.quality &&
                   tilesPerTexture == o.tilesPerTexture && lodVersion == o.lodVersion &&
                   sourceVersion == o.sourceVersion && source == o.source && wrap == o.wrap;
        }
    };
    bool replayLastFrame(const FrameKey& key);

    Observed<THeightDataSource> source_;
    bool cacheValid_ = false;
    FrameKey cacheKey_;
    std::vector<Tile*> cachedFull_;
    TTerrainFrameStats cachedStats_;
    // The last frame's level-of-detail triangles, when the driver has
    // buffers and the frame tested no occlusion.
    gl::Buffer vertexBuffer_, indexBuffer_;
    GLsizei bufferIndices_ = 0;
    size_t vertexCapacity_ = 0, indexCapacity_ = 0;  // bytes the buffers hold
    int tileSize_ = 16;
    TTerrainHighResStyle qualityStyle_ = TTerrainHighResStyle::hrsFullGeometry;
    int clodPrecision_ = 100;
    int occlusionFrameSkip_ = 0;
    int lastTriangleCount_ = 0;
    uint64_t frame_ = 0;
    uint64_t lodVersion_ = 0;  // bumps the compiled tiles when the hierarchy changes
    TTerrainFrameStats stats_;
    std::unordered_map<TileKey, std::unique_ptr<Tile>, TileKeyHash> tiles_;
    std::shared_ptr<const TTerrainLod> lod_;
    // Scratch kept between frames so tesselating allocates nothing.
    std::unique_ptr<Mesh> mesh_;
};

}  // namespace tv

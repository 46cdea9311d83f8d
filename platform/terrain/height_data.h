#pragma once
// Height data sources: square height maps handed out in tiles.
//
// A source keeps a pool of tiles. A terrain asks for the tiles it draws
// (GetData raises a tile's use count) and gives them back after each frame
// (Release); tiles nobody uses stay pooled until the pool exceeds
// MaxPoolSize. When the height map changes, unused tiles are dropped at once
// while tiles in use keep the heights they were made with until released.
// Every tile is prepared on the calling thread: sources start no thread.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/kind.h"
#include "platform/images/picture.h"

namespace tv {

struct TTerrainLod;

// One tile: Size x Size samples whose top-left sample is (XLeft, YTop), in
// the source's 16-bit units ((grey - 128) * 128).
struct THeightData {
    int64_t XLeft = 0, YTop = 0;
    int Size = 0;
    std::vector<int16_t> Heights;  // Size * Size, row-major
    int16_t MinHeight = 0, MaxHeight = 0;
    // No height data here (outside the image when the map does not wrap):
    // every height is 0.
    bool Empty = true;
    // Set when the source's settings changed: a user fetches the tile anew.
    bool OutOfDate = false;
    int UseCount = 0;
    // The source's height-map version the tile was made from: a tile made
    // before a change serves only the users it had then.
    uint64_t Version = 0;

    int16_t at(int x, int y) const { return Heights[size_t(y) * size_t(Size) + size_t(x)]; }
    size_t bytes() const { return sizeof(THeightData) + Heights.size() * sizeof(int16_t); }
    // The height at (x, y) in tile samples, 0 <= x, y <= Size - 1, within
    // the triangle of the sample grid that holds it: each square is split
    // along the diagonal from its (1, 0) corner to its (0, 1) corner.
    float InterpolatedHeight(float x, float y) const;
};

using THeightDataPtr = std::shared_ptr<THeightData>;

class THeightDataSource : public TComponent {
public:
    explicit THeightDataSource(TComponent* owner);
    ~THeightDataSource() override;
    TV_KIND("height data source")

    bool InfiniteWrap() const { return infiniteWrap_; }
    // A new value marks every tile out of date.
    void SetInfiniteWrap(bool wrap);
    int64_t MaxPoolSize = 0;

    // The side of the square height map (0 when there is none) and its
    // sample at (x, y), both taken modulo the side: 0..255.
    int Side() const { return side_; }
    uint8_t Sample(int64_t x, int64_t y) const;
    // Counts height-map changes, so cached data built from it can tell.
    uint64_t Version() const { return version_; }

    // The tile of `size` samples a side at (xLeft, yTop), pooled or made
    // now, with its use count raised.
    THeightDataPtr GetData(int64_t xLeft, int64_t yTop, int size);
    // Lowers the tile's use count; a tile from before the last height-map
    // change leaves the pool with its last user (one the pool no longer
    // holds is simply let go).
    void Release(const THeightDataPtr& tile);
    // After a terrain frame: while the pool holds more than MaxPoolSize
    // bytes, unused tiles are dropped.
    void CleanUp();
    // Empties the pool (tiles still held elsewhere live on there).
    void Clear();
    size_t PoolBytes() const { return poolBytes_; }
    size_t PoolTileCount() const { return pool_.size(); }

    // The height at (x, y) in map samples, interpolated within the triangle
    // of the sample grid, read from the pooled tile of tileSize + 1 samples
    // that holds the point; 16-bit units. Places without data give 0.
    float InterpolatedHeight(double x, double y, int tileSize);

    // The level-of-detail hierarchy of the current height map over a square
    // of `lodSide` samples (a power of two, a multiple of Side()), built on
    // first request and kept until the map changes.
    std::shared_ptr<const TTerrainLod> LodHierarchy(int lodSide);

protected:
    // Derived sources call this with their new height map (grey samples are
    // read through sampleAt); unused tiles are dropped.
    void setHeightMap(int side, std::vector<uint8_t> grey, std::vector<uint32_t> colIndex,
                      std::vector<uint32_t> rowIndex, int pictureWidth);

private:
    struct Key {
        int64_t x, y;
        int size;
        bool operator==(const Key& o) const { return x == o.x && y == o.y && size == o.size; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            uint64_t h = uint64_t(k.x) * 0x9E3779B97F4A7C15ull ^ (uint64_t(k.y) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
            return size_t(h ^ (h >> 29) ^ uint64_t(k.size));
        }
    };
    void prepare(THeightData& tile) const;
    void dropUnused();
    void drop(const THeightData& tile);

    bool infiniteWrap_ = true;
    int side_ = 0;
    int pictureWidth_ = 0;
    // The picture's grey levels, and for each height-map column and row the
    // picture column and row stretched onto it: the height map itself is
    // never stored, so its size costs nothing beyond the picture's.
    std::vector<uint8_t> grey_;
    std::vector<uint32_t> colIndex_, rowIndex_;
    uint64_t version_ = 1;
    std::unordered_map<Key, THeightDataPtr, KeyHash> pool_;
    size_t poolBytes_ = 0;
    std::shared_ptr<const TTerrainLod> lod_;
};

// A height data source made from a bitmap picture.
class TGLBitmapHDS : public THeightDataSource {
public:
    using THeightDataSource::THeightDataSource;
    TV_KIND("bitmap height data source")

    const TPicture& Picture() const { return picture_; }
    // Stores the picture and builds the height map from it: a square of the
    // smallest power of two not below its width, the picture stretched onto
    // it, each sample the grey nearest to the picture's colour there.
    void SetPicture(TPicture picture);
    // Reads a BMP file from the disk (never an archive). A file that cannot
    // be opened fails with the disk's open error, one that is not a valid
    // BMP with "Bitmap image is not valid"; either way the picture is left
    // empty.
    void LoadFromFile(const std::string& fileName);
    // The same from bytes already read.
    void LoadFromMemory(const uint8_t* bytes, size_t size, const std::string& source);
    // Every colour channel c becomes 255 - c, and the height map is rebuilt.
    void Invert();

private:
    TPicture picture_;
};

}  // namespace tv

// Height data sources, their tile pool and the bitmap source.
#include "platform/terrain/height_data.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/core/error.h"
#include "platform/images/picture_codecs.h"
#include "platform/os/file.h"
#include "platform/terrain/terrain_lod.h"

namespace tv {

// Serves a square height map as reference-counted tiles, and builds that map from a bitmap.
// SetPicture hands grey levels and stretch tables to setHeightMap, Sample reads through them, and
// prepare turns samples into a tile's 16-bit heights. GetData and Release must be paired, because
// the use count decides which tiles dropUnused may remove. version_ ties each tile to the map it
// was made from, and poolBytes_ has to change with every insertion into or removal from pool_.
float THeightData::InterpolatedHeight(float x, float y) const {
    if (Size <= 0) return 0;
    // The last cell starts at Size - 2, so x = Size - 1 is read as that cell with fx = 1. A tile
    // of one sample collapses to its only height.
    const int maxCell = std::max(Size - 2, 0);
    int ix = std::clamp(int(std::floor(x)), 0, maxCell), iy = std::clamp(int(std::floor(y)), 0, maxCell);
    float fx = std::clamp(x - float(ix), 0.0f, 1.0f), fy = std::clamp(y - float(iy), 0.0f, 1.0f);
    const int ix1 = std::min(ix + 1, Size - 1), iy1 = std::min(iy + 1, Size - 1);
    // Each triangle is interpolated from its right-angled corner. With fx = 0.75 and fy = 0.5 the
    // sum is 1.25, so the (1, 1) corner is the base, with weights 0.25 towards (0, 1) and 0.5
    // towards (1, 0).
    if (fx + fy <= 1) {
        const float h = at(ix, iy);
        return h + (float(at(ix1, iy)) - h) * fx + (float(at(ix, iy1)) - h) * fy;
    }
    const float h = at(ix1, iy1);
    return h + (float(at(ix, iy1)) - h) * (1 - fx) + (float(at(ix1, iy)) - h) * (1 - fy);
}

THeightDataSource::THeightDataSource(TComponent* owner) : TComponent(owner) {}

THeightDataSource::~THeightDataSource() {
    // Terrains drawing from this source drop their tiles first.
    beginDestroy();
}

void THeightDataSource::SetInfiniteWrap(bool wrap) {
    if (wrap == infiniteWrap_) return;
    infiniteWrap_ = wrap;
    for (auto& [key, tile] : pool_) tile->OutOfDate = true;
    // Tiles in use leave the pool too; their holders see OutOfDate, and their later Release finds
    // nothing here to remove.
    pool_.clear();
    poolBytes_ = 0;
}

uint8_t THeightDataSource::Sample(int64_t x, int64_t y) const {
    if (side_ <= 0) return 128;
    const int64_t m = side_ - 1;  // the side is a power of two
    // Masking also wraps negative coordinates: with a side of 256, x = -1 reads column 255.
    return grey_[size_t(rowIndex_[size_t(y & m)]) * size_t(pictureWidth_) + colIndex_[size_t(x & m)]];
}

void THeightDataSource::prepare(THeightData& t) const {
    t.Version = version_;
    t.Heights.assign(size_t(t.Size) * size_t(t.Size), 0);
    t.MinHeight = t.MaxHeight = 0;
    // Only the tile's origin is tested. With a side of 256, a 33-sample tile at 224 is inside, and
    // its last column, 256, wraps to column 0 even without infinite wrap.
    const bool inside = infiniteWrap_ || (t.XLeft >= 0 && t.XLeft < side_ && t.YTop >= 0 && t.YTop < side_);
    t.Empty = side_ <= 0 || !inside;
    if (t.Empty) return;
    int16_t lo = INT16_MAX, hi = INT16_MIN;
    for (int y = 0; y < t.Size; ++y) {
        int16_t* row = t.Heights.data() + size_t(y) * size_t(t.Size);
        for (int x = 0; x < t.Size; ++x) {
            // Grey 0 gives -16384, 128 gives 0 and 255 gives 16256, so the result fits int16_t.
            const int16_t h = int16_t((int(Sample(t.XLeft + x, t.YTop + y)) - 128) * 128);
            row[x] = h;
            lo = std::min(lo, h), hi = std::max(hi, h);
        }
    }
    t.MinHeight = lo, t.MaxHeight = hi;
}

THeightDataPtr THeightDataSource::GetData(int64_t xLeft, int64_t yTop, int size) {
    size = std::max(size, 1);
    const Key key{xLeft, yTop, size};
    auto it = pool_.find(key);
    if (it != pool_.end()) {
        // In use from before a change: its users see one landscape.
        if (it->second->Version == version_ || it->second->UseCount > 0) {
            ++it->second->UseCount;
            return it->second;
        }
        poolBytes_ -= it->second->bytes();
        pool_.erase(it);
    }
    auto tile = std::make_shared<THeightData>();
    tile->XLeft = xLeft, tile->YTop = yTop, tile->Size = size;
    prepare(*tile);
    tile->UseCount = 1;
    pool_.emplace(key, tile);
    poolBytes_ += tile->bytes();
    return tile;
}

void THeightDataSource::Release(const THeightDataPtr& tile) {
    if (!tile || tile->UseCount <= 0) return;
    // A tile of the current version stays pooled at count zero, ready for reuse until CleanUp
    // finds the pool too large.
    if (--tile->UseCount == 0 && tile->Version != version_) drop(*tile);
}

void THeightDataSource::drop(const THeightData& tile) {
    auto it = pool_.find(Key{tile.XLeft, tile.YTop, tile.Size});
    // After the pool was emptied, the same key may hold a newer tile, so the pointer has to match
    // as well.
    if (it == pool_.end() || it->second.get() != &tile) return;
    poolBytes_ -= tile.bytes();
    pool_.erase(it);
}

void THeightDataSource::dropUnused() {
    for (auto it = pool_.begin(); it != pool_.end();) {
        if (it->second->UseCount <= 0) {
            poolBytes_ -= it->second->bytes();
            it = pool_.erase(it);
        } else {
            ++it;
        }
    }
}

void THeightDataSource::CleanUp() {
    if (int64_t(poolBytes_) > MaxPoolSize) dropUnused();
}

void THeightDataSource::Clear() {
    pool_.clear();
    poolBytes_ = 0;
}

float THeightDataSource::InterpolatedHeight(double x, double y, int tileSize) {
    if (!std::isfinite(x) || !std::isfinite(y) || tileSize <= 0) return 0;
    const double ts = tileSize;
    if (infiniteWrap_) {
        // Everything repeats with the larger of the side and the tile size.
        const double period = std::max<double>(std::max(side_, 1), ts);
        x -= std::floor(x / period) * period;
        y -= std::floor(y / period) * period;
        // Rounding can lift a tiny negative x to exactly period, which would select the tile
        // beyond the last one.
        if (x >= period) x = 0;
        if (y >= period) y = 0;
    } else {
        const double tx = std::floor(x / ts) * ts, ty = std::floor(y / ts) * ts;
        if (!(tx >= 0 && tx < side_ && ty >= 0 && ty < side_)) return 0;
    }
    const double ix = std::floor(x), iy = std::floor(y);
    const int64_t xLeft = int64_t(std::floor(ix / ts)) * tileSize, yTop = int64_t(std::floor(iy / ts)) * tileSize;
    // The extra sample gives the last cell its far edge, so every point of the tile lies between
    // samples.
    THeightDataPtr tile = GetData(xLeft, yTop, tileSize + 1);
    const float h = tile->InterpolatedHeight(float(x - double(xLeft)), float(y - double(yTop)));
    Release(tile);
    return h;
}

void THeightDataSource::setHeightMap(int side, std::vector<uint8_t> grey, std::vector<uint32_t> colIndex,
                                     std::vector<uint32_t> rowIndex, int pictureWidth) {
    side_ = side;
    grey_ = std::move(grey);
    colIndex_ = std::move(colIndex);
    rowIndex_ = std::move(rowIndex);
    pictureWidth_ = pictureWidth;
    // The version rises before dropUnused, so tiles still in use count as old and leave on their
    // last Release.
    ++version_;
    lod_.reset();
    // Tiles in use keep their heights until their users let them go.
    dropUnused();
}

std::shared_ptr<const TTerrainLod> THeightDataSource::LodHierarchy(int lodSide) {
    // One hierarchy is cached at a time; asking for another side replaces it, while earlier
    // holders keep theirs.
    if (!lod_ || lod_->side != lodSide) lod_ = std::make_shared<const TTerrainLod>(buildTerrainLod(*this, lodSide));
    return lod_;
}

// --- the bitmap source --------------------------------------------------------

void TGLBitmapHDS::SetPicture(TPicture picture) {
    picture_ = std::move(picture);
    if (picture_.empty() || picture_.RGBA.size() < size_t(picture_.Width) * size_t(picture_.Height) * 4) {
        picture_ = TPicture{};
        setHeightMap(0, {}, {}, {}, 0);
        return;
    }
    const int w = picture_.Width, h = picture_.Height;
    const int side = int(std::bit_ceil(uint32_t(w)));
    // The grey of the 256-grey palette nearest to a colour is the rounded
    // mean of its channels.
    std::vector<uint8_t> grey(size_t(w) * size_t(h));
    const uint8_t* p = picture_.RGBA.data();
    // Adding 1 rounds to nearest: a channel sum of 62 gives 21 and 61 gives 20. The largest sum,
    // 765, gives 255.
    for (size_t i = 0; i < grey.size(); ++i, p += 4) grey[i] = uint8_t((unsigned(p[0]) + p[1] + p[2] + 1) / 3);
    std::vector<uint32_t> cols(static_cast<size_t>(side)), rows(static_cast<size_t>(side));
    for (int i = 0; i < side; ++i) {
        // For a width of 300 the side is 512, and i = 511 maps to column 299. As i stays below
        // side, the index stays inside the picture.
        cols[size_t(i)] = uint32_t(int64_t(i) * w / side);
        rows[size_t(i)] = uint32_t(int64_t(i) * h / side);
    }
    setHeightMap(side, std::move(grey), std::move(cols), std::move(rows), w);
}

void TGLBitmapHDS::LoadFromFile(const std::string& fileName) {
    SetPicture(TPicture{});
    std::vector<uint8_t> bytes = os::readDiskFile(fileName);
    LoadFromMemory(bytes.data(), bytes.size(), fileName);
}

void TGLBitmapHDS::LoadFromMemory(const uint8_t* bytes, size_t size, const std::string& source) {
    SetPicture(TPicture{});
    TPicture picture;
    try {
        picture = images::decodeBmp(bytes, size, source);
    } catch (const EngineError&) {
        fail("Bitmap image is not valid");
    }
    SetPicture(std::move(picture));
}

void TGLBitmapHDS::Invert() {
    if (picture_.empty()) return;
    // Works on a copy passed through SetPicture, so the grey levels, version and pool follow the
    // new colours. Alpha is left as it was.
    TPicture inverted = picture_;
    uint8_t* p = inverted.RGBA.data();
    for (size_t i = 0; i + 3 < inverted.RGBA.size(); i += 4) p[i] = 255 - p[i], p[i + 1] = 255 - p[i + 1], p[i + 2] = 255 - p[i + 2];
    SetPicture(std::move(inverted));
}

}  // namespace tv

#pragma once
// Pictures of whole texts, one strip each, packed into one texture: a
// pixel-exact HUD text of a font then draws as one quad instead of one quad
// a letter. A software rasteriser spends most of such a frame setting up,
// binning and filling thousands of tiny letter quads; a strip per text
// leaves it a thousand larger ones.
//
// Strips are filled on the processor from the font's own glyph texels, one
// texel per window pixel, transparent between the letters: where letters do
// not overlap, every pixel receives exactly the texel its letter quad would
// have given it, and the transparent rest leaves the pixels below as they
// were, so the picture is the same.
//
// A run of texts fills strips from the start of the texture; bind() uploads
// what the run filled and starts the next run afresh.
#include <cstdint>
#include <vector>

#include "platform/render/gl_object.h"

namespace tv {

class TTextStrips {
public:
    // The texture's size: strips wider or taller than a shelf allows are
    // not made (such texts draw letter by letter).
    static constexpr int kWidth = 2048, kHeight = 2048, kMaxStripHeight = 256;

    // Whether the driver takes a texture of this size (a GL context must be
    // current); without it no strips are made.
    bool usable() const;
    // Whether a strip of w x h texels still fits in this run.
    bool fits(int w, int h) const;
    // Places a cleared (transparent) strip of w x h texels; false when it
    // does not fit. Its top-left texel is (x, y).
    bool place(int w, int h, int& x, int& y);
    // The RGBA bytes of texel (x, y) of a placed strip; rows are kWidth
    // texels apart.
    uint8_t* texel(int x, int y) { return pixels_.data() + (size_t(y) * kWidth + size_t(x)) * 4; }
    // Forgets the strips placed so far (a new run begins).
    void restart();
    // Uploads the strips of this run, binds the texture on the active unit
    // (nearest sampling, edges clamped) and restarts; false, with nothing
    // bound, when the texture cannot be made. A GL context must be current.
    bool bind();

private:
    std::vector<uint8_t> pixels_;  // grows by rows as strips are placed
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    int rowsUsed_ = 0;
    gl::Texture texture_;
    mutable int maxTextureSize_ = -1;
};

}  // namespace tv

/*
 * Packs strips left to right on shelves in a processor-side buffer and sends the filled rows to
 * one texture. place() and bind() share the shelf cursor and the count of used rows; restart()
 * zeroes just these, so the buffer keeps its size and old bytes. A run's texels must be written
 * before bind(), which ends the run.
 */
#include "platform/fonts/text_strips.h"

#include <algorithm>
#include <cstring>

#include "platform/render/gl.h"

namespace tv {

bool TTextStrips::fits(int w, int h) const {
    if (w <= 0 || h <= 0 || w > kWidth || h > kMaxStripHeight) return false;
    if (shelfX_ + w <= kWidth && shelfY_ + std::max(shelfHeight_, h) <= kHeight) return true;
    return shelfY_ + shelfHeight_ + h <= kHeight;
}

bool TTextStrips::place(int w, int h, int& x, int& y) {
    if (!fits(w, h)) return false;
    // After a 1500 x 20 strip, one of 600 x 30 would pass column 2048, so it starts a shelf at y =
    // 20 and 50 rows are in use.
    if (shelfX_ + w > kWidth || shelfY_ + std::max(shelfHeight_, h) > kHeight) {
        shelfY_ += shelfHeight_;
        shelfX_ = shelfHeight_ = 0;
    }
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w;
    shelfHeight_ = std::max(shelfHeight_, h);
    rowsUsed_ = std::max(rowsUsed_, y + h);
    // Growing can move the buffer, so pointers taken from texel() earlier do not survive this
    // call.
    if (pixels_.size() < size_t(rowsUsed_) * kWidth * 4) pixels_.resize(size_t(rowsUsed_) * kWidth * 4);
    // The buffer may still hold texels of an earlier run.
    for (int r = 0; r < h; ++r) std::memset(texel(x, y + r), 0, size_t(w) * 4);
    return true;
}

void TTextStrips::restart() { shelfX_ = shelfY_ = shelfHeight_ = rowsUsed_ = 0; }

bool TTextStrips::usable() const {
    if (maxTextureSize_ <= 0) {
        // Asked without a context the answer is 0: asked again next time.
        GLint size = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        maxTextureSize_ = size;
    }
    return maxTextureSize_ >= std::max(kWidth, kHeight);
}

bool TTextStrips::bind() {
    // Saved before restart() zeroes it; the run ends even if the texture turns out unusable.
    const int rows = rowsUsed_;
    restart();
    if (!usable()) return false;
    if (!texture_) {
        glBindTexture(GL_TEXTURE_2D, texture_.create());
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glBindTexture(GL_TEXTURE_2D, texture_.name());
    }
    if (rows > 0) {
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, rows, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
        glPopClientAttrib();
    }
    return true;
}

}  // namespace tv

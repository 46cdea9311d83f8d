#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "platform/core/error.h"
#include "platform/images/picture.h"
#include "platform/images/picture_codecs.h"

using namespace tv;

namespace {

using Bytes = std::vector<uint8_t>;

// Smooth gradients with a hard edge: what photos and textures hold.
TPicture photoLike(int w, int h) {
    TPicture p;
    p.Width = w, p.Height = h, p.SourceFormat = TPictureFormat::bmp;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool edge = x > w / 2;
            p.RGBA.insert(p.RGBA.end(), {uint8_t(x * 255 / w), uint8_t(edge ? 200 : y * 255 / h),
                                         uint8_t(128 + 100 * std::sin(x * 0.2) * std::cos(y * 0.15)), 255});
        }
    return p;
}

// Compresses raw samples of the given layout straight through libjpeg, for
// layouts our own writer never produces.
// `sampling` is the first component's horizontal and vertical factor.
Bytes compressRaw(int w, int h, J_COLOR_SPACE space, int components, const Bytes& samples, bool progressive,
                  std::pair<int, int> sampling = {2, 2}, int restartRows = 0) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(w), c.image_height = JDIMENSION(h);
    c.input_components = components, c.in_color_space = space;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    if (space != JCS_GRAYSCALE) c.comp_info[0].h_samp_factor = sampling.first, c.comp_info[0].v_samp_factor = sampling.second;
    c.restart_in_rows = restartRows;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + size_t(c.next_scanline) * size_t(w * components));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes bytes(out, out + size);
    std::free(out);
    return bytes;
}

Bytes rgbSamples(const TPicture& p) {
    Bytes s;
    for (size_t i = 0; i < p.RGBA.size(); i += 4) s.insert(s.end(), {p.RGBA[i], p.RGBA[i + 1], p.RGBA[i + 2]});
    return s;
}

TPicture decode(const Bytes& b) { return decodePicture(b.data(), b.size(), TPictureFormat::jpeg, "test.jpg"); }

double meanError(const TPicture& a, const TPicture& b) {
    double sum = 0;
    for (size_t i = 0; i < a.RGBA.size(); ++i) sum += std::abs(int(a.RGBA[i]) - int(b.RGBA[i]));
    return sum / double(a.RGBA.size());
}

// The offset of the last marker `code` (0xFF code) in the bytes.
size_t lastMarker(const Bytes& b, uint8_t code) {
    for (size_t i = b.size() - 2; i > 0; --i)
        if (b[i] == 0xFF && b[i + 1] == code) return i;
    return 0;
}

}  // namespace

TEST(ImagesJpeg, EncodesAndDecodesWithinTolerance) {
    TPicture p = photoLike(67, 45);  // not a multiple of the 8 x 8 blocks
    Bytes bytes = encodePicture(p, TPictureFormat::jpeg, 95);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    TPicture back = decode(bytes);
    EXPECT_EQ(back.SourceFormat, TPictureFormat::jpeg);
    ASSERT_EQ(back.Width, 67);
    ASSERT_EQ(back.Height, 45);
    EXPECT_LT(meanError(p, back), 3.0);
    for (size_t i = 3; i < back.RGBA.size(); i += 4) ASSERT_EQ(back.RGBA[i], 255);
    // The same pixels at a low quality drift further: the quality reaches the encoder.
    EXPECT_GT(meanError(p, decode(encodePicture(p, TPictureFormat::jpeg, 5))), meanError(p, back));
}

TEST(ImagesJpeg, DecodesGreyProgressiveAndAdobeCmyk) {
    TPicture p = photoLike(32, 24);
    {
        SCOPED_TRACE("grey");
        Bytes grey;
        for (size_t i = 0; i < p.RGBA.size(); i += 4) grey.push_back(p.RGBA[i + 1]);
        TPicture back = decode(compressRaw(32, 24, JCS_GRAYSCALE, 1, grey, false));
        double err = 0;
        for (size_t i = 0; i < grey.size(); ++i) {
            EXPECT_EQ(back.RGBA[i * 4], back.RGBA[i * 4 + 2]);
            err += std::abs(int(back.RGBA[i * 4 + 1]) - int(grey[i]));
        }
        EXPECT_LT(err / double(grey.size()), 3.0);
    }
    {
        SCOPED_TRACE("progressive");
        EXPECT_LT(meanError(p, decode(compressRaw(32, 24, JCS_RGB, 3, rgbSamples(p), true))), 3.0);
    }
    {
        SCOPED_TRACE("Adobe CMYK, stored inverted");
        // Red is no cyan, full magenta and yellow, no black; inverted, 255 means no ink.
        Bytes cmyk;
        for (int i = 0; i < 16 * 16; ++i) cmyk.insert(cmyk.end(), {255, 0, 0, 255});
        TPicture back = decode(compressRaw(16, 16, JCS_CMYK, 4, cmyk, false));
        EXPECT_NEAR(back.RGBA[0], 255, 3);
        EXPECT_NEAR(back.RGBA[1], 0, 3);
        EXPECT_NEAR(back.RGBA[2], 0, 3);
        EXPECT_EQ(back.RGBA[3], 255);
    }
}

TEST(ImagesJpeg, MissingEndMarkerStillDecodes) {
    Bytes bytes = encodePicture(photoLike(40, 40), TPictureFormat::jpeg);
    TPicture whole = decode(bytes);
    bytes.resize(bytes.size() - 2);  // drop the end-of-image marker only
    EXPECT_EQ(decode(bytes).RGBA, whole.RGBA);
}

TEST(ImagesJpeg, RejectsTruncatedAndLyingFiles) {
    TPicture p = photoLike(64, 64);
    const Bytes good = encodePicture(p, TPictureFormat::jpeg);
    const Bytes progressive = compressRaw(64, 64, JCS_RGB, 3, rgbSamples(p), true);
    auto cut = [](const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + long(n)); };
    auto sized = [&](uint16_t w, uint16_t h) {
        Bytes b = good;
        size_t sof = lastMarker(b, 0xC0);
        b[sof + 5] = uint8_t(h >> 8), b[sof + 6] = uint8_t(h), b[sof + 7] = uint8_t(w >> 8), b[sof + 8] = uint8_t(w);
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"cut in half", cut(good, good.size() / 2), "JPEG data is truncated"},
        {"cut inside the headers", cut(good, 100), "test.jpg: "},
        {"progressive, cut between scans", cut(progressive, lastMarker(progressive, 0xDA)), "JPEG data is truncated"},
        {"progressive, cut inside a scan", cut(progressive, progressive.size() * 2 / 3), "JPEG data is truncated"},
        {"large size in a tiny file", sized(16000, 16000), "can hold at most"},
        {"huge size", sized(60000, 60000), "exceeds the limit"},
        {"not a JPEG", Bytes{'G', 'I', 'F', '8', '9', 'a'}, "no start-of-image marker"},
        {"only the start marker", Bytes{0xFF, 0xD8, 0xFF}, "test.jpg: "},
    };
    for (int bands : {1, 3})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", bands " + std::to_string(bands));
            try {
                images::decodeJpeg(c.bytes.data(), c.bytes.size(), "test.jpg", bands);
                ADD_FAILURE() << "decoded";
            } catch (const EngineError& e) {
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            }
        }
}

// However the rows are shared out between threads, the pixels are those of
// one decode on one thread: every chroma layout, a height that is not a whole
// number of row groups, restart markers, and a file too short to split.
TEST(ImagesJpeg, BandsJoinWithoutSeams) {
    TPicture p = photoLike(75, 203);
    const Bytes rgb = rgbSamples(p);
    Bytes grey;
    for (size_t i = 0; i < p.RGBA.size(); i += 4) grey.push_back(p.RGBA[i + 1]);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"4:2:0", compressRaw(75, 203, JCS_RGB, 3, rgb, false, {2, 2})},
        {"4:2:2", compressRaw(75, 203, JCS_RGB, 3, rgb, false, {2, 1})},
        {"4:4:4", compressRaw(75, 203, JCS_RGB, 3, rgb, false, {1, 1})},
        {"4:4:0", compressRaw(75, 203, JCS_RGB, 3, rgb, false, {1, 2})},
        {"4:1:1", compressRaw(75, 203, JCS_RGB, 3, rgb, false, {4, 1})},
        {"32 rows a group", compressRaw(75, 203, JCS_RGB, 3, rgb, false, {1, 4})},
        {"grey", compressRaw(75, 203, JCS_GRAYSCALE, 1, grey, false)},
        {"restart markers", compressRaw(75, 203, JCS_RGB, 3, rgb, false, {2, 2}, 1)},
        {"one row group", compressRaw(75, 12, JCS_RGB, 3, Bytes(rgb.begin(), rgb.begin() + 75 * 12 * 3), false)},
    };
    for (const Case& c : cases) {
        const TPicture whole = images::decodeJpeg(c.bytes.data(), c.bytes.size(), "test.jpg", 1);
        for (int bands : {2, 3, 4, 9}) {  // more than four are four
            SCOPED_TRACE(std::string(c.name) + ", bands " + std::to_string(bands));
            const TPicture split = images::decodeJpeg(c.bytes.data(), c.bytes.size(), "test.jpg", bands);
            ASSERT_EQ(split.Width, whole.Width);
            ASSERT_EQ(split.Height, whole.Height);
            EXPECT_TRUE(split.RGBA == whole.RGBA);
        }
    }
}

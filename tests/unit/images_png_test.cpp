#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/images/picture.h"

using namespace tv;

namespace {

using Bytes = std::vector<uint8_t>;

TPicture sample(int w, int h) {
    TPicture p;
    p.Width = w, p.Height = h, p.SourceFormat = TPictureFormat::png;
    for (int i = 0; i < w * h; ++i)
        p.RGBA.insert(p.RGBA.end(), {uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 17), uint8_t(i * 5 + 1)});
    return p;
}

TPicture decode(const Bytes& b) { return decodePicture(b.data(), b.size(), TPictureFormat::png, "test.png"); }

}  // namespace

TEST(ImagesPng, WritesAndReadsLosslesslyWithAlpha) {
    TPicture p = sample(7, 5);
    Bytes bytes = encodePicture(p, TPictureFormat::none);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes[1], 'P');
    TPicture back = decode(bytes);
    EXPECT_EQ(back.SourceFormat, TPictureFormat::png);
    EXPECT_EQ(back.Width, 7);
    EXPECT_EQ(back.Height, 5);
    EXPECT_EQ(back.RGBA, p.RGBA);
}

TEST(ImagesPng, RejectsBadInput) {
    const Bytes good = encodePicture(sample(16, 16), TPictureFormat::png);
    auto sized = [&](uint32_t w, uint32_t h) {
        Bytes b = good;  // IHDR data starts at 16: width, height, big-endian
        for (int i = 0; i < 4; ++i) b[size_t(16 + i)] = uint8_t(w >> (24 - 8 * i)), b[size_t(20 + i)] = uint8_t(h >> (24 - 8 * i));
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"cut in half", Bytes(good.begin(), good.begin() + long(good.size() / 2)), "cannot decode PNG data"},
        {"huge size", sized(100000, 100000), "exceeds the limit"},
        {"large size in a tiny file", sized(16000, 16000), "can hold at most"},
        {"no signature", Bytes(good.begin() + 1, good.end()), "no PNG signature"},
        {"no header chunk", Bytes(good.begin(), good.begin() + 20), "no header chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            decode(c.bytes);
            ADD_FAILURE() << "decoded";
        } catch (const EngineError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

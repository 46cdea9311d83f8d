// Decodes a generated 2048 x 2048 photo-like picture, as a quality-90 JPEG and
// as a 24-bit BMP, with our decoders and with stb_image on the same bytes in
// the same run, and prints the median time per picture and the ratio. JPEG
// is timed twice: as pictures load (in bands on up to four threads, one a
// core) and held to one thread.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/images/picture.h"
#include "platform/images/picture_codecs.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include <stb_image.h>

namespace {

// Smooth shapes at several scales, a few hard edges and per-pixel grain of
// the given amplitude: the grain sets how much the entropy decoder has to do
// (strong grain is a high-ISO photo, faint grain a clean one).
tv::TPicture photoLike(int size, double grainAmplitude) {
    tv::TPicture p;
    p.Width = p.Height = size;
    p.SourceFormat = tv::TPictureFormat::bmp;
    p.RGBA.resize(size_t(size) * size_t(size) * 4);
    uint32_t seed = 12345;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            seed = seed * 1664525u + 1013904223u;
            double grain = (double(seed >> 24) / 255.0 * 2.0 - 1.0) * grainAmplitude;
            double u = double(x) / size, v = double(y) / size;
            double base = 110 + 60 * std::sin(u * 7.0 + std::cos(v * 5.0)) + 40 * std::cos(v * 23.0 + u * 3.0);
            bool inside = (u - 0.6) * (u - 0.6) + (v - 0.4) * (v - 0.4) < 0.05;
            uint8_t* d = &p.RGBA[(size_t(y) * size_t(size) + size_t(x)) * 4];
            d[0] = uint8_t(std::clamp(base + (inside ? 70 : 0) + grain, 0.0, 255.0));
            d[1] = uint8_t(std::clamp(base * 0.8 + 30 * std::sin(u * 61.0) + grain, 0.0, 255.0));
            d[2] = uint8_t(std::clamp(200 - base * 0.6 + (inside ? -50 : 20) + grain, 0.0, 255.0));
            d[3] = 255;
        }
    return p;
}

double median(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

double elapsedMs(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

unsigned char* stbDecode(const std::vector<uint8_t>& bytes, const char* name, int& w, int& h) {
    int n = 0;
    unsigned char* p = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 4);
    if (!p) {
        std::fprintf(stderr, "stb_image failed on %s: %s\n", name, stbi_failure_reason());
        std::exit(1);
    }
    return p;
}

// Both decoders must produce the same pixels for the times to mean the same
// work: a faster setting (a cruder inverse DCT, box-filtered chroma) would
// show here as a large maximum difference and a low share of exact bytes.
void printAgreement(const std::vector<uint8_t>& bytes, tv::TPictureFormat format, const char* name) {
    tv::TPicture ours = tv::decodePicture(bytes.data(), bytes.size(), format, name);
    int w = 0, h = 0;
    unsigned char* stb = stbDecode(bytes, name, w, h);
    if (w != ours.Width || h != ours.Height) {
        std::fprintf(stderr, "%s: size differs (%d x %d against %d x %d)\n", name, ours.Width, ours.Height, w, h);
        std::exit(1);
    }
    int worst = 0;
    size_t exact = 0, total = 0;
    for (size_t i = 0; i < ours.RGBA.size(); ++i) {
        int d = std::abs(int(ours.RGBA[i]) - int(stb[i]));
        worst = std::max(worst, d);
        exact += d == 0;
        ++total;
    }
    stbi_image_free(stb);
    std::printf("    against stb_image: max difference %d, %.2f%% of bytes equal\n", worst,
                100.0 * double(exact) / double(total));
}

struct Contender {
    const char* label;
    std::function<size_t()> decode;  // returns a byte of the result, so nothing is optimised away
    std::vector<double> ms;
};

// The decoders take turns, rotating who goes first every round, so a busy
// machine slows all alike instead of whichever ran during the spike.
void compare(const char* name, const std::vector<uint8_t>& bytes, tv::TPictureFormat format, int runs) {
    auto pick = [](const tv::TPicture& p) { return size_t(p.RGBA[p.RGBA.size() / 2]); };
    std::vector<Contender> all;
    all.push_back({"ours", [&] { return pick(tv::decodePicture(bytes.data(), bytes.size(), format, name)); }, {}});
    if (format == tv::TPictureFormat::jpeg)
        all.push_back({"ours, one thread",
                       [&] { return pick(tv::images::decodeJpeg(bytes.data(), bytes.size(), name, 1)); },
                       {}});
    all.push_back({"stb_image",
                   [&] {
                       int w = 0, h = 0;
                       unsigned char* p = stbDecode(bytes, name, w, h);
                       size_t v = p[size_t(w) * size_t(h) * 2];
                       stbi_image_free(p);
                       return v;
                   },
                   {}});
    size_t sink = 0;
    for (auto& c : all) sink += c.decode();  // warm the caches and the allocator
    for (int i = 0; i < runs; ++i)
        for (size_t k = 0; k < all.size(); ++k) {
            Contender& c = all[(k + size_t(i)) % all.size()];
            c.ms.push_back(elapsedMs([&] { sink += c.decode(); }));
        }
    const double stb = median(all.back().ms);
    std::printf("2048x2048 %s, %zu bytes (median of %d runs, %zu)\n", name, bytes.size(), runs, sink % 10);
    for (auto& c : all) {
        const double m = median(c.ms);
        std::printf("    %-18s %8.2f ms  stb/this %5.2fx\n", c.label, m, stb / m);
    }
    printAgreement(bytes, format, name);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    tv::TPicture grainy = photoLike(2048, 6.0);
    tv::TPicture clean = photoLike(2048, 1.5);
    compare("JPEG q90, strong grain", tv::encodePicture(grainy, tv::TPictureFormat::jpeg, 90), tv::TPictureFormat::jpeg,
            runs);
    compare("JPEG q90, faint grain", tv::encodePicture(clean, tv::TPictureFormat::jpeg, 90), tv::TPictureFormat::jpeg,
            runs);
    compare("JPEG q90, no grain", tv::encodePicture(photoLike(2048, 0.0), tv::TPictureFormat::jpeg, 90),
            tv::TPictureFormat::jpeg, runs);
    compare("BMP 24-bit", tv::encodePicture(grainy, tv::TPictureFormat::bmp), tv::TPictureFormat::bmp, runs);
    return 0;
}

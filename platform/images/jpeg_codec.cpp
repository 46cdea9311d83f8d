// JPEG through libjpeg(-turbo). libjpeg reports fatal errors by calling back
// into us from deep inside its C frames; a C++ exception must never unwind
// through those, so its error manager longjmps back to a setjmp in a small
// function that owns nothing with a destructor, and the C++ side turns the
// stored message into a failure once libjpeg is out of the way.
#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/core/error.h"
#include "platform/images/picture_codecs.h"
#include "platform/os/processors.h"

namespace tv::images {

namespace {

// Progressive files can hold any number of scans, each a pass over the whole
// coefficient buffer; real encoders write about ten.
constexpr long kMaxScans = 1000;

struct ErrorManager {
    jpeg_error_mgr pub;  // first, so libjpeg's pointer to it is a pointer to us
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX + 64];
};

ErrorManager* manager(j_common_ptr c) { return reinterpret_cast<ErrorManager*>(c->err); }

// A memory source that notes when the data runs out instead of warning at
// once. The end of the bytes then reads as an end-of-image marker: a file
// that merely lacks its final marker decodes whole, while one whose entropy
// data was cut makes the decoder report that it hit a marker too early.
struct Source {
    jpeg_source_mgr pub;  // first, so libjpeg's pointer to it is a pointer to us
    bool ranOut;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void sourceNoop(j_decompress_ptr) {}

boolean sourceFill(j_decompress_ptr d) {
    auto* s = reinterpret_cast<Source*>(d->src);
    s->ranOut = true;
    s->pub.next_input_byte = kEndOfImage;
    s->pub.bytes_in_buffer = 2;
    return TRUE;
}

void sourceSkip(j_decompress_ptr d, long n) {
    if (n <= 0) return;
    auto* s = reinterpret_cast<Source*>(d->src);
    while (size_t(n) > s->pub.bytes_in_buffer) {
        n -= long(s->pub.bytes_in_buffer);
        sourceFill(d);
    }
    s->pub.next_input_byte += n;
    s->pub.bytes_in_buffer -= size_t(n);
}

bool ranOut(j_common_ptr c) {
    return c->is_decompressor && reinterpret_cast<Source*>(reinterpret_cast<j_decompress_ptr>(c)->src)->ranOut;
}

[[noreturn]] void abortWith(j_common_ptr c, const char* text) {
    ErrorManager* m = manager(c);
    std::snprintf(m->message, sizeof m->message, "%s", text);
    std::longjmp(m->jump, 1);
}

[[noreturn]] void onError(j_common_ptr c) {
    char text[JMSG_LENGTH_MAX];
    c->err->format_message(c, text);
    abortWith(c, text);
}

// Warnings that mean the pixels would be partly made up are failures here:
// a truncated or corrupt picture is reported, never shown as garbage. The
// harmless ones (stray bytes between markers, odd JFIF versions) pass.
void onMessage(j_common_ptr c, int level) {
    if (level != -1) return;  // trace output
    switch (c->err->msg_code) {
        case JWRN_JPEG_EOF: abortWith(c, "JPEG data is truncated");
        case JWRN_HIT_MARKER:
            if (ranOut(c)) abortWith(c, "JPEG data is truncated");
            [[fallthrough]];
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL: {
            char text[JMSG_LENGTH_MAX];
            c->err->format_message(c, text);
            abortWith(c, text);
        }
        default: break;
    }
}

void onProgress(j_common_ptr c) {
    if (c->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(c);
        if (d->progressive_mode && d->input_scan_number > kMaxScans) abortWith(c, "JPEG data has too many scans");
    }
}

void installErrorManager(ErrorManager& m) {
    jpeg_std_error(&m.pub);
    m.pub.error_exit = onError;
    m.pub.emit_message = onMessage;
    m.message[0] = 0;
}

struct Decoder {
    ErrorManager err;
    jpeg_progress_mgr progress;
    Source source;
    jpeg_decompress_struct cinfo;
    bool created = false;
    bool cmyk = false;
    bool multiScan = false;
};

// The setjmp functions: plain data only, so a longjmp out of libjpeg skips
// no destructor.
bool readHeader(Decoder& d, const uint8_t* bytes, size_t size) {
    installErrorManager(d.err);
    d.cinfo.err = &d.err.pub;
    if (setjmp(d.err.jump)) return false;
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    d.progress.progress_monitor = onProgress;
    d.cinfo.progress = &d.progress;
    d.source.pub.next_input_byte = bytes;
    d.source.pub.bytes_in_buffer = size;
    d.source.pub.init_source = sourceNoop;
    d.source.pub.fill_input_buffer = sourceFill;
    d.source.pub.skip_input_data = sourceSkip;
    d.source.pub.resync_to_restart = jpeg_resync_to_restart;
    d.source.pub.term_source = sourceNoop;
    d.source.ranOut = false;
    d.cinfo.src = &d.source.pub;
    jpeg_read_header(&d.cinfo, TRUE);
    d.multiScan = jpeg_has_multiple_scans(&d.cinfo);
    d.cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
    // Straight into the RGBA buffer; grey converts to it too. CMYK cannot,
    // so it lands as four channels that are converted in place afterwards.
    d.cinfo.out_color_space = d.cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    // The accurate integer DCT is SIMD-accelerated and barely slower than the
    // fast one, which visibly loses detail at high qualities; the same goes
    // for smooth chroma upsampling.
    d.cinfo.dct_method = JDCT_ISLOW;
    d.cinfo.do_fancy_upsampling = TRUE;
    jpeg_calc_output_dimensions(&d.cinfo);
    return true;
}

// Rows [first, end) into rows[first..end). Rows before `first` are skipped:
// their entropy data is still decoded (it cannot be jumped over) but nothing
// else, so a band's cost is the whole entropy decoding up to its end plus
// its own rows. A band that stops early aborts instead of finishing.
bool readRows(Decoder& d, JSAMPROW* rows, JDIMENSION first, JDIMENSION end) {
    if (setjmp(d.err.jump)) return false;
    jpeg_start_decompress(&d.cinfo);
    if (first > 0 && jpeg_skip_scanlines(&d.cinfo, first) != first)
        abortWith(reinterpret_cast<j_common_ptr>(&d.cinfo), "JPEG data is truncated");
    while (d.cinfo.output_scanline < end)
        jpeg_read_scanlines(&d.cinfo, rows + d.cinfo.output_scanline, end - d.cinfo.output_scanline);
    if (end == d.cinfo.output_height)
        jpeg_finish_decompress(&d.cinfo);
    else
        jpeg_abort_decompress(&d.cinfo);
    return true;
}

struct DecoderCleanup {
    Decoder& d;
    ~DecoderCleanup() {
        if (d.created) jpeg_destroy_decompress(&d.cinfo);
    }
};

// Adobe writes CMYK inverted (0 = full ink); others write it plainly.
void cmykToRgba(TPicture& pic, bool inverted) {
    auto& px = pic.RGBA;
    for (size_t i = 0; i < px.size(); i += 4) {
        unsigned c = px[i], m = px[i + 1], y = px[i + 2], k = px[i + 3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        px[i] = uint8_t((c * k + 127) / 255);
        px[i + 1] = uint8_t((m * k + 127) / 255);
        px[i + 2] = uint8_t((y * k + 127) / 255);
        px[i + 3] = 255;
    }
}

struct Encoder {
    ErrorManager err;
    jpeg_compress_struct cinfo;
    bool created = false;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
};

bool compress(Encoder& e, const TPicture& pic, int quality, JSAMPROW* rows) {
    installErrorManager(e.err);
    e.cinfo.err = &e.err.pub;
    if (setjmp(e.err.jump)) return false;
    jpeg_create_compress(&e.cinfo);
    e.created = true;
    jpeg_mem_dest(&e.cinfo, &e.out, &e.outSize);
    e.cinfo.image_width = JDIMENSION(pic.Width);
    e.cinfo.image_height = JDIMENSION(pic.Height);
    e.cinfo.input_components = 4;
    e.cinfo.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&e.cinfo);
    jpeg_set_quality(&e.cinfo, quality, TRUE);
    e.cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&e.cinfo, TRUE);
    while (e.cinfo.next_scanline < e.cinfo.image_height)
        jpeg_write_scanlines(&e.cinfo, rows + e.cinfo.next_scanline, e.cinfo.image_height - e.cinfo.next_scanline);
    jpeg_finish_compress(&e.cinfo);
    return true;
}

struct EncoderCleanup {
    Encoder& e;
    ~EncoderCleanup() {
        if (e.created) jpeg_destroy_compress(&e.cinfo);
        std::free(e.out);
    }
};

// Large single-scan pictures decode in horizontal bands on several threads.
// Each band's decoder skips the rows above it, which decodes only their
// entropy data (a Huffman stream cannot be entered in the middle), then
// decodes its own rows. Multi-scan files are never split: all their entropy
// decoding happens before the first row comes out.
constexpr int kMaxBands = 4;
constexpr int64_t kMinBandPixels = int64_t(1) << 18;

// The share of a single-thread decode spent in entropy decoding grows with
// the bits a pixel costs: measured 0.26 at 0.46 bits a pixel and 0.48 at
// 1.56 on photographic pictures with 2 x 2 subsampled chroma.
double entropyShare(size_t bytes, int64_t pixels) {
    const double bitsPerPixel = 8.0 * double(bytes) / double(pixels);
    return std::clamp(bitsPerPixel / (bitsPerPixel + 1.7), 0.05, 0.95);
}

// Row edges of the bands, top to bottom: edges[0] = 0 and edges[n] = height.
// With f the entropy share and the picture's height as 1, the band ending at
// s(i) costs f s(i) + (1 - f)(s(i) - s(i-1)); all n finish together when
// s(i) = (1 - (1 - f)^i) / (1 - (1 - f)^n). Edges lie on row-group
// boundaries, where skipping is exact; bands that round away are dropped.
std::vector<JDIMENSION> bandEdges(const Decoder& d, size_t bytes, int bands) {
    const jpeg_decompress_struct& c = d.cinfo;
    const int64_t height = c.output_height, pixels = int64_t(c.output_width) * height;
    if (bands <= 0) {
        static const int64_t cores = os::usableProcessors();
        bands = int(std::min<int64_t>({cores, kMaxBands, pixels / kMinBandPixels}));
    }
    bands = std::min(bands, kMaxBands);
#if JPEG_LIB_VERSION >= 70
    const int64_t group = int64_t(c.max_v_samp_factor) * c.min_DCT_v_scaled_size;
#else
    const int64_t group = int64_t(c.max_v_samp_factor) * c.min_DCT_scaled_size;
#endif
    std::vector<JDIMENSION> edges{0};
    if (!d.multiScan && group > 0 && bands > 1) {
        const double keep = 1.0 - entropyShare(bytes, pixels);
        const double all = 1.0 - std::pow(keep, bands);
        for (int i = 1; i < bands; ++i) {
            const double s = (1.0 - std::pow(keep, i)) / all;
            const int64_t row = int64_t(s * double(height) / double(group) + 0.5) * group;
            if (row > int64_t(edges.back()) && row < height) edges.push_back(JDIMENSION(row));
        }
    }
    edges.push_back(JDIMENSION(height));
    return edges;
}

}  // namespace

TPicture decodeJpeg(const uint8_t* bytes, size_t size, const std::string& source, int bands) {
    if (size < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8) fail(source + ": not a JPEG file (no start-of-image marker)");
    Decoder d;
    DecoderCleanup cleanup{d};
    if (!readHeader(d, bytes, size)) fail(source + ": " + d.err.message);
    const int64_t w = d.cinfo.output_width, h = d.cinfo.output_height;
    checkPictureSize(w, h, source, "JPEG");
    // Every 8 x 8 block of the full-resolution component costs at least one
    // bit with Huffman coding (512 pixels a byte); arithmetic coding can
    // squeeze flat areas further.
    const uint64_t perByte = d.cinfo.arith_code ? 16384 : 1024;
    checkPixelsFit(w, h, uint64_t(size) * perByte, source, "JPEG");
    if (d.cinfo.output_components != 4)
        fail(source + ": unsupported JPEG colour layout (" + std::to_string(d.cinfo.output_components) +
             " output channels)");
    TPicture pic = makePicture(w, h, TPictureFormat::jpeg);
    std::vector<JSAMPROW> rows(static_cast<size_t>(h));
    for (int64_t y = 0; y < h; ++y) rows[size_t(y)] = pic.RGBA.data() + size_t(y) * size_t(w) * 4;

    // Every band but the last goes to a worker; this thread decodes the last
    // one, and also those whose worker could not be started.
    const std::vector<JDIMENSION> edges = bandEdges(d, size, bands);
    const size_t workers = edges.size() - 2;
    std::array<Decoder, kMaxBands - 1> upper;
    std::array<bool, kMaxBands - 1> upperOk{};
    std::array<std::thread, kMaxBands - 1> threads;
    size_t started = 0;
    for (; started < workers; ++started) {
        const size_t i = started;
        try {
            threads[i] = std::thread([&, i] {
                DecoderCleanup upperCleanup{upper[i]};
                upperOk[i] = readHeader(upper[i], bytes, size) && readRows(upper[i], rows.data(), edges[i], edges[i + 1]);
            });
        } catch (...) {  // no thread to be had (or no memory for one): this thread goes on
            break;
        }
    }
    const bool ok = readRows(d, rows.data(), edges[started], JDIMENSION(h));
    for (size_t i = 0; i < started; ++i) threads[i].join();
    if (!ok) fail(source + ": " + d.err.message);
    for (size_t i = 0; i < started; ++i)
        if (!upperOk[i]) fail(source + ": " + upper[i].err.message);
    // A file of several scans that ends early just ends after its last
    // complete scan, with no complaint from the decoder: the later scans'
    // detail would be missing.
    if (d.source.ranOut && d.multiScan) fail(source + ": JPEG data is truncated");
    if (d.cmyk) cmykToRgba(pic, d.cinfo.saw_Adobe_marker);
    return pic;
}

std::vector<uint8_t> encodeJpeg(const TPicture& pic, int quality) {
    checkEncodable(pic);
    quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    std::vector<JSAMPROW> rows(static_cast<size_t>(pic.Height));
    for (int y = 0; y < pic.Height; ++y)
        rows[size_t(y)] = const_cast<JSAMPROW>(pic.RGBA.data() + size_t(y) * size_t(pic.Width) * 4);
    Encoder e;
    EncoderCleanup cleanup{e};
    if (!compress(e, pic, quality, rows.data())) fail(std::string("Cannot write JPEG data: ") + e.err.message);
    return std::vector<uint8_t>(e.out, e.out + e.outSize);
}

}  // namespace tv::images

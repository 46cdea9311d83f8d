#include "platform/images/picture.h"

#include <algorithm>
#include <cctype>

#include "platform/core/error.h"
#include "platform/files/file_access.h"
#include "platform/images/picture_codecs.h"
#include "platform/os/file.h"

namespace tv {

namespace images {

void checkPictureSize(int64_t width, int64_t height, const std::string& source, const char* format) {
    if (width <= 0 || height <= 0)
        fail(source + ": " + format + " picture has an invalid size of " + std::to_string(width) + " x " +
             std::to_string(height) + " pixels");
    if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels)
        fail(source + ": " + format + " picture size " + std::to_string(width) + " x " + std::to_string(height) +
             " exceeds the limit of " + std::to_string(kMaxPictureSide) + " pixels a side and " +
             std::to_string(kMaxPicturePixels) + " pixels in all");
}

void checkPixelsFit(int64_t width, int64_t height, uint64_t maxPixelsFromData, const std::string& source,
                    const char* format) {
    if (uint64_t(width) * uint64_t(height) > maxPixelsFromData)
        fail(source + ": " + format + " header promises " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels but the file's data can hold at most " + std::to_string(maxPixelsFromData));
}

TPicture makePicture(int64_t width, int64_t height, TPictureFormat format, bool cleared) {
    TPicture p;
    p.Width = int(width);
    p.Height = int(height);
    p.SourceFormat = format;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    if (cleared)
        p.RGBA.resize(bytes, 0);
    else
        p.RGBA.resize(bytes);
    return p;
}

void opaqueIfAllTransparent(TPicture& picture) {
    auto& px = picture.RGBA;
    for (size_t i = 3; i < px.size(); i += 4)
        if (px[i] != 0) return;
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
}

void checkEncodable(const TPicture& picture) {
    if (picture.empty()) fail("Cannot write an empty picture");
    if (picture.Width > kMaxPictureSide || picture.Height > kMaxPictureSide)
        fail("Cannot write a picture of " + std::to_string(picture.Width) + " x " + std::to_string(picture.Height) +
             " pixels: at most " + std::to_string(kMaxPictureSide) + " a side");
    if (picture.RGBA.size() != size_t(picture.Width) * size_t(picture.Height) * 4)
        fail("Cannot write a picture whose pixel buffer (" + std::to_string(picture.RGBA.size()) +
             " bytes) does not match its size of " + std::to_string(picture.Width) + " x " +
             std::to_string(picture.Height));
}

}  // namespace images

namespace {

std::string lowerExtension(const std::string& name) {
    // Only the last part of a path counts: a dot in a folder name is no extension.
    size_t slash = name.find_last_of("/\\:");
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = name.rfind('.');
    std::string ext;
    if (dot != std::string::npos && dot >= start)
        ext = name.substr(dot + 1);
    else if (start == 0)
        ext = name;  // a bare extension such as "jpg"
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

}  // namespace

TPictureFormat pictureFormatFromExtension(const std::string& fileNameOrExtension) {
    std::string ext = lowerExtension(fileNameOrExtension);
    if (ext == "bmp" || ext == "dib") return TPictureFormat::bmp;
    if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif") return TPictureFormat::jpeg;
    if (ext == "tga" || ext == "targa") return TPictureFormat::tga;
    if (ext == "png") return TPictureFormat::png;
    return TPictureFormat::none;
}

const char* pictureFormatName(TPictureFormat format) {
    switch (format) {
        case TPictureFormat::bmp: return "bmp";
        case TPictureFormat::jpeg: return "jpeg";
        case TPictureFormat::tga: return "tga";
        case TPictureFormat::png: return "png";
        case TPictureFormat::none: break;
    }
    return "none";
}

TPictureFormat sniffPictureFormat(const uint8_t* bytes, size_t size) {
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::equal(png, png + 8, bytes)) return TPictureFormat::png;
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return TPictureFormat::jpeg;
    // "BM" plus a plausible info header size: two letters alone are too weak
    // a signature against TGA data, which has none.
    if (size >= 18 && bytes[0] == 'B' && bytes[1] == 'M') {
        uint32_t h = uint32_t(bytes[14]) | uint32_t(bytes[15]) << 8 | uint32_t(bytes[16]) << 16 |
                     uint32_t(bytes[17]) << 24;
        if (h == 12 || h == 40 || h == 52 || h == 56 || h == 108 || h == 124) return TPictureFormat::bmp;
    }
    return TPictureFormat::none;
}

TPicture decodePicture(const uint8_t* bytes, size_t size, TPictureFormat format, const std::string& source) {
    switch (format) {
        case TPictureFormat::bmp: return images::decodeBmp(bytes, size, source);
        case TPictureFormat::jpeg: return images::decodeJpeg(bytes, size, source);
        case TPictureFormat::tga: return images::decodeTga(bytes, size, source);
        case TPictureFormat::png: return images::decodePng(bytes, size, source);
        case TPictureFormat::none: break;
    }
    fail(source + ": no picture format given to decode with");
}

TPicture loadPicture(const std::string& fileName) {
    if (!files::fileExists(fileName)) fail("Could not open file: " + fileName);
    TPictureFormat format = pictureFormatFromExtension(fileName);
    if (format == TPictureFormat::none) {
        std::string ext = lowerExtension(fileName);
        fail(fileName + ": unknown picture file extension \"" + (ext.empty() ? std::string() : "." + ext) +
             "\" (known: .bmp, .jpg, .jpeg, .tga, .png)");
    }
    std::vector<uint8_t> bytes = files::loadFile(fileName);
    TPictureFormat sniffed = sniffPictureFormat(bytes.data(), bytes.size());
    if (sniffed != TPictureFormat::none) format = sniffed;
    return decodePicture(bytes.data(), bytes.size(), format, fileName);
}

bool pictureHasAlpha(const TPicture& picture) {
    const auto& px = picture.RGBA;
    for (size_t i = 3; i < px.size(); i += 4)
        if (px[i] != 255) return true;
    return false;
}

std::vector<uint8_t> encodePicture(const TPicture& picture, TPictureFormat format, int jpegQuality) {
    images::checkEncodable(picture);
    if (format == TPictureFormat::none) format = picture.SourceFormat;
    switch (format) {
        case TPictureFormat::jpeg: return images::encodeJpeg(picture, jpegQuality);
        case TPictureFormat::tga: return images::encodeTga(picture, pictureHasAlpha(picture));
        case TPictureFormat::png: return images::encodePng(picture);
        case TPictureFormat::bmp:
        case TPictureFormat::none: break;
    }
    return images::encodeBmp(picture, pictureHasAlpha(picture));
}

void savePicture(const TPicture& picture, const std::string& fileName, TPictureFormat format) {
    std::vector<uint8_t> bytes = encodePicture(picture, format);
    os::writeDiskFile(fileName, bytes.data(), bytes.size());
}

}  // namespace tv

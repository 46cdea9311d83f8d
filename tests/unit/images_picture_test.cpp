#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/core/error.h"
#include "platform/files/file_access.h"
#include "platform/images/picture.h"
#include "platform/os/file.h"

using namespace tv;

namespace {

using Bytes = std::vector<uint8_t>;

TPicture sample(TPictureFormat source) {
    TPicture p;
    p.Width = 4, p.Height = 3, p.SourceFormat = source;
    for (int i = 0; i < 12; ++i) p.RGBA.insert(p.RGBA.end(), {uint8_t(i * 20), uint8_t(i * 3), 90, 255});
    return p;
}

struct MemorySource : files::FileSource {
    std::map<std::string, Bytes> files;
    bool read(const std::string& name, Bytes& out) const override {
        auto it = files.find(name);
        if (it == files.end()) return false;
        out = it->second;
        return true;
    }
    bool contains(const std::string& name) const override { return files.count(name) != 0; }
};

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() / ("torvane_images_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const EngineError& e) {
        return e.what();
    }
    return "(no failure)";
}

}  // namespace

TEST(ImagesPicture, ChoosesTheFormatByExtension) {
    const std::vector<std::pair<std::string, TPictureFormat>> cases = {
        {"wall.bmp", TPictureFormat::bmp},   {"WALL.BMP", TPictureFormat::bmp},  {".jpg", TPictureFormat::jpeg},
        {"jpeg", TPictureFormat::jpeg},      {"a\\b.c\\skin.TGA", TPictureFormat::tga},
        {"x/y.png", TPictureFormat::png},    {"noext", TPictureFormat::none},   {"folder.bmp/file", TPictureFormat::none},
        {"skin.pcx", TPictureFormat::none},  {"", TPictureFormat::none},
    };
    for (auto& [name, format] : cases) EXPECT_EQ(pictureFormatFromExtension(name), format) << name;
}

TEST(ImagesPicture, EncodesInTheSourceFormatUnlessToldOtherwise) {
    for (TPictureFormat f : {TPictureFormat::bmp, TPictureFormat::jpeg, TPictureFormat::tga, TPictureFormat::png}) {
        SCOPED_TRACE(pictureFormatName(f));
        Bytes bytes = encodePicture(sample(f), TPictureFormat::none);
        if (f != TPictureFormat::tga) {
            EXPECT_EQ(sniffPictureFormat(bytes.data(), bytes.size()), f);
        }
        TPicture back = decodePicture(bytes.data(), bytes.size(), f, "x");
        EXPECT_EQ(back.SourceFormat, f);
        EXPECT_EQ(back.Width, 4);
    }
    // A picture from no file is written as a bitmap.
    Bytes bytes = encodePicture(sample(TPictureFormat::none), TPictureFormat::none);
    EXPECT_EQ(sniffPictureFormat(bytes.data(), bytes.size()), TPictureFormat::bmp);

    TPicture broken = sample(TPictureFormat::bmp);
    broken.RGBA.pop_back();
    EXPECT_NE(failure([&] { encodePicture(broken, TPictureFormat::bmp); }).find("does not match"), std::string::npos);
    EXPECT_EQ(failure([&] { encodePicture(TPicture{}, TPictureFormat::bmp); }), "Cannot write an empty picture");
}

TEST(ImagesPicture, LoadsFromTheArchiveFirstThenTheDisk) {
    TempDir dir;
    const std::string onDisk = dir.file("wall.tga");
    savePicture(sample(TPictureFormat::tga), onDisk);
    EXPECT_EQ(loadPicture(onDisk).SourceFormat, TPictureFormat::tga);

    MemorySource archive;
    TPicture red = sample(TPictureFormat::bmp);
    red.RGBA[0] = 255;
    archive.files[onDisk] = encodePicture(red, TPictureFormat::tga);
    archive.files["textures/only_here.bmp"] = encodePicture(red, TPictureFormat::bmp);
    files::setFileSource(&archive);
    EXPECT_EQ(loadPicture(onDisk).RGBA, red.RGBA);
    EXPECT_EQ(loadPicture("textures/only_here.bmp").RGBA, red.RGBA);
    files::removeFileSource(&archive);
    EXPECT_NE(loadPicture(onDisk).RGBA, red.RGBA);
}

TEST(ImagesPicture, TheBytesWinOverAMisleadingExtension) {
    // A JPEG saved under a bitmap name loads as a JPEG and is written back as one.
    TempDir dir;
    const std::string name = dir.file("photo.bmp");
    savePicture(sample(TPictureFormat::bmp), name, TPictureFormat::jpeg);
    TPicture p = loadPicture(name);
    EXPECT_EQ(p.SourceFormat, TPictureFormat::jpeg);
    const std::string saved = dir.file("saved.bmp");
    savePicture(p, saved);
    Bytes bytes = os::readDiskFile(saved);
    EXPECT_EQ(sniffPictureFormat(bytes.data(), bytes.size()), TPictureFormat::jpeg);
}

TEST(ImagesPicture, ReportsMissingFilesAndUnknownFormats) {
    TempDir dir;
    EXPECT_EQ(failure([&] { loadPicture(dir.file("nothing.bmp")); }), "Could not open file: " + dir.file("nothing.bmp"));
    EXPECT_EQ(failure([] { loadPicture("no\\such\\file.jpg"); }), "Could not open file: no\\such\\file.jpg");
    const std::string pcx = dir.file("skin.pcx");
    os::writeDiskFile(pcx, "abc", 3);
    EXPECT_NE(failure([&] { loadPicture(pcx); }).find("unknown picture file extension \".pcx\""), std::string::npos);
    const std::string empty = dir.file("empty.tga");
    os::writeDiskFile(empty, "", 0);
    EXPECT_EQ(failure([&] { loadPicture(empty); }).rfind(empty + ": ", 0), 0u);
}

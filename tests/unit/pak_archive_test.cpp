#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/core/error.h"
#include "platform/files/file_access.h"
#include "platform/files/pak_archive.h"
#include "tests/support/pak_writer.h"

using namespace tv;
using tvtest::makePak;

namespace {

std::string text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Mounts `bytes` written to `path` and returns the failure text, or "" on success.
std::string mountResult(TGLVfsPAK& pak, const std::string& path, const std::vector<uint8_t>& bytes) {
    tvtest::writeFile(path, bytes);
    try {
        pak.LoadFromFile(path);
        return "";
    } catch (const EngineError& e) {
        return e.what();
    }
}

class PakTest : public ::testing::Test {
protected:
    void TearDown() override { files::setFileSource(nullptr); }
};

}  // namespace

TEST_F(PakTest, LooksUpWithSlashesAndCaseFolded) {
    TGLVfsPAK pak(nullptr);
    ASSERT_EQ(mountResult(pak, "lookup.pak", makePak({{"Textures/Wall.BMP", "wall"}, {"a.txt", "first"}, {"A.TXT", "second"}})), "");
    std::vector<uint8_t> out;
    ASSERT_TRUE(pak.read("textures\\WALL.bmp", out));
    EXPECT_EQ(text(out), "wall");
    ASSERT_TRUE(pak.read("a.txt", out));
    EXPECT_EQ(text(out), "first");  // the first match counts
    EXPECT_FALSE(pak.read("missing.txt", out));
    // Through the file access layer: the archive first, then the disk.
    EXPECT_EQ(text(files::loadFile("TEXTURES\\wall.bmp")), "wall");
    EXPECT_TRUE(files::fileExists("textures/wall.bmp"));
    tvtest::writeFile("on-disk.txt", {'d'});
    EXPECT_EQ(text(files::loadFile("on-disk.txt")), "d");
}

TEST_F(PakTest, EmptyFileBecomesAnEmptyArchive) {
    TGLVfsPAK pak(nullptr);
    ASSERT_EQ(mountResult(pak, "empty.pak", {}), "");
    std::vector<uint8_t> expected = {'P', 'A', 'C', 'K', 12, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(tvtest::readFile("empty.pak"), expected);
    EXPECT_TRUE(pak.Entries().empty());
}

TEST_F(PakTest, RefusedArchivesGiveExactTextsAndHoldNothing) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string expected;  // after the file name
    } cases[] = {
        {"wrong signature", makePak({{"x", "y"}}, "ZIP!"), " - This is not PAK file"},
        {"compressed", makePak({{"x", "y"}}, "PACZ"),
         " - This is a compressed PAK file. This version of software does not support Compressed Pak files."},
        {"truncated header", {'P', 'A', 'C', 'K', 12, 0}, " - This is not PAK file"},
    };
    for (const Case& c : cases) {
        TGLVfsPAK pak(nullptr);
        EXPECT_EQ(mountResult(pak, "refused.pak", c.bytes), "refused.pak" + c.expected) << c.what;
        EXPECT_FALSE(pak.mounted()) << c.what;
        EXPECT_EQ(files::currentFileSource(), &pak) << c.what;  // still the newest: loads go to disk
    }
}

TEST_F(PakTest, LyingDirectoriesAndEntriesFailCleanly) {
    auto good = makePak({{"a.txt", "hello"}});
    auto dirPastEnd = good;
    tvtest::put32(dirPastEnd, 4, 1 << 30);
    auto negativeLength = good;
    tvtest::put32(negativeLength, 8, -128);
    auto entryPastEnd = good;
    tvtest::put32(entryPastEnd, entryPastEnd.size() - 4, 1 << 30);
    auto negativeEntry = good;
    tvtest::put32(negativeEntry, negativeEntry.size() - 4, -5);
    auto truncatedEntry = good;
    truncatedEntry.resize(truncatedEntry.size() - 60);  // directory cut inside its entry

    for (auto* bytes : {&dirPastEnd, &negativeLength, &truncatedEntry}) {
        TGLVfsPAK pak(nullptr);
        EXPECT_NE(mountResult(pak, "lying.pak", *bytes), "");
        EXPECT_FALSE(pak.mounted());
    }
    for (auto* bytes : {&entryPastEnd, &negativeEntry}) {
        TGLVfsPAK pak(nullptr);
        ASSERT_EQ(mountResult(pak, "lying.pak", *bytes), "");
        std::vector<uint8_t> out;
        EXPECT_THROW(pak.read("a.txt", out), EngineError);
    }
}

TEST_F(PakTest, NameWithoutTerminatingZeroUsesTheWholeField) {
    std::string longName(120, 'n');
    TGLVfsPAK pak(nullptr);
    ASSERT_EQ(mountResult(pak, "longname.pak", makePak({{longName, "ok"}})), "");
    ASSERT_EQ(pak.Entries().size(), 1u);
    EXPECT_EQ(pak.Entries()[0].name, longName);
}

TEST_F(PakTest, MissingAndReadOnlyFilesFailWithTheOpenError) {
    TGLVfsPAK pak(nullptr);
    try {
        pak.LoadFromFile("does-not-exist.pak");
        FAIL() << "mounted a missing file";
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("does-not-exist.pak"), std::string::npos);
    }
    if (geteuid() != 0) {  // root may write any file
        tvtest::writeFile("readonly.pak", makePak({}));
        chmod("readonly.pak", 0444);
        EXPECT_THROW(pak.LoadFromFile("readonly.pak"), EngineError);
    }
}

TEST_F(PakTest, ASecondOpenOfAMountedArchiveIsRefused) {
    tvtest::writeFile("held.pak", makePak({{"a", "b"}}));
    TGLVfsPAK first(nullptr);
    first.LoadFromFile("held.pak");
    TGLVfsPAK second(nullptr);
    EXPECT_THROW(second.LoadFromFile("held.pak"), EngineError);  // other writers are kept out
    EXPECT_TRUE(first.mounted());
}

TEST_F(PakTest, NothingIsWrittenIntoANonEmptyArchive) {
    auto bytes = makePak({{"a.txt", "payload"}});
    {
        TGLVfsPAK pak(nullptr);
        ASSERT_EQ(mountResult(pak, "untouched.pak", bytes), "");
        std::vector<uint8_t> out;
        pak.read("a.txt", out);
    }
    EXPECT_EQ(tvtest::readFile("untouched.pak"), bytes);
}

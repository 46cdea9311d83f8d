#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/core/error.h"
#include "platform/files/file_access.h"
#include "platform/materials/material.h"

using namespace tv;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> namesAfterAdding(const std::vector<std::string>& requested) {
    TGLMaterialLibrary lib(nullptr);
    for (const std::string& r : requested) lib.Materials().Add().SetName(r);
    std::vector<std::string> out;
    for (int i = 0; i < lib.Materials().Count(); ++i) out.push_back(lib.Materials()[i].Name());
    return out;
}

// A file source standing in for a mounted archive.
struct FakeArchive : files::FileSource {
    std::map<std::string, std::vector<uint8_t>> files;
    bool read(const std::string& name, std::vector<uint8_t>& out) const override {
        auto it = files.find(name);
        if (it == files.end()) return false;
        out = it->second;
        return true;
    }
    bool contains(const std::string& name) const override { return files.count(name) != 0; }
};

struct TestShader : TGLShader {
    using TGLShader::TGLShader;
    void DoApply(TGLRenderContextInfo&, TGLLibMaterial&) override {}
    bool DoUnApply(TGLRenderContextInfo&) override { return false; }
};

}  // namespace

TEST(MaterialsLibrary, NamingRule) {
    struct Case {
        std::vector<std::string> requested, expected;
    } cases[] = {
        {{"N", "N"}, {"N", "N1"}},
        {{"N", "N", "N"}, {"N", "N1", "N2"}},
        {{"N", "N1", "N"}, {"N", "N1", "N2"}},
        {{"", ""}, {"", "1"}},
        {{"", "", ""}, {"", "1", "2"}},
        {{"x", "X"}, {"x", "X"}},
        // The second material's default is "LibMaterial1", which counts as
        // taken while it seeks a suffix for "LibMaterial".
        {{"LibMaterial", "LibMaterial"}, {"LibMaterial", "LibMaterial2"}},
        {{"A", "LibMaterial"}, {"A", "LibMaterial"}},
        {{"LibMaterial1", "LibMaterial1"}, {"LibMaterial1", "LibMaterial11"}},
    };
    for (const Case& c : cases) EXPECT_EQ(namesAfterAdding(c.requested), c.expected);
}

TEST(MaterialsLibrary, LookupIsExactAndFindsTheOlderMaterial) {
    TGLMaterialLibrary lib(nullptr);
    TGLLibMaterial& first = lib.Materials().Add();
    first.SetName("Stone");
    TGLLibMaterial& second = lib.Materials().Add();
    second.SetName("Stone");
    EXPECT_EQ(lib.Materials().GetLibMaterialByName("Stone"), &first);
    EXPECT_EQ(lib.Materials().GetLibMaterialByName("Stone1"), &second);
    EXPECT_EQ(lib.Materials().GetLibMaterialByName("stone"), nullptr);
    EXPECT_EQ(lib.Materials().GetLibMaterialByName("Stone "), nullptr);
    EXPECT_EQ(lib.Materials().GetIndexByName("Stone1"), 1);
    // A renamed material leaves its old name free.
    first.SetName("Rock");
    EXPECT_EQ(lib.Materials().GetLibMaterialByName("Stone"), nullptr);
    EXPECT_EQ(lib.Materials().GetLibMaterialByName("Rock"), &first);
}

TEST(MaterialsLibrary, TexturePathsSplitTrimAndEndInOneBackslash) {
    struct Case {
        std::string text;
        std::vector<std::string> folders;
    } cases[] = {
        {"", {}},
        {" ; ;\t", {}},
        {"a", {"a\\"}},
        {"  tex ;; maps\\ ;\tC:\\art\r\n", {"tex\\", "maps\\", "C:\\art\\"}},
        {"b;a", {"b\\", "a\\"}},
        {"one two", {"one two\\"}},
    };
    for (const Case& c : cases) {
        TGLMaterialLibrary lib(nullptr);
        lib.SetTexturePaths(c.text);
        EXPECT_EQ(lib.TexturePaths(), c.text);
        EXPECT_EQ(lib.TextureFolders(), c.folders) << "for \"" << c.text << "\"";
    }
}

TEST(MaterialsLibrary, TextureFileSearchTriesFoldersInOrderThenTheName) {
    fs::path root = fs::temp_directory_path() /
                    ("tv_mat_paths_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(root / "first");
    fs::create_directories(root / "second");
    std::ofstream(root / "second" / "wood.bmp") << "x";
    std::ofstream(root / "first" / "both.bmp") << "x";
    std::ofstream(root / "second" / "both.bmp") << "x";
    const std::string r = root.string();

    TGLMaterialLibrary lib(nullptr);
    lib.SetTexturePaths(" " + r + "/first ;; " + r + "/second\\ ");
    EXPECT_EQ(lib.resolveTextureFileName("wood.bmp"), r + "/second\\wood.bmp");
    EXPECT_EQ(lib.resolveTextureFileName("both.bmp"), r + "/first\\both.bmp");
    EXPECT_EQ(lib.resolveTextureFileName("missing.bmp"), "missing.bmp");
    // Names that are already complete are used as they are.
    EXPECT_EQ(lib.resolveTextureFileName("C:wood.bmp"), "C:wood.bmp");
    EXPECT_EQ(lib.resolveTextureFileName("\\wood.bmp"), "\\wood.bmp");

    // The archive counts as much as the disk.
    FakeArchive pak;
    pak.files["third\\stone.tga"] = {1};
    files::setFileSource(&pak);
    lib.SetTexturePaths(r + "/first;third");
    EXPECT_EQ(lib.resolveTextureFileName("stone.tga"), "third\\stone.tga");
    files::removeFileSource(&pak);
    EXPECT_EQ(lib.resolveTextureFileName("stone.tga"), "stone.tga");
    fs::remove_all(root);
}

TEST(MaterialsLibrary, TextureMaterialDefaultsAndMissingFile) {
    TGLMaterialLibrary lib(nullptr);
    TGLLibMaterial& plain = lib.AddTextureMaterial("plain", "");
    const TGLTexture& t = plain.Material.Texture;
    EXPECT_FALSE(t.Disabled);
    EXPECT_EQ(t.MinFilter, TGLMinFilter::miLinearMipmapLinear);
    EXPECT_EQ(t.MagFilter, TGLMagFilter::maLinear);
    EXPECT_EQ(t.TextureMode, TGLTextureMode::tmModulate);
    EXPECT_STREQ(t.ImageClassName(), "TGLPersistentImage");
    EXPECT_EQ(plain.Material.BlendingMode, TBlendingMode::bmOpaque);
    EXPECT_TRUE(plain.Material.MaterialOptions.empty());

    try {
        lib.AddTextureMaterial("lost", "no_such_dir\\no_such_file.bmp");
        ADD_FAILURE() << "a missing texture file must fail";
    } catch (const EngineError& e) {
        EXPECT_STREQ(e.what(), "Could not open file: no_such_dir\\no_such_file.bmp");
    }
    // The material stays, named, enabled and without a picture.
    TGLLibMaterial* lost = lib.Materials().GetLibMaterialByName("lost");
    ASSERT_NE(lost, nullptr);
    EXPECT_FALSE(lost->Material.Texture.Disabled);
    EXPECT_EQ(lost->Material.Texture.Image().picture(), nullptr);
}

TEST(MaterialsLibrary, SlotTakesLibraryAndMaterialAtTheCall) {
    TGLMaterialLibrary a(nullptr);
    TGLMaterial objectMaterial;
    objectMaterial.SetLibMaterial(&a, "Later");
    EXPECT_EQ(objectMaterial.LibMaterial(), nullptr);
    TGLLibMaterial& later = a.Materials().Add();
    later.SetName("Later");
    // Created after the binding: not taken up until the name is set again.
    EXPECT_EQ(objectMaterial.LibMaterial(), nullptr);
    EXPECT_EQ(&effectiveMaterial(objectMaterial), &objectMaterial);
    objectMaterial.SetLibMaterial(&a, "Later");
    EXPECT_EQ(objectMaterial.LibMaterial(), &later);
    EXPECT_EQ(&effectiveMaterial(objectMaterial), &later.Material);
    EXPECT_EQ(objectMaterial.MaterialLibrary(), &a);
    EXPECT_EQ(objectMaterial.LibMaterialName(), "Later");

    // No library: the object's own material, whatever the name.
    objectMaterial.SetLibMaterial(nullptr, "Later");
    EXPECT_EQ(objectMaterial.LibMaterial(), nullptr);
}

TEST(MaterialsLibrary, SlotDropsWhenTheLibraryGoesFirst) {
    TGLMaterial survivor;
    {
        TGLMaterialLibrary lib(nullptr);
        lib.Materials().Add().SetName("M");
        survivor.SetLibMaterial(&lib, "M");
        ASSERT_NE(survivor.LibMaterial(), nullptr);
    }
    EXPECT_EQ(survivor.MaterialLibrary(), nullptr);
    EXPECT_EQ(survivor.LibMaterial(), nullptr);
    EXPECT_EQ(survivor.LibMaterialName(), "M");

    // And the other way round: a bound material freed before its library.
    TGLMaterialLibrary lib(nullptr);
    lib.Materials().Add().SetName("M");
    {
        TGLMaterial shortLived;
        shortLived.SetLibMaterial(&lib, "M");
    }
    // The library's own materials may name it too; freeing it must not touch
    // freed slots.
    lib.Materials()[0].Material.SetLibMaterial(&lib, "M");
}

TEST(MaterialsLibrary, SecondTextureResolvesLazilyAndClearsWhenMissing) {
    TGLMaterialLibrary lib(nullptr);
    TGLLibMaterial& base = lib.AddTextureMaterial("base", "");
    base.SetTexture2Name("detail");
    EXPECT_EQ(base.resolveTexture2(), nullptr);
    EXPECT_EQ(base.Texture2Name(), "");  // nothing of that name when drawn: cleared

    TGLLibMaterial& detail = lib.AddTextureMaterial("detail", "");
    base.SetTexture2Name("detail");
    EXPECT_EQ(base.resolveTexture2(), &detail);
    EXPECT_EQ(base.Texture2Name(), "detail");

    // A new name forgets the old resolution.
    TGLLibMaterial& other = lib.AddTextureMaterial("other", "");
    base.SetTexture2Name("other");
    EXPECT_EQ(base.resolveTexture2(), &other);
    base.SetTexture2Name("");
    EXPECT_EQ(base.resolveTexture2(), nullptr);
}

TEST(MaterialsLibrary, ShaderReferenceDropsWhenTheShaderIsFreed) {
    TGLMaterialLibrary lib(nullptr);
    TGLLibMaterial& a = lib.AddTextureMaterial("a", "");
    TGLLibMaterial& b = lib.AddTextureMaterial("b", "");
    auto* shader = new TestShader(nullptr);
    a.SetShader(shader);
    b.SetShader(shader);
    EXPECT_EQ(a.Shader(), shader);
    b.SetShader(nullptr);
    EXPECT_EQ(b.Shader(), nullptr);
    delete shader;
    EXPECT_EQ(a.Shader(), nullptr);
}

TEST(MaterialsLibrary, ImageKindsByName) {
    TGLTexture t;
    EXPECT_STREQ(t.ImageClassName(), "TGLPersistentImage");
    EXPECT_THROW(t.SetImageClassName("TNoSuchImage"), EngineError);
    EXPECT_STREQ(t.ImageClassName(), "TGLPersistentImage");
    registerTextureImageClass("TTestImage", [] {
        struct TestImage : TGLTextureImage {
            const char* ImageClassName() const override { return "TTestImage"; }
            const TPicture* picture() override { return nullptr; }
            void SaveToFile(const std::string&) override {}
        };
        return std::make_unique<TestImage>();
    });
    t.SetImageClassName("TTestImage");
    EXPECT_STREQ(t.ImageClassName(), "TTestImage");
    EXPECT_EQ(t.persistentImage(), nullptr);
}

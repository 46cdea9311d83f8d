#include "platform/materials/material.h"

#include "platform/core/error.h"
#include "platform/files/file_access.h"

namespace tv {

// --- TGLMaterial: the library slot ---------------------------------------

TGLMaterial::~TGLMaterial() {
    if (library_) library_->boundMaterials_.erase(this);
}

void TGLMaterial::SetMaterialLibrary(TGLMaterialLibrary* library) {
    if (library != library_) {
        if (library_) library_->boundMaterials_.erase(this);
        library_ = library;
        if (library_) library_->boundMaterials_.insert(this);
    }
    rebind();
}

void TGLMaterial::SetLibMaterialName(const std::string& name) {
    libMaterialName_ = name;
    rebind();
}

void TGLMaterial::SetLibMaterial(TGLMaterialLibrary* library, const std::string& name) {
    libMaterialName_ = name;
    SetMaterialLibrary(library);
}

void TGLMaterial::rebind() {
    libMaterial_ = library_ ? library_->Materials().GetLibMaterialByName(libMaterialName_) : nullptr;
}

void TGLMaterial::libraryGone() {
    library_ = nullptr;
    libMaterial_ = nullptr;
}

void TGLMaterial::AssignSettings(const TGLMaterial& other) {
    FrontProperties = other.FrontProperties;
    BlendingMode = other.BlendingMode;
    MaterialOptions = other.MaterialOptions;
    Texture.Disabled = other.Texture.Disabled;
    Texture.MinFilter = other.Texture.MinFilter;
    Texture.MagFilter = other.Texture.MagFilter;
    Texture.TextureMode = other.Texture.TextureMode;
    Texture.TextureWrap = other.Texture.TextureWrap;
    Texture.EnvColor = other.Texture.EnvColor;
}

const TGLMaterial& effectiveMaterial(const TGLMaterial& m) { return m.LibMaterial() ? m.LibMaterial()->Material : m; }

// --- TGLLibMaterial --------------------------------------------------------

void TGLLibMaterial::SetName(const std::string& name) { library_->materials_.rename(*this, name); }

void TGLLibMaterial::SetTexture2Name(const std::string& name) {
    if (name == texture2Name_) return;
    texture2Name_ = name;
    texture2_ = nullptr;
}

TGLLibMaterial* TGLLibMaterial::resolveTexture2() {
    if (texture2Name_.empty()) return nullptr;
    if (!texture2_) {
        texture2_ = library_->Materials().GetLibMaterialByName(texture2Name_);
        // A name that finds nothing is given up, so drawing stops looking
        // for it on every frame until the host names a material again.
        if (!texture2_) texture2Name_.clear();
    }
    return texture2_;
}

void TGLLibMaterial::SetShader(TGLShader* shader) {
    shader_ = shader;
    if (shader) library_->shaderAttached(shader);
}

// --- TGLLibMaterials: naming and lookup --------------------------------------

namespace {
const std::string kDefaultName = "LibMaterial";
}

TGLLibMaterial& TGLLibMaterials::Add() {
    items_.push_back(std::unique_ptr<TGLLibMaterial>(new TGLLibMaterial(library_, Count())));
    TGLLibMaterial& m = *items_.back();
    rename(m, kDefaultName);
    return m;
}

TGLLibMaterial* TGLLibMaterials::GetLibMaterialByName(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

int TGLLibMaterials::GetIndexByName(const std::string& name) const {
    TGLLibMaterial* m = GetLibMaterialByName(name);
    return m ? m->Index() : -1;
}

std::string TGLLibMaterials::uniqueNameFor(const TGLLibMaterial& material, const std::string& requested) const {
    if (requested == material.name_) return requested;
    TGLLibMaterial* holder = GetLibMaterialByName(requested);
    if (!holder || holder == &material) return requested;
    // The material's own current name counts as taken while a suffix is
    // sought, so a renamed default never gets its own name back.
    for (unsigned long long i = 1;; ++i) {
        std::string candidate = requested + std::to_string(i);
        if (candidate != material.name_ && !GetLibMaterialByName(candidate)) return candidate;
    }
}

void TGLLibMaterials::rename(TGLLibMaterial& material, const std::string& name) {
    std::string chosen = uniqueNameFor(material, name);
    auto it = byName_.find(material.name_);
    if (it != byName_.end() && it->second == &material) byName_.erase(it);
    material.name_ = std::move(chosen);
    byName_[material.name_] = &material;
}

// --- TGLMaterialLibrary ------------------------------------------------------

TGLMaterialLibrary::TGLMaterialLibrary(TComponent* owner) : TComponent(owner) {}

TGLMaterialLibrary::~TGLMaterialLibrary() {
    beginDestroy();
    for (TGLMaterial* m : boundMaterials_) m->libraryGone();
    boundMaterials_.clear();
}

void TGLMaterialLibrary::notifyFreed(TComponent* freed) {
    for (int i = 0; i < materials_.Count(); ++i) {
        TGLLibMaterial& m = materials_[i];
        if (m.shader_ == freed) m.shader_ = nullptr;
    }
}

void TGLMaterialLibrary::shaderAttached(TGLShader* shader) { shader->FreeNotification(this); }

namespace {
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

void TGLMaterialLibrary::SetTexturePaths(const std::string& paths) {
    texturePaths_ = paths;
    folders_.clear();
    size_t start = 0;
    while (start <= paths.size()) {
        size_t end = paths.find(';', start);
        if (end == std::string::npos) end = paths.size();
        size_t b = start, e = end;
        while (b < e && isBlank(paths[b])) ++b;
        while (e > b && isBlank(paths[e - 1])) --e;
        if (e > b) {
            std::string folder = paths.substr(b, e - b);
            if (folder.back() != '\\') folder += '\\';
            folders_.push_back(std::move(folder));
        }
        start = end + 1;
    }
}

std::string TGLMaterialLibrary::resolveTextureFileName(const std::string& fileName) const {
    // A drive letter or a rooted name is already complete. On Linux a name
    // rooted with "/" is too: prefixing a folder to it would only make a
    // different name that happens to collapse to folder/name on disk.
    if (fileName.find(':') != std::string::npos) return fileName;
    if (!fileName.empty() && (fileName[0] == '\\' || fileName[0] == '/')) return fileName;
    for (const std::string& folder : folders_) {
        std::string candidate = folder + fileName;
        if (files::fileExists(candidate)) return candidate;
    }
    return fileName;
}

TGLLibMaterial& TGLMaterialLibrary::AddTextureMaterial(const std::string& name, const std::string& textureFile) {
    TGLLibMaterial& lib = materials_.Add();
    lib.SetName(name);
    TGLTexture& t = lib.Material.Texture;
    t.MinFilter = TGLMinFilter::miLinearMipmapLinear;
    t.MagFilter = TGLMagFilter::maLinear;
    t.TextureMode = TGLTextureMode::tmModulate;
    t.Disabled = false;
    t.SetImageClassName(TGLPersistentImage::ClassName);
    if (!textureFile.empty()) {
        std::string resolved = resolveTextureFileName(textureFile);
        if (!files::fileExists(resolved)) fail("Could not open file: " + resolved);
        t.persistentImage()->LoadFromFile(resolved);
    }
    return lib;
}

}  // namespace tv

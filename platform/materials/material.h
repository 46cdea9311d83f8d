#pragma once
// Materials and material libraries.
//
// How other parts of the engine use this header:
//
//   * Every drawable object holds a `TGLMaterial Material` member: its own
//     plain material, plus a library slot. Bind it to a library material by
//     name with
//         obj.Material.SetLibMaterial(library, name);   // library may be null
//     The library and the library material of that name are both taken at
//     this call: activating another library later does not move the object,
//     and a material of that name created afterwards is not taken up until
//     the name is set again. If the library (or, with it, the material) is
//     freed, the slot drops to "none" by itself.
//
//   * To draw an object with its material:
//         applyMaterial(obj.Material, rci);
//         do { ...draw geometry... } while (unApplyMaterial(obj.Material, rci));
//     applyMaterial uses the bound library material (and its shader) when
//     there is one, else the object's own settings. unApplyMaterial restores
//     the GL state and returns true when a multi-pass shader wants the
//     geometry drawn again. Both need a current GL context.
//
//   * Meshes whose face groups name materials look them up with
//         library.Materials().GetLibMaterialByName(name)   // null: none
//     and draw with lib->Apply(rci) / lib->UnApply(rci) the same way.
//
//   * Before compiling drawing into a display list, call prepareMaterial(m)
//     so that textures are uploaded once instead of recorded into the list.
//
//   * `effectiveMaterial(m)` tells which settings an object will draw with
//     (for sorting blended objects last, say) without touching GL.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/kind.h"
#include "platform/materials/shader.h"
#include "platform/materials/texture.h"

namespace tv {

struct TGLRenderContextInfo;
class TGLMaterialLibrary;
class TGLLibMaterial;

enum class TBlendingMode { bmOpaque, bmTransparency, bmAdditive, bmAlphaTest50, bmAlphaTest100, bmModulate };

enum class TMaterialOption { moIgnoreFog, moNoLighting };

// A set of material options.
class TMaterialOptions {
public:
    constexpr TMaterialOptions() = default;
    constexpr TMaterialOptions(std::initializer_list<TMaterialOption> options) {
        for (TMaterialOption o : options) bits_ |= bit(o);
    }
    constexpr bool contains(TMaterialOption o) const { return (bits_ & bit(o)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    void include(TMaterialOption o) { bits_ |= bit(o); }
    void exclude(TMaterialOption o) { bits_ &= ~bit(o); }
    constexpr bool operator==(const TMaterialOptions&) const = default;

private:
    static constexpr unsigned bit(TMaterialOption o) { return 1u << static_cast<unsigned>(o); }
    unsigned bits_ = 0;
};

// The lighting response of one side of a surface.
struct TGLFaceProperties {
    TColorVector Ambient{0.2f, 0.2f, 0.2f, 1.0f};
    TColorVector Diffuse{0.8f, 0.8f, 0.8f, 1.0f};
    TColorVector Specular{0, 0, 0, 1};
    TColorVector Emission{0, 0, 0, 1};
    // Stored as given (8 bits); GL takes 0..128, so drawing uses at most 128.
    uint8_t Shininess = 0;
};

class TGLMaterial {
public:
    TGLMaterial() = default;
    ~TGLMaterial();
    TGLMaterial(const TGLMaterial&) = delete;
    TGLMaterial& operator=(const TGLMaterial&) = delete;

    TGLFaceProperties FrontProperties;
    TBlendingMode BlendingMode = TBlendingMode::bmOpaque;
    TMaterialOptions MaterialOptions;
    TGLTexture Texture;

    // --- the library slot ---
    TGLMaterialLibrary* MaterialLibrary() const { return library_; }
    const std::string& LibMaterialName() const { return libMaterialName_; }
    // The library material found when the name (or library) was last set;
    // null when none matched or the library is gone.
    TGLLibMaterial* LibMaterial() const { return libMaterial_; }

    // Sets the library, then looks the current name up in it.
    void SetMaterialLibrary(TGLMaterialLibrary* library);
    // Sets the name and looks it up in the current library.
    void SetLibMaterialName(const std::string& name);
    // Both at once, the library first.
    void SetLibMaterial(TGLMaterialLibrary* library, const std::string& name);

    // Copies the drawing settings (not the library slot, not the texture
    // image or its GL object).
    void AssignSettings(const TGLMaterial& other);

    // --- drawing (a GL context must be current) ---
    // This material's own settings, ignoring the library slot.
    void Apply(TGLRenderContextInfo& rci);
    void UnApply(TGLRenderContextInfo& rci);

private:
    friend class TGLMaterialLibrary;
    void rebind();
    void libraryGone();

    TGLMaterialLibrary* library_ = nullptr;
    std::string libMaterialName_;
    TGLLibMaterial* libMaterial_ = nullptr;
};

class TGLLibMaterial {
public:
    TGLLibMaterial(const TGLLibMaterial&) = delete;
    TGLLibMaterial& operator=(const TGLLibMaterial&) = delete;

    const std::string& Name() const { return name_; }
    // Renames by the library's naming rule (a taken name gets the first free
    // decimal suffix).
    void SetName(const std::string& name);
    TGLMaterialLibrary& Library() const { return *library_; }
    int Index() const { return index_; }

    TGLMaterial Material;

    // Another material of the same library whose texture is drawn on the
    // second texture unit. Setting a new name forgets the one resolved for
    // the old name.
    const std::string& Texture2Name() const { return texture2Name_; }
    void SetTexture2Name(const std::string& name);
    // Resolves Texture2Name in the library (as drawing does): the material,
    // or null; a name that matches nothing is cleared.
    TGLLibMaterial* resolveTexture2();

    TGLShader* Shader() const { return shader_; }
    void SetShader(TGLShader* shader);

    // --- drawing (a GL context must be current) ---
    void Apply(TGLRenderContextInfo& rci);
    // True: draw the geometry again and call UnApply once more.
    bool UnApply(TGLRenderContextInfo& rci);

private:
    friend class TGLLibMaterials;
    friend class TGLMaterialLibrary;
    TGLLibMaterial(TGLMaterialLibrary* library, int index) : library_(library), index_(index) {}

    TGLMaterialLibrary* library_;
    int index_;
    std::string name_;
    std::string texture2Name_;
    TGLLibMaterial* texture2_ = nullptr;  // same library; lives as long as it
    TGLShader* shader_ = nullptr;         // observed by the library
    // What Apply did, for UnApply.
    bool appliedShader_ = false;
    bool appliedOwn_ = false;
    bool appliedTexture2_ = false;
};

// The ordered materials of a library. Names are unique within it; lookups
// are exact and case-sensitive.
class TGLLibMaterials {
public:
    explicit TGLLibMaterials(TGLMaterialLibrary* library) : library_(library) {}

    int Count() const { return static_cast<int>(items_.size()); }
    TGLLibMaterial& operator[](int i) const { return *items_[static_cast<size_t>(i)]; }

    // Appends a material named "LibMaterial", made unique by the naming rule.
    TGLLibMaterial& Add();
    // The first material whose Name equals `name` exactly; null for none.
    TGLLibMaterial* GetLibMaterialByName(const std::string& name) const;
    int GetIndexByName(const std::string& name) const;

    // The name the naming rule gives `material` when asked for `requested`.
    std::string uniqueNameFor(const TGLLibMaterial& material, const std::string& requested) const;

private:
    friend class TGLLibMaterial;
    void rename(TGLLibMaterial& material, const std::string& name);

    TGLMaterialLibrary* library_;
    std::vector<std::unique_ptr<TGLLibMaterial>> items_;
    std::unordered_map<std::string, TGLLibMaterial*> byName_;
};

class TGLMaterialLibrary : public TComponent {
public:
    explicit TGLMaterialLibrary(TComponent* owner);
    ~TGLMaterialLibrary() override;
    TV_KIND("material library")

    TGLLibMaterials& Materials() { return materials_; }
    const TGLLibMaterials& Materials() const { return materials_; }

    // Folders searched for texture files, separated by ";".
    const std::string& TexturePaths() const { return texturePaths_; }
    void SetTexturePaths(const std::string& paths);
    // The folders as searched: trimmed, non-empty, each ending in "\".
    const std::vector<std::string>& TextureFolders() const { return folders_; }
    // The name a texture file is loaded by: unchanged when it holds ":" or
    // starts with "\"; else the first folder + name that exists (archive or
    // disk); else unchanged.
    std::string resolveTextureFileName(const std::string& fileName) const;

    // Appends a texture material as the material exports make it: named by
    // the naming rule, texture enabled, trilinear, modulating, holding a
    // persistent image that loads `textureFile` (found through the texture
    // folders) unless it is empty. When the file cannot be read the material
    // stays in the library without a picture and the failure is passed on.
    TGLLibMaterial& AddTextureMaterial(const std::string& name, const std::string& textureFile);

protected:
    void notifyFreed(TComponent* freed) override;

private:
    friend class TGLMaterial;
    friend class TGLLibMaterial;
    void shaderAttached(TGLShader* shader);
    void shaderDetached(TGLShader* shader);

    TGLLibMaterials materials_{this};
    std::string texturePaths_;
    std::vector<std::string> folders_;
    // Materials outside this library whose slot names it: told when it goes.
    std::unordered_set<TGLMaterial*> boundMaterials_;
};

// The settings `m` draws with: its bound library material's, else its own.
const TGLMaterial& effectiveMaterial(const TGLMaterial& m);

// See the top of this file.
void applyMaterial(TGLMaterial& material, TGLRenderContextInfo& rci);
bool unApplyMaterial(TGLMaterial& material, TGLRenderContextInfo& rci);
// Uploads the textures `material` draws with (its own, or its library
// material's and that one's second texture). Call it before compiling drawing
// into a display list, so the list records binds instead of whole uploads.
void prepareMaterial(TGLMaterial& material);

}  // namespace tv

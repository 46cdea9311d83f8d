#pragma once
// Scene objects that draw a mesh model: the common base of freeforms and
// actors. Loading a model file fills the model through the reader its
// extension selects, puts the materials the model names into the mesh's
// material library and its lightmaps into the lightmap library; drawing
// uses vertex buffers compiled at the first draw and after each structure
// change, and draws every face group with the material its name finds in
// the material library; a face group with a lightmap index also takes that
// lightmap library material's texture on the second texture unit, modulating,
// with the mesh object's lightmap coordinates.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/meshes/mesh_model.h"
#include "platform/render/gl_object.h"
#include "platform/scene/custom_scene_object.h"

namespace tv {

enum class TMeshNormalsOrientation { mnoDefault, mnoInvert };
enum class TMeshAutoCentering { macCenterX, macCenterY, macCenterZ, macUseBarycenter };

// A set of automatic centring options.
class TMeshAutoCenterings {
public:
    constexpr TMeshAutoCenterings() = default;
    constexpr TMeshAutoCenterings(std::initializer_list<TMeshAutoCentering> items) {
        for (TMeshAutoCentering c : items) bits_ |= 1u << static_cast<unsigned>(c);
    }
    constexpr bool contains(TMeshAutoCentering c) const { return (bits_ >> static_cast<unsigned>(c)) & 1u; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr bool operator==(const TMeshAutoCenterings&) const = default;

private:
    unsigned bits_ = 0;
};

class TGLBaseMesh : public TGLCustomSceneObject {
public:
    explicit TGLBaseMesh(TComponent* owner);
    ~TGLBaseMesh() override;  // its buffers go with it
    TV_KIND("mesh")

    // The mesh objects, skeleton, materials and lightmaps as loaded. Code that
    // changes the structure (visibility, lists, modes) calls StructureChanged.
    TMeshModel& Model() { return model_; }
    const TMeshModel& Model() const { return model_; }
    std::vector<TMeshObject>& MeshObjects() { return model_.MeshObjects; }

    TGLMaterialLibrary* MaterialLibrary() const { return materialLibrary_.get(); }
    void SetMaterialLibrary(TGLMaterialLibrary* library);
    TGLMaterialLibrary* LightmapLibrary() const { return lightmapLibrary_.get(); }
    void SetLightmapLibrary(TGLMaterialLibrary* library);

    bool UseMeshMaterials() const { return useMeshMaterials_; }
    void SetUseMeshMaterials(bool v);
    TMeshNormalsOrientation NormalsOrientation() const { return normalsOrientation_; }
    void SetNormalsOrientation(TMeshNormalsOrientation v);
    TMeshAutoCenterings AutoCentering;
    TAffineVector AutoScaling{1, 1, 1};

    // Loads a model file: an empty name does nothing; otherwise the file is
    // read through the file access layer, the mesh is cleared, the reader
    // the extension selects fills it, the model's materials and lightmaps go
    // into the libraries and the mesh is prepared for drawing. On failure
    // the mesh is left empty.
    void LoadFromFile(const std::string& fileName);
    // The same without clearing first: the file's mesh objects are appended.
    void AddDataFromFile(const std::string& fileName);

    // Centring and scaling as the properties ask, normals for mesh objects
    // that have none, then a structure change.
    void PrepareMesh();

    // Takes `from`'s mesh: its model (a deep copy), normals orientation,
    // material settings, centring and scaling, and the libraries it draws
    // from (shared, not copied).
    void AssignMesh(const TGLBaseMesh& from);

    void StructureChanged() override;
    void BuildList(TGLRenderContextInfo& rci) override;

    // The library material face group `group` of mesh object `mesh` draws
    // with: looked up by name in MaterialLibrary, cached until the next
    // structure change; null without a library, with UseMeshMaterials off,
    // or when the name finds nothing.
    TGLLibMaterial* faceGroupMaterial(size_t mesh, size_t group);

    // Statistics of the compiled form, for tests and tools.
    int compiledBuildCount() const { return compiledBuilds_; }

protected:
    void notifyFreed(TComponent* freed) override;

    // The reader's model for a file (through the file access layer), and the
    // failure for a name neither the archive nor the disk holds.
    void readInto(const std::string& fileName, TMeshModel& into);
    static void checkFileFound(const std::string& fileName);
    // What AddDataFromFile does with the model read: its mesh objects,
    // materials, lightmaps and tags appended, the skeleton taken when the
    // mesh has none, then the mesh prepared.
    void appendModel(const std::string& fileName, TMeshModel&& loaded);

private:
    void addModelMaterials(const std::string& fileName, size_t firstMesh, size_t firstLightmap);
    void compile();
    // The lightmap library's material at `index` when it has a texture to
    // draw with; null otherwise.
    TGLLibMaterial* lightmapMaterial(int index) const;
    void releaseBuffers();

    TMeshModel model_;
    Observed<TGLMaterialLibrary> materialLibrary_;
    Observed<TGLMaterialLibrary> lightmapLibrary_;
    bool useMeshMaterials_ = true;
    TMeshNormalsOrientation normalsOrientation_ = TMeshNormalsOrientation::mnoDefault;

    // Material lookups by face group, renewed after each structure change.
    std::vector<std::vector<TGLLibMaterial*>> materialCache_;
    bool materialCacheValid_ = false;

    // The drawing form of one face group: its indices' place in the mesh
    // object's index block; a count of 0 when it is not drawn.
    struct CompiledGroup {
        size_t offset = 0, count = 0;
        TFaceGroupMeshMode mode = TFaceGroupMeshMode::fgmmTriangles;
        int lightMapIndex = -1;
    };
    // The drawing form of one mesh object: a vertex buffer and an index
    // buffer, or, when the driver has no buffer objects, the same blocks in
    // memory. Either way it is a snapshot taken at the structure change.
    struct Compiled {
        gl::Buffer vertexBuffer, indexBuffer;
        std::vector<uint8_t> vertexData;
        std::vector<uint32_t> indexData;
        size_t vertexCount = 0;
        size_t normalsOffset = 0, texOffset = 0, colourOffset = 0, lightmapOffset = 0;
        bool normals = false, tex = false, colours = false, lightmap = false;
        std::vector<CompiledGroup> groups;
    };
    // Picking draws positions only, from the model's own lists and with no
    // buffer bound: Mesa's selection mode keeps a reference to each vertex
    // buffer it draws from, so a picked mesh's buffer storage would outlive
    // the buffer (measured: every picked mesh's vertex storage, every level).
    void drawForSelection(const TMeshObject& m, const Compiled& c) const;
    std::vector<Compiled> compiled_;
    bool compiledValid_ = false;
    int compiledBuilds_ = 0;
};

}  // namespace tv

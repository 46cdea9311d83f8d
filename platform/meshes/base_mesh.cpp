/*
 * Loads model files into a mesh, adjusts the geometry and draws it through OpenGL. A load fills
 * the model, copies its materials and lightmaps into the attached libraries, then centres, scales
 * and completes the normals. Changes to the structure only mark the compiled form and the material
 * cache as stale; the next drawing rebuilds them when it needs them. Compiled objects and cached
 * materials are matched to the model's mesh objects and face groups by position, so those orders
 * must agree. Picking bypasses the compiled vertex data and draws positions straight from the
 * model's lists.
 */
#include "platform/meshes/base_mesh.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/core/error.h"
#include "platform/files/file_access.h"
#include "platform/meshes/readers/reader_support.h"
#include "platform/meshes/vector_file.h"
#include "platform/render/gl_loader.h"
#include "platform/render/render_context.h"
#include "platform/render/render_stats.h"

namespace tv {

TGLBaseMesh::TGLBaseMesh(TComponent* owner) : TGLCustomSceneObject(owner) {}

// GL buffers are not deleted here: no context need be current when a mesh is
// freed, and the share group frees them with itself.
TGLBaseMesh::~TGLBaseMesh() = default;

void TGLBaseMesh::notifyFreed(TComponent* freed) {
    bool dropped = materialLibrary_.drop(freed);
    // The drop comes first in the expression so that it runs even when the material library
    // matched: one library may serve both roles, and both references must go.
    dropped = lightmapLibrary_.drop(freed) || dropped;
    if (dropped) materialCacheValid_ = false;
    TGLCustomSceneObject::notifyFreed(freed);
}

void TGLBaseMesh::SetMaterialLibrary(TGLMaterialLibrary* library) {
    materialLibrary_.set(this, library);
    // The cache holds plain pointers into the previous library, so it must not outlive the change.
    // The compiled geometry does not depend on the library and stays.
    materialCacheValid_ = false;
}

void TGLBaseMesh::SetLightmapLibrary(TGLMaterialLibrary* library) { lightmapLibrary_.set(this, library); }

void TGLBaseMesh::SetUseMeshMaterials(bool v) {
    // The material cache is filled according to this flag, so a real change has to go through
    // StructureChanged to have it rebuilt.
    if (v == useMeshMaterials_) return;
    useMeshMaterials_ = v;
    StructureChanged();
}

void TGLBaseMesh::SetNormalsOrientation(TMeshNormalsOrientation v) {
    // The normals are negated in place, so the flag and the stored data must change together.
    // Without this return, setting the same value twice would flip the normals back.
    if (v == normalsOrientation_) return;
    normalsOrientation_ = v;
    for (TMeshObject& m : model_.MeshObjects)
        for (TAffineVector& n : m.Normals) n = -n;
    StructureChanged();
}

// Drops what was derived from the model, but rebuilds nothing: BuildList compiles again at the
// next drawing, so several changes in a row cost one rebuild.
void TGLBaseMesh::StructureChanged() {
    materialCacheValid_ = false;
    if (compiledValid_) releaseBuffers();
    compiledValid_ = false;
    TGLCustomSceneObject::StructureChanged();
}

void TGLBaseMesh::readInto(const std::string& fileName, TMeshModel& into) {
    const VectorFileFormat& format = findVectorFileFormat(fileName);
    // The bytes were checked to exist before anything was cleared; read them now.
    std::vector<uint8_t> bytes = files::loadFile(fileName);
    format.Read(bytes, fileName, into);
}

// With an archive mounted, the disk's own open error is what the host reads.
void TGLBaseMesh::checkFileFound(const std::string& fileName) {
    if (!files::currentFileSource() && !files::fileExists(fileName))
        fail("File not found: \"" + fileName + "\"");
}

void TGLBaseMesh::LoadFromFile(const std::string& fileName) {
    if (fileName.empty()) return;
    // The bytes are read first and whether the file exists is asked only
    // when that fails: a load pays one lookup of the path, not two. The
    // failures come out as they would with the check made first: a missing
    // file leaves the model alone, any other read error clears it.
    std::vector<uint8_t> bytes;
    std::exception_ptr readError;
    try {
        bytes = files::loadFile(fileName);
    } catch (const EngineError&) {
        // Throws for a missing file when no archive is mounted; the next line rethrows the
        // original error when one is. What remains is a file that exists but could not be read,
        // and that error is kept until the model has been cleared.
        checkFileFound(fileName);
        if (files::currentFileSource() && !files::fileExists(fileName)) throw;  // the disk's error
        readError = std::current_exception();
    }
    // From here on a failure leaves an empty model, not the previous one, whether it comes from
    // the format lookup, the saved read error or the reader.
    model_.clear();
    StructureChanged();
    const VectorFileFormat& format = findVectorFileFormat(fileName);
    if (readError) std::rethrow_exception(readError);
    // The reader fills a local model, so if it throws half way, model_ stays empty and never holds
    // part of a file.
    TMeshModel loaded;
    format.Read(bytes, fileName, loaded);
    model_ = std::move(loaded);
    addModelMaterials(fileName, 0, 0);
    PrepareMesh();
}

void TGLBaseMesh::AddDataFromFile(const std::string& fileName) {
    if (fileName.empty()) return;
    checkFileFound(fileName);
    // Read apart from the present model, so a reader that throws leaves the existing objects
    // untouched.
    TMeshModel loaded;
    readInto(fileName, loaded);
    appendModel(fileName, std::move(loaded));
}

void TGLBaseMesh::appendModel(const std::string& fileName, TMeshModel&& loaded) {
    // Both counts must be taken before anything is appended: they mark where the new objects and
    // lightmaps begin, for the index shift here and for addModelMaterials.
    const size_t firstLightmap = model_.Lightmaps.size(), firstMesh = model_.MeshObjects.size();
    for (TMeshObject& m : loaded.MeshObjects) {
        // Indices in the loaded file count from its own first lightmap. With 3 lightmaps already
        // present, index 1 becomes 4; a negative index means no lightmap and stays as it is.
        for (TFaceGroup& fg : m.FaceGroups)
            if (fg.LightMapIndex >= 0) fg.LightMapIndex += static_cast<int>(firstLightmap);
        model_.MeshObjects.push_back(std::move(m));
    }
    // A skeleton already present is kept, and the loaded one is then discarded.
    if (model_.Skeleton.empty()) model_.Skeleton = std::move(loaded.Skeleton);
    for (TMeshMaterial& m : loaded.Materials) model_.Materials.push_back(std::move(m));
    for (TMeshLightmap& l : loaded.Lightmaps) model_.Lightmaps.push_back(std::move(l));
    for (TMeshTag& t : loaded.Tags) model_.Tags.push_back(std::move(t));
    addModelMaterials(fileName, firstMesh, firstLightmap);
    PrepareMesh();
}

void TGLBaseMesh::addModelMaterials(const std::string& fileName, size_t firstMesh, size_t firstLightmap) {
    if (TGLMaterialLibrary* lib = materialLibrary_.get()) {
        for (const TMeshMaterial& mm : model_.Materials) {
            // An entry already in the library wins over the file's material of the same name, so
            // colours set by the host survive. It also lets this loop walk all of the model's
            // materials again after an append without adding the earlier ones twice.
            if (mm.Name.empty() || lib->Materials().GetLibMaterialByName(mm.Name)) continue;
            TGLLibMaterial* lm = nullptr;
            if (!mm.TextureFile.empty()) {
                std::string beside = readers::besideModel(fileName, mm.TextureFile);
                // A picture next to the model file is preferred; otherwise the name is passed on
                // as the model gives it.
                std::string texture = files::fileExists(beside) ? beside : mm.TextureFile;
                try {
                    lm = &lib->AddTextureMaterial(mm.Name, texture);
                } catch (const EngineError&) {
                    // A model whose picture is missing still loads: the
                    // material stays, with its colours and no picture.
                    lm = lib->Materials().GetLibMaterialByName(mm.Name);
                }
            }
            // Reached without an entry when the material names no picture, or when loading the
            // picture failed before an entry existed.
            if (!lm) {
                lm = &lib->Materials().Add();
                lm->SetName(mm.Name);
            }
            TGLFaceProperties& fp = lm->Material.FrontProperties;
            fp.Ambient = mm.Ambient;
            fp.Diffuse = mm.Diffuse;
            fp.Specular = mm.Specular;
            fp.Emission = mm.Emission;
            // Clamped before rounding because the fixed-function pipeline accepts shininess from 0
            // to 128: a file value of 200 is stored as 128, and a negative one as 0.
            fp.Shininess = static_cast<uint8_t>(std::lround(std::clamp(mm.Shininess, 0.0f, 128.0f)));
            if (mm.Diffuse.w < 1) lm->Material.BlendingMode = TBlendingMode::bmTransparency;
        }
    }
    // The new face groups index the model's lightmaps; once those are in the
    // lightmap library they index the library instead. Mesh objects loaded
    // earlier hold library indices already and are left alone.
    std::vector<int> libraryIndex(model_.Lightmaps.size(), -1);
    // Entries stay -1 without a lightmap library, or for a lightmap with neither a file nor
    // pixels, and the groups that use them end up with no lightmap.
    if (TGLMaterialLibrary* lib = lightmapLibrary_.get()) {
        for (size_t i = firstLightmap; i < model_.Lightmaps.size(); ++i) {
            const TMeshLightmap& l = model_.Lightmaps[i];
            TGLLibMaterial* lm = nullptr;
            if (!l.TextureFile.empty()) {
                try {
                    lm = &lib->AddTextureMaterial(l.Name, readers::besideModel(fileName, l.TextureFile));
                } catch (const EngineError&) {
                    lm = lib->Materials().GetLibMaterialByName(l.Name);
                }
            } else if (!l.RGB.empty()) {
                lm = &lib->AddTextureMaterial(l.Name, std::string());
                TPicture pic;
                pic.Width = l.Width;
                pic.Height = l.Height;
                // Four bytes a pixel, all zero at first, so pixels missing from a short RGB list
                // stay black with zero alpha.
                pic.RGBA.resize(static_cast<size_t>(l.Width) * static_cast<size_t>(l.Height) * 4, 0);
                // Stored bottom-up as GL takes rows; pictures are top-down.
                for (int y = 0; y < l.Height; ++y)
                    for (int x = 0; x < l.Width; ++x) {
                        // Flips the rows and widens three bytes to four. In a 2 by 2 lightmap, the
                        // pixel x = 1, y = 0 is read from (1 * 2 + 1) * 3 = 9 and written to (0 *
                        // 2 + 1) * 4 = 4.
                        size_t src = (static_cast<size_t>(l.Height - 1 - y) * static_cast<size_t>(l.Width) + static_cast<size_t>(x)) * 3;
                        size_t dst = (static_cast<size_t>(y) * static_cast<size_t>(l.Width) + static_cast<size_t>(x)) * 4;
                        if (src + 2 >= l.RGB.size()) continue;
                        pic.RGBA[dst] = l.RGB[src], pic.RGBA[dst + 1] = l.RGB[src + 1], pic.RGBA[dst + 2] = l.RGB[src + 2];
                        pic.RGBA[dst + 3] = 255;
                    }
                auto image = std::make_unique<TGLPersistentImage>();
                image->SetPicture(std::move(pic));
                lm->Material.Texture.SetImage(std::move(image));
                lm->Material.Texture.Disabled = false;
            }
            if (lm) libraryIndex[i] = lm->Index();
        }
    }
    for (size_t mi = firstMesh; mi < model_.MeshObjects.size(); ++mi)
        for (TFaceGroup& fg : model_.MeshObjects[mi].FaceGroups)
            if (fg.LightMapIndex >= static_cast<int>(firstLightmap)) {
                // Swaps the model index for the library's. If libraryIndex[4] is 9, a group with
                // index 4 now holds 9; an index past the model's lightmaps becomes -1.
                size_t i = static_cast<size_t>(fg.LightMapIndex);
                fg.LightMapIndex = i < libraryIndex.size() ? libraryIndex[i] : -1;
            }
}

// Centres first and scales second, so the scaling works about the new origin and a centred axis
// stays centred. Missing normals are computed last, from the final positions.
void TGLBaseMesh::PrepareMesh() {
    if (!AutoCentering.empty()) {
        // Starting from opposite infinities lets the first vertex set both bounds without a
        // special case.
        TAffineVector lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY}, sum{0, 0, 0};
        double n = 0;
        for (const TMeshObject& m : model_.MeshObjects)
            for (const TAffineVector& v : m.Vertices) {
                for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], v[k]), hi[k] = std::max(hi[k], v[k]);
                sum = sum + v;
                n += 1;
            }
        // With no vertices the bounds are still infinite and the mean would divide by zero, so an
        // empty model is not shifted.
        if (n > 0) {
            // The barycentre is the mean of the listed vertices, the alternative the middle of the
            // bounding box. For x values 0, 0 and 6 the first gives 2 and the second 3.
            TAffineVector c = AutoCentering.contains(TMeshAutoCentering::macUseBarycenter)
                                  ? sum * static_cast<float>(1.0 / n)
                                  : (lo + hi) * 0.5f;
            // Axes without their flag get a zero shift, so choosing the barycentre alone moves
            // nothing.
            TAffineVector shift{AutoCentering.contains(TMeshAutoCentering::macCenterX) ? -c.x : 0.0f,
                                AutoCentering.contains(TMeshAutoCentering::macCenterY) ? -c.y : 0.0f,
                                AutoCentering.contains(TMeshAutoCentering::macCenterZ) ? -c.z : 0.0f};
            // One shift serves the whole model, which keeps the objects in place relative to each
            // other. Morph targets hold positions of their own and must move along, or the mesh
            // would jump when they are used.
            for (TMeshObject& m : model_.MeshObjects) {
                for (TAffineVector& v : m.Vertices) v = v + shift;
                for (TMeshMorphTarget& t : m.MorphTargets)
                    for (TAffineVector& v : t.Vertices) v = v + shift;
            }
        }
    }
    if (!(AutoScaling == TAffineVector{1, 1, 1})) {
        const TAffineVector s = AutoScaling;
        auto scale = [&](TAffineVector& v) { v = {v.x * s.x, v.y * s.y, v.z * s.z}; };
        for (TMeshObject& m : model_.MeshObjects) {
            for (TAffineVector& v : m.Vertices) scale(v);
            for (TMeshMorphTarget& t : m.MorphTargets)
                for (TAffineVector& v : t.Vertices) scale(v);
        }
    }
    for (TMeshObject& m : model_.MeshObjects) {
        // A count that differs from the vertices means the normals cannot be paired with them, so
        // they are computed afresh.
        if (m.Normals.size() != m.Vertices.size()) readers::computeNormals(m);
        if (normalsOrientation_ == TMeshNormalsOrientation::mnoInvert)
            for (TAffineVector& n : m.Normals) n = -n;
    }
    StructureChanged();
}

// Looks up all the names in one pass and then answers from the cache, sparing a search by name for
// each group at every drawing. The result is null when mesh materials are off, there is no
// library, the group has no name or the name is not found, and for positions outside the cache.
TGLLibMaterial* TGLBaseMesh::faceGroupMaterial(size_t mesh, size_t group) {
    if (!materialCacheValid_) {
        materialCache_.assign(model_.MeshObjects.size(), {});
        TGLMaterialLibrary* lib = useMeshMaterials_ ? materialLibrary_.get() : nullptr;
        for (size_t i = 0; i < model_.MeshObjects.size(); ++i) {
            const auto& groups = model_.MeshObjects[i].FaceGroups;
            materialCache_[i].resize(groups.size(), nullptr);
            if (lib)
                for (size_t g = 0; g < groups.size(); ++g)
                    if (!groups[g].MaterialName.empty())
                        materialCache_[i][g] = lib->Materials().GetLibMaterialByName(groups[g].MaterialName);
        }
        materialCacheValid_ = true;
    }
    if (mesh >= materialCache_.size() || group >= materialCache_[mesh].size()) return nullptr;
    return materialCache_[mesh][group];
}

// --- drawing ---------------------------------------------------------------

void TGLBaseMesh::releaseBuffers() { compiled_.clear(); }

void TGLBaseMesh::compile() {
    const bool buffers = gl::has(gl::Group::Buffers);
    compiled_.clear();
    compiled_.resize(model_.MeshObjects.size());
    for (size_t i = 0; i < model_.MeshObjects.size(); ++i) {
        const TMeshObject& m = model_.MeshObjects[i];
        Compiled& c = compiled_[i];
        const size_t n = m.Vertices.size();
        c.vertexCount = n;
        // An optional list is used only when it has exactly one entry per vertex; a shorter one
        // would make GL read past its end.
        c.normals = m.Normals.size() == n;
        c.tex = m.TexCoords.size() == n;
        c.colours = m.Colors.size() == n;
        c.lightmap = m.LightMapTexCoords.size() == n;

        // A group naming a vertex the lists do not hold would make GL read
        // past them: such a group is left out of the compiled form.
        std::vector<uint32_t> indices;
        for (const TFaceGroup& fg : m.FaceGroups) {
            CompiledGroup g;
            g.mode = fg.Mode;
            g.lightMapIndex = fg.LightMapIndex;
            const bool inRange = std::all_of(fg.VertexIndices.begin(), fg.VertexIndices.end(),
                                             [n](uint32_t v) { return v < n; });
            // A rejected group keeps a count of 0 but is still added below, so that position g
            // means the same group here, in the model and in the material cache.
            if (inRange) {
                // The offset is in bytes, as GL wants it: after a first group of 6 indices the
                // next one starts at 24.
                g.offset = indices.size() * sizeof(uint32_t);
                g.count = fg.VertexIndices.size();
                indices.insert(indices.end(), fg.VertexIndices.begin(), fg.VertexIndices.end());
            }
            c.groups.push_back(g);
        }

        // The vertex data as drawn, in one block: later edits to the model's
        // lists (copied lightmap coordinates, say) show from the next
        // structure change on, whether or not the driver keeps the block.
        std::vector<uint8_t> blob;
        auto append = [&](const void* p, size_t bytes) {
            const auto* b = static_cast<const uint8_t*>(p);
            blob.insert(blob.end(), b, b + bytes);
        };
        // The lists follow one another without gaps, absent ones taking no room. With 4 vertices,
        // normals start at byte 48 and texture coordinates at 96, or at 48 if there are no
        // normals.
        append(m.Vertices.data(), n * sizeof(TAffineVector));
        c.normalsOffset = blob.size();
        if (c.normals) append(m.Normals.data(), n * sizeof(TAffineVector));
        c.texOffset = blob.size();
        if (c.tex) append(m.TexCoords.data(), n * sizeof(TAffineVector));
        c.colourOffset = blob.size();
        if (c.colours) append(m.Colors.data(), n * sizeof(TColorVector));
        c.lightmapOffset = blob.size();
        if (c.lightmap) append(m.LightMapTexCoords.data(), n * sizeof(TTexPoint));

        // Without both names (the driver refused one) the blocks stay in
        // memory, since drawing reads offsets only from bound buffers.
        if (!buffers || n == 0 || !c.vertexBuffer.create() || (!indices.empty() && !c.indexBuffer.create())) {
            // Both names are given up even if one was created, because drawing tests them to tell
            // buffer offsets from memory addresses.
            c.vertexBuffer.reset();
            c.indexBuffer.reset();
            c.vertexData = std::move(blob);
            c.indexData = std::move(indices);
            continue;
        }
        gl::BindBuffer(GL_ARRAY_BUFFER, c.vertexBuffer.name());
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(blob.size()), blob.data(), GL_STATIC_DRAW);
        if (!indices.empty()) {
            gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.indexBuffer.name());
            gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                           indices.data(), GL_STATIC_DRAW);
        }
    }
    // A buffer left bound would make GL read later memory pointers, such as those used for
    // picking, as offsets into it.
    if (buffers) {
        gl::BindBuffer(GL_ARRAY_BUFFER, 0);
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    compiledValid_ = true;
    ++compiledBuilds_;
}

namespace {

GLenum glModeOf(TFaceGroupMeshMode m) {
    switch (m) {
        case TFaceGroupMeshMode::fgmmTriangles:
        // Flat triangles are the same primitive; BuildList makes them flat through the shade
        // model.
        case TFaceGroupMeshMode::fgmmFlatTriangles: return GL_TRIANGLES;
        case TFaceGroupMeshMode::fgmmTriangleStrip: return GL_TRIANGLE_STRIP;
        case TFaceGroupMeshMode::fgmmTriangleFan: return GL_TRIANGLE_FAN;
        case TFaceGroupMeshMode::fgmmQuads: return GL_QUADS;
    }
    return GL_TRIANGLES;
}

// With a buffer bound, GL takes pointers as offsets into it.
const void* at(const std::vector<uint8_t>& block, size_t offset) {
    // An empty block is the sign for a bound buffer, so the offset itself is passed disguised as a
    // pointer. Otherwise the result is an address inside the block kept in memory.
    return block.empty() ? reinterpret_cast<const void*>(offset) : static_cast<const void*>(block.data() + offset);
}

}  // namespace

// The index refers to the lightmap library, not to the model's own lightmaps. An index out of
// range or an entry whose texture is not enabled gives null, and the group is drawn without a
// lightmap.
TGLLibMaterial* TGLBaseMesh::lightmapMaterial(int index) const {
    TGLMaterialLibrary* lib = lightmapLibrary_.get();
    if (!lib || index < 0 || index >= lib->Materials().Count()) return nullptr;
    TGLLibMaterial& lm = lib->Materials()[index];
    return lm.Material.Texture.Enabled() ? &lm : nullptr;
}

void TGLBaseMesh::drawForSelection(const TMeshObject& m, const Compiled& c) const {
    // Edited since the snapshot: the lists may no longer match it, and the
    // next structure change compiles them again.
    const size_t n = m.Vertices.size();
    if (n != c.vertexCount) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m.Vertices.data());
    switch (m.Mode) {
        case TMeshObjectMode::momTriangles:
            // Rounded down to whole triangles: 8 vertices draw 6.
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(n / 3 * 3));
            break;
        case TMeshObjectMode::momTriangleStrip:
            if (n >= 3) glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(n));
            break;
        case TMeshObjectMode::momFaceGroups:
            for (size_t g = 0; g < c.groups.size() && g < m.FaceGroups.size(); ++g) {
                const std::vector<uint32_t>& idx = m.FaceGroups[g].VertexIndices;
                // A zero count means the group was left out at compile time. The indices are
                // tested again because they are read from the live list, which may have been
                // edited since.
                if (c.groups[g].count == 0 || idx.empty() ||
                    !std::all_of(idx.begin(), idx.end(), [n](uint32_t v) { return v < n; }))
                    continue;
                glDrawElements(glModeOf(m.FaceGroups[g].Mode), static_cast<GLsizei>(idx.size()), GL_UNSIGNED_INT,
                               idx.data());
            }
            break;
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

void TGLBaseMesh::BuildList(TGLRenderContextInfo& rci) {
    // The size test also catches mesh objects added or removed without a call to StructureChanged,
    // since compiled_ is indexed by the same i below.
    if (!compiledValid_ || compiled_.size() != model_.MeshObjects.size()) compile();
    const bool materials = useMeshMaterials_ && materialLibrary_ && !rci.ignoreMaterials && !rci.selecting;
    const bool lightmaps = lightmapLibrary_ && gl::has(gl::Group::Multitexture) && !rci.ignoreMaterials && !rci.selecting;

    for (size_t i = 0; i < model_.MeshObjects.size(); ++i) {
        const TMeshObject& m = model_.MeshObjects[i];
        const Compiled& c = compiled_[i];
        if (!m.Visible || c.vertexCount == 0) continue;
        if (rci.selecting) {
            drawForSelection(m, c);
            continue;
        }
        const bool vbo = bool(c.vertexBuffer);
        const std::vector<uint8_t> inBuffer;
        const std::vector<uint8_t>& block = vbo ? inBuffer : c.vertexData;
        // Must come before the pointer calls: GL ties each array to the buffer bound at the moment
        // its pointer is set.
        if (vbo) gl::BindBuffer(GL_ARRAY_BUFFER, c.vertexBuffer.name());
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, at(block, 0));
        if (c.normals) {
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, 0, at(block, c.normalsOffset));
        }
        if (c.tex) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            // Texture coordinates are stored as three floats, of which GL takes two, so the stride
            // has to skip the third.
            glTexCoordPointer(2, GL_FLOAT, sizeof(TAffineVector), at(block, c.texOffset));
        }
        if (c.colours) {
            // Vertex colours drive the material here, which overwrites the ambient and diffuse
            // colours and leaves the current colour undefined. The saved state, popped after the
            // object, keeps that from reaching the next one.
            glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT);
            glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(4, GL_FLOAT, 0, at(block, c.colourOffset));
        }
        // Lightmap coordinates feed the second unit; the texture there is
        // chosen per face group.
        const bool lit = lightmaps && c.lightmap &&
                         std::any_of(c.groups.begin(), c.groups.end(),
                                     [&](const CompiledGroup& g) { return lightmapMaterial(g.lightMapIndex); });
        if (lit) {
            gl::ClientActiveTexture(GL_TEXTURE1);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, at(block, c.lightmapOffset));
            // Back to the first unit, so that later texture coordinate calls, here or in a
            // material, do not land on the lightmap's array.
            gl::ClientActiveTexture(GL_TEXTURE0);
        }
        switch (m.Mode) {
            case TMeshObjectMode::momTriangles:
                glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(c.vertexCount / 3 * 3));
                countDraw(GL_TRIANGLES, c.vertexCount / 3 * 3);
                break;
            case TMeshObjectMode::momTriangleStrip:
                if (c.vertexCount >= 3) {
                    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(c.vertexCount));
                    countDraw(GL_TRIANGLE_STRIP, c.vertexCount);
                }
                break;
            case TMeshObjectMode::momFaceGroups: {
                if (c.indexBuffer) gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.indexBuffer.name());
                const auto* indexBytes = reinterpret_cast<const uint8_t*>(c.indexData.data());
                for (size_t g = 0; g < c.groups.size(); ++g) {
                    const CompiledGroup& fg = c.groups[g];
                    if (fg.count == 0) continue;
                    // With an index buffer bound GL wants a byte offset into it; without one, an
                    // address in the indices kept in memory.
                    const void* idx = c.indexBuffer ? reinterpret_cast<const void*>(fg.offset)
                                                    : static_cast<const void*>(indexBytes + fg.offset);
                    TGLLibMaterial* mat = materials ? faceGroupMaterial(i, g) : nullptr;
                    TGLLibMaterial* lightmap = lit ? lightmapMaterial(fg.lightMapIndex) : nullptr;
                    const bool flat = fg.mode == TFaceGroupMeshMode::fgmmFlatTriangles;
                    if (flat) glShadeModel(GL_FLAT);
                    if (lightmap) {
                        // Pushed before the material, popped after it: the
                        // saved texture state covers every unit and the
                        // active unit selector.
                        glPushAttrib(GL_TEXTURE_BIT | GL_ENABLE_BIT);
                        gl::ActiveTexture(GL_TEXTURE1);
                        if (lightmap->Material.Texture.applyToActiveUnit())
                            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
                        gl::ActiveTexture(GL_TEXTURE0);
                    }
                    if (mat) mat->Apply(rci);
                    // The group is drawn once, and again for as long as the material's UnApply
                    // asks for another pass. Without a material the loop ends after one drawing.
                    do {
                        glDrawElements(glModeOf(fg.mode), static_cast<GLsizei>(fg.count), GL_UNSIGNED_INT, idx);
                        countDraw(glModeOf(fg.mode), fg.count);
                    } while (mat && mat->UnApply(rci));
                    if (lightmap) glPopAttrib();
                    // Returns to smooth shading straight away, since the next group may not be
                    // flat and sets no shade model itself.
                    if (flat) glShadeModel(GL_SMOOTH);
                }
                if (c.indexBuffer) gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
                break;
            }
        }
        // Takes down the arrays enabled above under the same conditions. One left enabled would
        // make the next object read through a pointer that belongs to this one.
        glDisableClientState(GL_VERTEX_ARRAY);
        if (c.normals) glDisableClientState(GL_NORMAL_ARRAY);
        if (c.tex) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        if (lit) {
            gl::ClientActiveTexture(GL_TEXTURE1);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            gl::ClientActiveTexture(GL_TEXTURE0);
        }
        if (c.colours) {
            glDisableClientState(GL_COLOR_ARRAY);
            glPopAttrib();
        }
        if (vbo) gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

void TGLBaseMesh::AssignMesh(const TGLBaseMesh& from) {
    // Copying a mesh onto itself would otherwise empty its model on the next line.
    if (&from == this) return;
    Model() = TMeshModel();
    SetNormalsOrientation(from.NormalsOrientation());  // nothing to flip yet
    // The copied vertices and normals already carry the source's centring, scaling and
    // orientation, so PrepareMesh is not run, which would apply them a second time. The settings
    // copied below matter for later loads.
    Model() = from.Model();
    SetUseMeshMaterials(from.UseMeshMaterials());
    AutoCentering = from.AutoCentering;
    AutoScaling = from.AutoScaling;
    SetMaterialLibrary(from.MaterialLibrary());
    SetLightmapLibrary(from.LightmapLibrary());
    // Needed even after the setters, which may return early on equal values or refresh only the
    // material cache, leaving the old geometry compiled.
    StructureChanged();
}

}  // namespace tv

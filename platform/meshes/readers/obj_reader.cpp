// Wavefront OBJ models with their MTL material libraries, and the Stripe
// variant (".objf") whose "t" statements start a triangle strip and whose
// "q" statements continue it.
//
// Each group ("g" or "o") becomes one mesh object; inside it, faces are kept
// in one face group per material ("usemtl"), every strip in a face group of
// its own. OBJ indexes positions, texture coordinates and normals separately;
// the mesh model has one index per corner, so every distinct combination of
// the three becomes one vertex of the mesh object. A backslash ending a line
// continues the statement on the next line.
#include <algorithm>
#include <unordered_map>

#include "platform/files/file_access.h"
#include "platform/os/processors.h"
#include "platform/meshes/readers/obj_corner.h"
#include "platform/meshes/readers/obj_read_ahead.h"
#include "platform/meshes/readers/obj_reader.h"
#include "platform/meshes/readers/reader_support.h"
#include "platform/meshes/readers/text_tokenizer.h"
#include "platform/meshes/vector_file.h"

namespace tv {

namespace {

using readers::obj::Corner;
using readers::obj::parseCorner;

// The mesh object of one group while it is being filled.
struct Group {
    size_t mesh = 0;  // index into the model's mesh objects
    // Corner combinations already made into vertices: the first per position
    // index, then a chain through `links`.
    std::vector<int32_t> firstByPosition;
    struct Link {
        uint32_t vt, vn, vertex;
        int32_t next;
    };
    std::vector<Link> links;
    std::string material;
    int faceGroup = -1;  // the triangle face group of `material`, once made
};

class ObjParser {
public:
    ObjParser(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out)
        : t_(bytes, fileName), fileName_(fileName), model_(out) {}

    void run() {
        while (t_.nextLine()) statement();
        finish();
    }

    // The text read ahead in chunks of `chunkBytes` on up to `threads`
    // threads, then taken in order.
    void runAhead(size_t chunkBytes, int threads) {
        const char* text = t_.data();
        const size_t size = t_.offset() + t_.remaining();
        int firstLine = 1;
        readers::obj::readAhead(text, size, chunkBytes, threads, [&](readers::obj::Chunk& c) {
            textLeft_ = size - c.begin;
            const TAffineVector *p = c.positions.data(), *tc = c.texCoords.data(), *n = c.normals.data();
            const int32_t* corner = c.corners.data();
            size_t face = 0;
            for (const readers::obj::Run& r : c.runs) {
                switch (r.kind) {
                    case readers::obj::Statement::Positions:
                        positions_.insert(positions_.end(), p, p + r.count);
                        p += r.count;
                        break;
                    case readers::obj::Statement::TexCoords:
                        texCoords_.insert(texCoords_.end(), tc, tc + r.count);
                        tc += r.count;
                        break;
                    case readers::obj::Statement::Normals:
                        normals_.insert(normals_.end(), n, n + r.count);
                        n += r.count;
                        break;
                    case readers::obj::Statement::Faces:
                    {
                        // Nothing but faces in the run: one group throughout.
                        Group& g = currentGroup();
                        TMeshObject& mesh = model_.MeshObjects[g.mesh];
                        for (uint32_t k = 0; k < r.count; ++k, ++face) {
                            const uint32_t corners = c.faceCorners[face];
                            corners_.clear();
                            uint32_t v, vt, vn, i = 0;
                            for (; i < corners && resolved(corner + 3 * i, v, vt, vn); ++i)
                                corners_.push_back(vertexAt(g, mesh, v, vt, vn));
                            corner += 3 * size_t(corners);
                            if (i == corners) {
                                faceOfCorners();
                                continue;
                            }
                            // The reader's own reading of the line says what is
                            // wrong (the corners before are found made).
                            size_t at;
                            int line;
                            readers::obj::locateFace(text, c, face, at, line);
                            t_.seekLine(at, firstLine + line - 1);
                            statement();
                        }
                        break;
                    }
                    case readers::obj::Statement::Other:
                        t_.seekLine(r.offset, firstLine + r.line - 1);
                        statement();
                        break;
                }
            }
            firstLine += c.lines;
        });
        finish();
    }

private:
    // One statement, from the start of its line.
    void statement() {
        std::string_view key = t_.word();
        if (key.empty() || key[0] == '#') return;
        if (key == "v") vertex();
        else if (key == "vt") texCoord();
        else if (key == "vn") normal();
        else if (key == "f" || key == "fo") face();
        else if (key == "t") strip(true);
        else if (key == "q") strip(false);
        else if (key == "g" || key == "o") selectGroup(std::string(t_.rest()));
        else if (key == "usemtl") useMaterial(std::string(t_.rest()));
        else if (key == "mtllib") materialLibraries();
        // Everything else (smoothing groups, points, lines, free-form
        // geometry) draws nothing here.
    }

    void vertex() {
        float x = t_.wordFloat("vertex x"), y = t_.wordFloat("vertex y"), z = t_.wordFloat("vertex z");
        positions_.push_back({x, y, z});
        // "v x y z r g b" (a common extension) or "v x y z w".
        std::string_view a = t_.word();
        if (a.empty()) return;
        std::string_view b = t_.word(), c = t_.word();
        if (b.empty()) return;  // a weight: positions are not homogeneous here
        float r, g, bl;
        if (!TextTokenizer::parseFloat(a, r) || !TextTokenizer::parseFloat(b, g) ||
            !TextTokenizer::parseFloat(c, bl))
            t_.error("vertex colour is not three numbers");
        colours_.resize(positions_.size() - 1, TColorVector{1, 1, 1, 1});
        colours_.push_back({r, g, bl, 1});
    }
    void texCoord() {
        float s = t_.wordFloat("texture coordinate s");
        float tt = t_.wordFloatOr(0, "texture coordinate t");
        float r = t_.wordFloatOr(0, "texture coordinate r");
        texCoords_.push_back({s, tt, r});
    }
    void normal() {
        float x = t_.wordFloat("normal x"), y = t_.wordFloat("normal y"), z = t_.wordFloat("normal z");
        normals_.push_back({x, y, z});
    }

    // A 1-based or relative index into a list of `count` elements, as 0-based.
    uint32_t resolve(int64_t idx, size_t count, const char* what) {
        int64_t r = idx > 0 ? idx - 1 : static_cast<int64_t>(count) + idx;
        if (idx == 0 || r < 0 || r >= static_cast<int64_t>(count)) [[unlikely]]
            badIndex(idx, count, what);
        return static_cast<uint32_t>(r);
    }
    [[noreturn, gnu::noinline, gnu::cold]] void badIndex(int64_t idx, size_t count, const char* what) {
        t_.error(std::string("face refers to ") + what + " " + std::to_string(idx) + " but " + std::to_string(count) +
                 " are defined at this point");
    }

    uint32_t vertexFor(const Corner& c) {
        Group& g = currentGroup();
        uint32_t v = resolve(c.v, positions_.size(), "vertex");
        uint32_t vt = c.vt ? resolve(c.vt, texCoords_.size(), "texture coordinate") + 1 : 0;
        uint32_t vn = c.vn ? resolve(c.vn, normals_.size(), "normal") + 1 : 0;
        return vertexAt(g, model_.MeshObjects[g.mesh], v, vt, vn);
    }

    // A corner read ahead (v, vt, vn as written) resolved as vertexFor does;
    // false when it names an element not defined so far.
    bool resolved(const int32_t* c, uint32_t& v, uint32_t& vt, uint32_t& vn) const {
        auto at = [](int64_t idx, size_t count, uint32_t& out) {
            const int64_t r = idx > 0 ? idx - 1 : static_cast<int64_t>(count) + idx;
            out = static_cast<uint32_t>(r);
            return idx != 0 && r >= 0 && r < static_cast<int64_t>(count);
        };
        if (!at(c[0], positions_.size(), v)) return false;
        vt = vn = 0;
        if (c[1] && !at(c[1], texCoords_.size(), vt)) return false;
        if (c[2] && !at(c[2], normals_.size(), vn)) return false;
        vt += c[1] != 0;
        vn += c[2] != 0;
        return true;
    }

    // The vertex of position v, texture coordinate vt and normal vn (both
    // 1-based, 0: none) in the group's mesh object, made when new.
    uint32_t vertexAt(Group& g, TMeshObject& mesh, uint32_t v, uint32_t vt, uint32_t vn) {
        if (g.firstByPosition.size() <= v) g.firstByPosition.resize(positions_.size(), -1);
        for (int32_t l = g.firstByPosition[v]; l >= 0; l = g.links[static_cast<size_t>(l)].next) {
            const Group::Link& link = g.links[static_cast<size_t>(l)];
            if (link.vt == vt && link.vn == vn) return link.vertex;
        }
        uint32_t index = static_cast<uint32_t>(mesh.Vertices.size());
        g.links.push_back({vt, vn, index, g.firstByPosition[v]});
        g.firstByPosition[v] = static_cast<int32_t>(g.links.size() - 1);
        mesh.Vertices.push_back(positions_[v]);
        if (!colours_.empty()) {
            // Vertices made before the first coloured position are white,
            // as their positions are.
            mesh.Colors.resize(index, TColorVector{1, 1, 1, 1});
            mesh.Colors.push_back(v < colours_.size() ? colours_[v] : TColorVector{1, 1, 1, 1});
        }
        // Texture coordinates and normals are kept for every vertex once any
        // corner of the mesh object has them.
        // They take the room made for the positions, if any.
        if (vt || !mesh.TexCoords.empty()) {
            if (mesh.TexCoords.empty()) mesh.TexCoords.reserve(mesh.Vertices.capacity());
            mesh.TexCoords.resize(index, TAffineVector{0, 0, 0});
            mesh.TexCoords.push_back(vt ? texCoords_[vt - 1] : TAffineVector{0, 0, 0});
        }
        if (vn || !mesh.Normals.empty()) {
            if (mesh.Normals.empty()) mesh.Normals.reserve(mesh.Vertices.capacity());
            mesh.Normals.resize(index, TAffineVector{0, 0, 0});
            mesh.Normals.push_back(vn ? normals_[vn - 1] : TAffineVector{0, 0, 0});
            if (!vn) missingNormals_ = true;
        }
        return index;
    }

    void readCorners() {
        corners_.clear();
        const char* end = t_.data() + t_.offset() + t_.remaining();
        for (;;) {
            // Straight from the text; a corner that does not end its token
            // is read again as a token, which fails with its message.
            const char* p = t_.tokenStart();
            if (p == end || tokenizer_detail::classOf(*p) != 0) break;
            Corner c;
            if (parseCorner(p, end, c)) {
                t_.moveTo(p);
            } else {
                const std::string_view tok = t_.word();
                if (!parseCorner(tok, c))
                    t_.error("face corner \"" + std::string(tok.substr(0, 40)) + "\" is not an index");
            }
            corners_.push_back(vertexFor(c));
        }
    }

    void face() {
        readCorners();
        faceOfCorners();
    }

    void faceOfCorners() {
        if (corners_.size() < 3) return;  // a face of fewer than three corners covers nothing
        Group& g = currentGroup();
        TMeshObject& mesh = model_.MeshObjects[g.mesh];
        if (g.faceGroup < 0) {
            triangleGroupIndex(mesh, g);
        }
        std::vector<uint32_t>& out = mesh.FaceGroups[static_cast<size_t>(g.faceGroup)].VertexIndices;
        if (corners_.size() == 3) {
            out.insert(out.end(), corners_.begin(), corners_.end());
            return;
        }
        // Convex faces, nearly all of them, take the fan: it covers them
        // just as well and costs nothing to find.
        const TAffineVector normal = readers::polygonNormal(mesh.Vertices, corners_);
        if (readers::isConvexPolygon(mesh.Vertices, corners_, normal)) {
            readers::appendFan(out, corners_.data(), corners_.size());
            return;
        }
        for (size_t k : readers::triangulate(mesh.Vertices, corners_, normal, earBudget_)) out.push_back(corners_[k]);
    }

    void strip(bool start) {
        readCorners();
        Group& g = currentGroup();
        TMeshObject& mesh = model_.MeshObjects[g.mesh];
        if (start || stripGroup_ < 0 || stripMesh_ != g.mesh) {
            TFaceGroup& fg = mesh.FaceGroups.emplace_back();
            fg.Mode = TFaceGroupMeshMode::fgmmTriangleStrip;
            fg.MaterialName = g.material;
            stripGroup_ = static_cast<int>(mesh.FaceGroups.size() - 1);
            stripMesh_ = g.mesh;
        }
        auto& idx = mesh.FaceGroups[static_cast<size_t>(stripGroup_)].VertexIndices;
        idx.insert(idx.end(), corners_.begin(), corners_.end());
    }

    void triangleGroupIndex(TMeshObject& mesh, Group& g) {
        for (size_t i = 0; i < mesh.FaceGroups.size(); ++i)
            if (mesh.FaceGroups[i].Mode == TFaceGroupMeshMode::fgmmTriangles &&
                mesh.FaceGroups[i].MaterialName == g.material) {
                g.faceGroup = static_cast<int>(i);
                return;
            }
        TFaceGroup& fg = mesh.FaceGroups.emplace_back();
        fg.MaterialName = g.material;
        g.faceGroup = static_cast<int>(mesh.FaceGroups.size() - 1);
        // A closed mesh has about two triangles per vertex.
        if (model_.MeshObjects.size() == 1 && mesh.FaceGroups.size() == 1)
            fg.VertexIndices.reserve(std::min(6 * positions_.size(), cornersTextCanHold()));
    }

    // A cap on what is reserved ahead for vertices and indices: a triangle
    // takes at least eight bytes of text ("f 1 2 3\n"), so the rest of the
    // text rarely holds more than three indices in eight bytes (anything
    // beyond grows as usual), and a file of many positions and few faces
    // reserves little.
    size_t cornersTextCanHold() const { return (textLeft_ ? textLeft_ : t_.remaining()) / 8 * 3; }

    // Mesh objects are made when their first face arrives, so that group
    // statements without faces leave nothing behind.
    // Looked up again only after a group or material statement.
    Group& currentGroup() { return current_ ? *current_ : findGroup(); }
    Group& findGroup() {
        auto it = groups_.find(groupName_);
        if (it == groups_.end()) {
            Group g;
            g.mesh = model_.MeshObjects.size();
            g.material = material_;
            TMeshObject& mesh = model_.MeshObjects.emplace_back();
            mesh.Name = groupName_;
            // The first mesh object of a file that lists its positions before
            // its faces usually holds about one vertex per position: room for
            // them spares the big models a regrowth and its copy at every
            // doubling.
            if (model_.MeshObjects.size() == 1) {
                mesh.Vertices.reserve(std::min(positions_.size(), cornersTextCanHold()));
                g.links.reserve(std::min(positions_.size(), cornersTextCanHold()));
            }
            mesh.Mode = TMeshObjectMode::momFaceGroups;
            it = groups_.emplace(groupName_, std::move(g)).first;
        }
        Group& g = it->second;
        if (g.material != material_) {
            g.material = material_;
            g.faceGroup = -1;
        }
        current_ = &g;
        return g;
    }

    void selectGroup(std::string name) {
        groupName_ = name.empty() ? "default" : std::move(name);
        stripGroup_ = -1;
        current_ = nullptr;
    }

    void useMaterial(std::string name) {
        material_ = std::move(name);
        stripGroup_ = -1;
        current_ = nullptr;
    }

    void materialLibraries() {
        // Several names may follow; a name with spaces is taken whole when
        // that is the only way it exists.
        std::string whole(t_.rest());
        std::vector<std::string> names;
        if (files::fileExists(readers::besideModel(fileName_, whole)) || files::fileExists(whole)) {
            names.push_back(whole);
        } else {
            TextTokenizer words(reinterpret_cast<const char*>(whole.data()), whole.size(), {});
            for (std::string_view w = words.next(); !w.empty(); w = words.next()) names.emplace_back(w);
        }
        for (const std::string& n : names) loadMaterialLibrary(n);
    }

    void loadMaterialLibrary(const std::string& name) {
        // A library that is missing leaves its materials undefined: the faces
        // still load, and draw with whatever the library of the mesh offers.
        std::string path = readers::besideModel(fileName_, name);
        if (!files::fileExists(path)) path = name;
        if (!files::fileExists(path)) return;
        std::vector<uint8_t> bytes = files::loadFile(path);
        parseMtl(bytes, path);
    }

    void parseMtl(const std::vector<uint8_t>& bytes, const std::string& path) {
        std::vector<uint8_t> joined;
        TextTokenizer m(readers::joinContinuedLines(bytes, joined) ? joined : bytes, path);
        TMeshMaterial* cur = nullptr;
        auto colour = [&](TColorVector& c) {
            std::string_view first = m.word();
            if (first == "spectral" || first == "xyz" || first.empty()) return;
            float r;
            if (!TextTokenizer::parseFloat(first, r)) m.error("colour is not a number");
            float g = m.wordFloatOr(r, "green"), b = m.wordFloatOr(g, "blue");
            c = {r, g, b, c.w};
        };
        bool haveDissolve = false;
        while (m.nextLine()) {
            std::string_view key = m.word();
            if (key.empty() || key[0] == '#') continue;
            if (key == "newmtl") {
                std::string name(m.rest());
                cur = nullptr;
                for (TMeshMaterial& mm : model_.Materials)
                    if (mm.Name == name) cur = &mm;  // a redefinition updates the first
                if (!cur) {
                    cur = &model_.Materials.emplace_back();
                    cur->Name = name;
                }
                haveDissolve = false;
                continue;
            }
            if (!cur) continue;
            if (key == "Ka") colour(cur->Ambient);
            else if (key == "Kd") colour(cur->Diffuse);
            else if (key == "Ks") colour(cur->Specular);
            else if (key == "Ke") colour(cur->Emission);
            else if (key == "Ns") {
                // OBJ's exponent runs to 1000, OpenGL's to 128.
                float ns = m.wordFloat("specular exponent");
                cur->Shininess = std::min(128.0f, std::max(0.0f, ns * 128.0f / 1000.0f));
            } else if (key == "d") {
                std::string_view v = m.word();
                if (v == "-halo") v = m.word();
                float d;
                if (!TextTokenizer::parseFloat(v, d)) m.error("dissolve is not a number");
                cur->Diffuse.w = std::min(1.0f, std::max(0.0f, d));
                haveDissolve = true;
            } else if (key == "Tr") {
                // Transparency, the opposite of dissolve; "d" wins when both are given.
                float tr = m.wordFloat("transparency");
                if (!haveDissolve) cur->Diffuse.w = std::min(1.0f, std::max(0.0f, 1.0f - tr));
            } else if (key == "map_Kd") {
                cur->TextureFile = mapFileName(m);
            }
        }
    }

    // The file name of a map statement: what follows the options, spaces kept.
    static std::string mapFileName(TextTokenizer& m) {
        static const struct {
            const char* name;
            int args;
        } kOptions[] = {{"-blendu", 1}, {"-blendv", 1}, {"-bm", 1},   {"-boost", 1}, {"-cc", 1},
                        {"-clamp", 1},  {"-imfchan", 1}, {"-mm", 2},  {"-o", 3},     {"-s", 3},
                        {"-t", 3},      {"-texres", 1},  {"-type", 1}};
        for (;;) {
            size_t before = m.offset();
            std::string_view w = m.word();
            if (w.empty()) return {};
            int args = -1;
            for (const auto& o : kOptions)
                if (w == o.name) args = o.args;
            if (args < 0) {
                // Not an option: the file name starts here.
                TextTokenizer back(m.data() + before, m.remaining() + (m.offset() - before), {});
                return std::string(back.rest());
            }
            // -o, -s and -t take one to three numbers.
            for (int i = 0; i < args; ++i) {
                size_t at = m.offset();
                std::string_view a = m.word();
                float f;
                if (i > 0 && (args == 3) && !TextTokenizer::parseFloat(a, f)) {
                    TextTokenizer back(m.data() + at, m.remaining() + (m.offset() - at), {});
                    return std::string(back.rest());
                }
            }
        }
    }

    void finish() {
        for (TMeshObject& mesh : model_.MeshObjects) {
            // Drop face groups that ended up empty (a strip statement with no corners).
            std::erase_if(mesh.FaceGroups, [](const TFaceGroup& fg) { return fg.VertexIndices.empty(); });
        }
        if (missingNormals_)
            for (TMeshObject& mesh : model_.MeshObjects)
                if (!mesh.Normals.empty()) {
                    // Some corners had normals and some had not: make them all
                    // consistent rather than leave zero normals in the mix.
                    mesh.Normals.clear();
                }
    }

    TextTokenizer t_;
    const std::string& fileName_;
    TMeshModel& model_;

    std::vector<TAffineVector> positions_, texCoords_, normals_;
    std::vector<TColorVector> colours_;
    std::unordered_map<std::string, Group> groups_;  // elements stay put as it grows
    Group* current_ = nullptr;                        // groups_[groupName_], material checked
    std::string groupName_ = "default";
    std::string material_;
    std::vector<uint32_t> corners_;
    int stripGroup_ = -1;
    size_t stripMesh_ = 0;
    bool missingNormals_ = false;
    uint64_t earBudget_ = readers::kEarClipBudget;
    size_t textLeft_ = 0;  // read ahead: the text from the chunk being taken on
};

void readObj(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out) {
    static const int threads = std::min(os::usableProcessors(), 8);
    readers::readObjText(bytes, fileName, out, threads > 1 && bytes.size() >= 2 * readers::kObjChunkBytes
                                                   ? readers::kObjChunkBytes
                                                   : 0,
                         threads);
}

const bool registeredObj = registerVectorFileFormat({"obj", "WaveFront model file", &readObj});
const bool registeredObjf = registerVectorFileFormat({"objf", "Stripe model file", &readObj});

}  // namespace

void readers::readObjText(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out,
                          size_t chunkBytes, int threads) {
    std::vector<uint8_t> joined;
    ObjParser parser(readers::joinContinuedLines(bytes, joined) ? joined : bytes, fileName, out);
    if (chunkBytes) parser.runAhead(chunkBytes, threads);
    else parser.run();
}

}  // namespace tv

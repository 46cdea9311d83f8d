// Triangular Irregular Network files: a "TIN" card, then groups from "BEGT"
// to "ENDT", each with an optional "TNAM name", "TCOL r g b" or "MAT id", a
// "VERT n" card followed by n lines "x y z [lock]", and an optional "TRI n"
// card followed by n lines of three 1-based vertex numbers. Each group
// becomes one mesh object. Z is the elevation, so every triangle is turned
// to face +Z (files do not agree on a winding); a group without triangles
// keeps its points and draws nothing.
#include "platform/meshes/readers/reader_support.h"
#include "platform/meshes/readers/text_tokenizer.h"
#include "platform/meshes/vector_file.h"

namespace tv {

namespace {

bool keyLine(TextTokenizer& t, std::string_view& key) {
    while (t.nextLine()) {
        key = t.word();
        if (!key.empty()) return true;
    }
    return false;
}

void readTin(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out) {
    TextTokenizer t(bytes, fileName);
    std::string_view key;
    if (!keyLine(t, key) || key != "TIN") t.error("not a TIN file: the first card is not \"TIN\"");
    TMeshObject* mesh = nullptr;
    while (keyLine(t, key)) {
        if (key == "BEGT") {
            if (mesh) t.error("\"BEGT\" inside a group (missing \"ENDT\")");
            mesh = &out.MeshObjects.emplace_back();
            mesh->Mode = TMeshObjectMode::momFaceGroups;
        } else if (key == "ENDT") {
            if (!mesh) t.error("\"ENDT\" without \"BEGT\"");
            if (!mesh->FaceGroups.empty()) readers::computeNormals(*mesh);
            mesh = nullptr;
        } else if (!mesh) {
            t.error("\"" + std::string(key.substr(0, 40)) + "\" outside a BEGT ... ENDT group");
        } else if (key == "TNAM") {
            mesh->Name = std::string(t.rest());
        } else if (key == "TCOL") {
            TColorVector c{t.wordFloat("red"), t.wordFloat("green"), t.wordFloat("blue"), 1};
            // Colours are written either as 0..1 or as 0..255.
            if (c.x > 1 || c.y > 1 || c.z > 1) c = {c.x / 255, c.y / 255, c.z / 255, 1};
            // One colour for the group: every vertex, also those still to come.
            mesh->Colors.assign(std::max<size_t>(mesh->Vertices.size(), 1), c);
        } else if (key == "VERT") {
            int64_t n = t.wordInt("the vertex count");
            if (n < 0) t.error("the vertex count is negative");
            t.checkCount(static_cast<uint64_t>(n), 6, "VERT");
            mesh->Vertices.reserve(mesh->Vertices.size() + static_cast<size_t>(n));
            for (int64_t i = 0; i < n; ++i) {
                if (!t.nextLine()) t.error("the file ends after " + std::to_string(i) + " of " + std::to_string(n) + " vertices");
                mesh->Vertices.push_back({t.wordFloat("vertex x"), t.wordFloat("vertex y"), t.wordFloat("vertex z")});
            }
            if (!mesh->Colors.empty()) mesh->Colors.resize(mesh->Vertices.size(), mesh->Colors.front());
        } else if (key == "TRI") {
            int64_t n = t.wordInt("the triangle count");
            if (n < 0) t.error("the triangle count is negative");
            t.checkCount(static_cast<uint64_t>(n), 6, "TRI");
            TFaceGroup& fg = readers::triangleGroupFor(*mesh, std::string());
            const std::vector<TAffineVector>& v = mesh->Vertices;
            for (int64_t i = 0; i < n; ++i) {
                if (!t.nextLine()) t.error("the file ends after " + std::to_string(i) + " of " + std::to_string(n) + " triangles");
                uint32_t c[3];
                for (uint32_t& k : c) {
                    int64_t idx = t.wordInt("a triangle's vertex number");
                    if (idx < 1 || idx > static_cast<int64_t>(v.size()))
                        t.error("triangle " + std::to_string(i + 1) + " refers to vertex " + std::to_string(idx) +
                                " but the group has " + std::to_string(v.size()));
                    k = static_cast<uint32_t>(idx - 1);
                }
                if (cross(v[c[1]] - v[c[0]], v[c[2]] - v[c[0]]).z < 0) std::swap(c[1], c[2]);
                fg.VertexIndices.insert(fg.VertexIndices.end(), {c[0], c[1], c[2]});
            }
        }
        // MAT and unknown cards carry nothing the mesh uses.
    }
    if (mesh) t.error("the last group has no \"ENDT\"");
    for (TMeshObject& m : out.MeshObjects) m.Colors.resize(m.Colors.empty() ? 0 : m.Vertices.size(), m.Colors.empty() ? TColorVector{} : m.Colors.front());
}

const bool registered = registerVectorFileFormat({"tin", "Triangular Irregular Network", &readTin});

}  // namespace

}  // namespace tv

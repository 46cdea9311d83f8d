// GNU Triangulated Surface files: a line "nv ne nf", then nv vertices
// "x y z", ne edges "a b" and nf faces "e1 e2 e3", all indices 1-based.
// Lines starting with '#' or '!' are comments. A face's corners follow its
// ordered edges: the vertex e1 shares with e2 is the second corner, so the
// right-hand rule over (v1, v2, v3) gives the side the surface faces.
// The format has no normals; smooth ones are computed.
#include "platform/meshes/readers/reader_support.h"
#include "platform/meshes/readers/text_tokenizer.h"
#include "platform/meshes/vector_file.h"

namespace tv {

namespace {

// The next line that is neither blank nor a comment; false at the end.
bool dataLine(TextTokenizer& t) {
    while (t.nextLine()) {
        if (t.lineDone()) continue;
        size_t at = t.offset();
        char c = t.data()[at];
        if (c == '#' || c == '!') continue;
        return true;
    }
    return false;
}

void readGts(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out) {
    TextTokenizer t(bytes, fileName);
    if (!dataLine(t)) t.error("the file is empty: expected the vertex, edge and face counts");
    int64_t nv = t.wordInt("the vertex count"), ne = t.wordInt("the edge count"), nf = t.wordInt("the face count");
    if (nv < 0 || ne < 0 || nf < 0) t.error("a count is negative");
    // Each record is at least a line of two or three one-digit numbers.
    t.checkCount(static_cast<uint64_t>(nv), 6, "the vertex count");
    t.checkCount(static_cast<uint64_t>(ne), 4, "the edge count");
    t.checkCount(static_cast<uint64_t>(nf), 6, "the face count");

    TMeshObject& mesh = out.MeshObjects.emplace_back();
    mesh.Mode = TMeshObjectMode::momFaceGroups;
    mesh.Vertices.reserve(static_cast<size_t>(nv));
    for (int64_t i = 0; i < nv; ++i) {
        if (!dataLine(t)) t.error("the file ends after " + std::to_string(i) + " of " + std::to_string(nv) + " vertices");
        mesh.Vertices.push_back({t.wordFloat("vertex x"), t.wordFloat("vertex y"), t.wordFloat("vertex z")});
    }
    std::vector<std::array<uint32_t, 2>> edges;
    edges.reserve(static_cast<size_t>(ne));
    for (int64_t i = 0; i < ne; ++i) {
        if (!dataLine(t)) t.error("the file ends after " + std::to_string(i) + " of " + std::to_string(ne) + " edges");
        std::array<uint32_t, 2> e{};
        for (uint32_t& v : e) {
            int64_t k = t.wordInt("an edge's vertex");
            if (k < 1 || k > nv)
                t.error("edge " + std::to_string(i + 1) + " refers to vertex " + std::to_string(k) + " of " +
                        std::to_string(nv));
            v = static_cast<uint32_t>(k - 1);
        }
        edges.push_back(e);
    }
    TFaceGroup& fg = mesh.FaceGroups.emplace_back();
    fg.VertexIndices.reserve(static_cast<size_t>(nf) * 3);
    for (int64_t i = 0; i < nf; ++i) {
        if (!dataLine(t)) t.error("the file ends after " + std::to_string(i) + " of " + std::to_string(nf) + " faces");
        std::array<uint32_t, 2> e[3];
        for (auto& edge : e) {
            int64_t k = t.wordInt("a face's edge");
            if (k < 1 || k > ne)
                t.error("face " + std::to_string(i + 1) + " refers to edge " + std::to_string(k) + " of " +
                        std::to_string(ne));
            edge = edges[static_cast<size_t>(k - 1)];
        }
        uint32_t v1, v2, v3;
        if (e[0][1] == e[1][0] || e[0][1] == e[1][1]) v1 = e[0][0], v2 = e[0][1];
        else if (e[0][0] == e[1][0] || e[0][0] == e[1][1]) v1 = e[0][1], v2 = e[0][0];
        else t.error("face " + std::to_string(i + 1) + ": its first two edges share no vertex");
        v3 = e[1][0] == v2 ? e[1][1] : e[1][0];
        bool closes = (e[2][0] == v3 && e[2][1] == v1) || (e[2][0] == v1 && e[2][1] == v3);
        if (!closes || v1 == v3) t.error("face " + std::to_string(i + 1) + ": its edges do not close a triangle");
        fg.VertexIndices.insert(fg.VertexIndices.end(), {v1, v2, v3});
    }
    readers::computeNormals(mesh);
}

const bool registered = registerVectorFileFormat({"gts", "GNU Triangulated Surface", &readGts});

}  // namespace

}  // namespace tv

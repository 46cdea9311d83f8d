// StudioModel data text files. A reference file gives bones, a bind pose and
// triangles; an animation file gives bones and many skeleton frames and no
// triangles, so it fills only the skeleton.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/meshes/mesh_model.h"
#include "platform/meshes/readers/text_tokenizer.h"
#include "platform/meshes/vector_file.h"

namespace tv {

namespace {

// Bone identifiers index the pose lists directly; beyond these limits a file
// would make the engine hold far more than it describes.
constexpr int64_t kMaxBoneId = 65535;
constexpr uint64_t kMaxPoses = uint64_t(1) << 20;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Source files may carry // comments; GoldSrc ones never do.
std::string_view withoutComment(std::string_view s) {
    const size_t c = s.find("//");
    return c == std::string_view::npos ? s : s.substr(0, c);
}

struct SmdReader {
    TextTokenizer t;
    TMeshModel& out;
    std::map<int64_t, size_t> boneIndex;  // bone id -> index into Skeleton.Bones
    int64_t maxBoneId = -1;
    std::string_view line;  // what is left of the current line, comment removed

    SmdReader(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& model)
        : t(bytes, fileName), out(model) {}

    // Moves to the next line that holds anything but blanks and comments.
    bool nextContentLine() {
        while (t.nextLine()) {
            line = trim(withoutComment(t.rest()));
            if (!line.empty()) return true;
        }
        return false;
    }
    bool isEnd() const { return line == "end"; }

    // The next blank-separated token of the current line; empty at its end.
    std::string_view word() {
        line = trim(line);
        size_t n = line.find_first_of(" \t");
        if (n == std::string_view::npos) n = line.size();
        std::string_view w = line.substr(0, n);
        line.remove_prefix(n);
        return w;
    }
    int64_t wordInt(const char* what) {
        std::string_view w = word();
        int64_t v = 0;
        if (!TextTokenizer::parseInt(w, v)) t.error(std::string("expected ") + what + ", found \"" + std::string(w) + "\"");
        return v;
    }
    float wordFloat(const char* what) {
        std::string_view w = word();
        float v = 0;
        if (!TextTokenizer::parseFloat(w, v) || !std::isfinite(v))
            t.error(std::string("expected ") + what + ", found \"" + std::string(w) + "\"");
        return v;
    }

    void readNodes() {
        std::vector<int64_t> parents;
        for (;;) {
            if (!nextContentLine()) t.error("the nodes block has no \"end\"");
            if (isEnd()) break;
            const int64_t id = wordInt("bone id");
            if (id < 0 || id > kMaxBoneId) t.error("bone id " + std::to_string(id) + " is out of range");
            std::string_view rest = trim(line);
            std::string name;
            if (!rest.empty() && rest.front() == '"') {
                const size_t close = rest.find('"', 1);
                if (close == std::string_view::npos) t.error("bone name has no closing quote");
                name = std::string(rest.substr(1, close - 1));
                rest = trim(rest.substr(close + 1));
            } else {
                const size_t sp = rest.find_first_of(" \t");
                name = std::string(rest.substr(0, sp));
                rest = sp == std::string_view::npos ? std::string_view{} : trim(rest.substr(sp));
            }
            int64_t parent = 0;
            if (!TextTokenizer::parseInt(rest, parent)) t.error("bone \"" + name + "\" has no parent id");
            if (boneIndex.count(id)) t.error("bone id " + std::to_string(id) + " is declared twice");
            boneIndex[id] = out.Skeleton.Bones.size();
            if (id > maxBoneId) maxBoneId = id;
            TSkeletonBone b;
            b.Name = name;
            b.BoneID = static_cast<int>(id);
            out.Skeleton.Bones.push_back(std::move(b));
            parents.push_back(parent);
        }
        for (size_t i = 0; i < parents.size(); ++i) {
            if (parents[i] < 0) continue;
            auto it = boneIndex.find(parents[i]);
            if (it == boneIndex.end())
                t.error("bone \"" + out.Skeleton.Bones[i].Name + "\" names parent " + std::to_string(parents[i]) +
                        ", which is not a bone");
            out.Skeleton.Bones[i].ParentIndex = static_cast<int>(it->second);
        }
        // A loop of parents would hang every walk of the tree.
        for (size_t i = 0; i < parents.size(); ++i) {
            int p = out.Skeleton.Bones[i].ParentIndex;
            for (size_t steps = 0; p >= 0; ++steps) {
                if (steps > parents.size()) t.error("bone \"" + out.Skeleton.Bones[i].Name + "\" lies on a loop of parents");
                p = out.Skeleton.Bones[static_cast<size_t>(p)].ParentIndex;
            }
        }
    }

    size_t checkedBone(int64_t id) {
        auto it = boneIndex.find(id);
        if (it == boneIndex.end()) t.error("bone " + std::to_string(id) + " is not declared in the nodes block");
        return it->second;
    }

    void readSkeleton() {
        if (maxBoneId < 0) t.error("the skeleton block comes before any bone is declared");
        const size_t slots = static_cast<size_t>(maxBoneId) + 1;
        bool inFrame = false;
        for (;;) {
            if (!nextContentLine()) t.error("the skeleton block has no \"end\"");
            if (isEnd()) break;
            std::string_view first = word();
            if (first == "time") {
                wordInt("frame time");
                if (uint64_t(out.Skeleton.Frames.size() + 1) * slots > kMaxPoses)
                    t.error("holds more skeleton poses than a model can animate");
                // Bones a frame leaves out keep the pose of the frame before.
                TSkeletonFrame f;
                if (!out.Skeleton.Frames.empty()) {
                    f = out.Skeleton.Frames.back();
                } else {
                    f.Position.assign(slots, {});
                    f.Rotation.assign(slots, {});
                }
                f.Name = "Frame " + std::to_string(out.Skeleton.Frames.size());
                out.Skeleton.Frames.push_back(std::move(f));
                inFrame = true;
                continue;
            }
            if (!inFrame) t.error("a bone pose comes before the first \"time\" line");
            int64_t id = 0;
            if (!TextTokenizer::parseInt(first, id)) t.error("expected a bone id, found \"" + std::string(first) + "\"");
            checkedBone(id);
            TSkeletonFrame& f = out.Skeleton.Frames.back();
            TAffineVector& p = f.Position[static_cast<size_t>(id)];
            TAffineVector& r = f.Rotation[static_cast<size_t>(id)];
            for (int k = 0; k < 3; ++k) p[k] = wordFloat("bone position");
            for (int k = 0; k < 3; ++k) r[k] = wordFloat("bone rotation");
        }
    }

    void readTriangles() {
        if (out.MeshObjects.empty()) {
            out.MeshObjects.emplace_back();
            out.MeshObjects.back().Name = "smd";
        }
        TMeshObject& mesh = out.MeshObjects.back();
        std::map<std::string, size_t> groupOf;
        std::map<std::string, uint32_t> vertexOf;  // identical vertex lines share one vertex
        for (;;) {
            if (!nextContentLine()) t.error("the triangles block has no \"end\"");
            if (isEnd()) break;
            const std::string material(line);
            auto g = groupOf.find(material);
            if (g == groupOf.end()) {
                g = groupOf.emplace(material, mesh.FaceGroups.size()).first;
                mesh.FaceGroups.emplace_back();
                mesh.FaceGroups.back().MaterialName = material;
                bool known = false;
                for (const TMeshMaterial& m : out.Materials) known = known || m.Name == material;
                if (!known && !material.empty()) {
                    TMeshMaterial m;
                    m.Name = material;
                    m.TextureFile = material;  // the texture's file name in these files
                    out.Materials.push_back(std::move(m));
                }
            }
            for (int corner = 0; corner < 3; ++corner) {
                if (!nextContentLine()) t.error("a triangle has fewer than three vertex lines");
                const int64_t parent = wordInt("vertex bone");
                TAffineVector pos, normal;
                for (int k = 0; k < 3; ++k) pos[k] = wordFloat("vertex position");
                for (int k = 0; k < 3; ++k) normal[k] = wordFloat("vertex normal");
                const float u = wordFloat("texture coordinate"), v = wordFloat("texture coordinate");
                std::vector<TVertexBoneWeight> weights;
                std::string_view links = word();
                if (!links.empty()) {
                    int64_t n = 0;
                    if (!TextTokenizer::parseInt(links, n) || n < 0) t.error("the link count is not a count");
                    // Each link takes at least four characters of the line.
                    if (static_cast<uint64_t>(n) > line.size() / 4) t.error("promises more links than the line holds");
                    float total = 0;
                    for (int64_t i = 0; i < n; ++i) {
                        const int64_t bone = wordInt("link bone");
                        const float w = wordFloat("link weight");
                        checkedBone(bone);
                        if (!(w > 0) || !std::isfinite(w)) continue;
                        weights.push_back({static_cast<int>(bone), w});
                        total += w;
                    }
                    if (total > 0)
                        for (TVertexBoneWeight& w : weights) w.Weight /= total;
                    else
                        weights.clear();
                }
                if (parent >= 0) checkedBone(parent);
                if (weights.empty() && parent >= 0) weights.push_back({static_cast<int>(parent), 1.0f});

                std::string key(reinterpret_cast<const char*>(&pos), sizeof pos);
                key.append(reinterpret_cast<const char*>(&normal), sizeof normal);
                key.append(reinterpret_cast<const char*>(&u), sizeof u);
                key.append(reinterpret_cast<const char*>(&v), sizeof v);
                for (const TVertexBoneWeight& w : weights) key.append(reinterpret_cast<const char*>(&w), sizeof w);
                auto [it, added] = vertexOf.try_emplace(std::move(key), static_cast<uint32_t>(mesh.Vertices.size()));
                if (added) {
                    mesh.Vertices.push_back(pos);
                    mesh.Normals.push_back(normal);
                    mesh.TexCoords.push_back({u, v, 0});
                    mesh.BoneWeights.push_back(std::move(weights));
                }
                mesh.FaceGroups[g->second].VertexIndices.push_back(it->second);
            }
        }
    }

    void skipBlock(const char* name) {
        for (;;) {
            if (!nextContentLine()) t.error(std::string("the ") + name + " block has no \"end\"");
            if (isEnd()) return;
        }
    }

    void read() {
        bool sawNodes = false;
        while (nextContentLine()) {
            const std::string_view key = word();
            if (key == "version") {
                const int64_t v = wordInt("version");
                if (v != 1) t.error("has SMD version " + std::to_string(v) + ", expected 1");
            } else if (key == "nodes") {
                if (sawNodes) t.error("has a second nodes block");
                sawNodes = true;
                readNodes();
            } else if (key == "skeleton") {
                readSkeleton();
            } else if (key == "triangles") {
                readTriangles();
            } else if (key == "vertexanimation") {
                skipBlock("vertexanimation");
            } else {
                t.error("unexpected \"" + std::string(key) + "\" outside a block");
            }
        }
        if (!sawNodes) t.error("is not an SMD file: it has no nodes block");
    }
};

void readSmd(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out) {
    SmdReader reader(bytes, fileName, out);
    reader.read();
}

}  // namespace

static const bool registered = registerVectorFileFormat({"smd", "Half-Life SMD files", &readSmd});

}  // namespace tv

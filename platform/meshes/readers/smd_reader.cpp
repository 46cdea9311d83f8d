// StudioModel data text files. A reference file gives bones, a bind pose and
// triangles; an animation file gives bones and many skeleton frames and no
// triangles, so it fills only the skeleton.
#include <algorithm>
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
// The product of frames and pose slots is held to 1048576. With the highest id 65535 each frame
// has 65536 slots, so 16 frames fit and the 17th is refused; with ids 0 to 49 it is 20971 frames.
constexpr uint64_t kMaxPoses = uint64_t(1) << 20;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Source files may carry // comments; GoldSrc ones never do.
std::string_view withoutComment(std::string_view s) {
    const char* d = s.data();
    size_t from = 0;
    while (from + 1 < s.size()) {
        // The search stops one character short of the end, so d[at + 1] below is still inside the
        // view. A lone slash is stepped over: "a/b//c" passes the slash at 1, finds the pair at 3
        // and gives "a/b".
        const void* hit = std::memchr(d + from, '/', s.size() - 1 - from);
        if (!hit) break;
        const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - d);
        if (d[at + 1] == '/') return s.substr(0, at);
        from = at + 1;
    }
    return s;
}

inline bool isSeparator(char c) { return c == ' ' || c == '\t'; }

// Blanks taken from the front only: what is left of a line was trimmed at
// its end already.
inline void skipSeparators(std::string_view& s) {
    size_t n = 0;
    while (n < s.size() && isSeparator(s[n])) ++n;
    s.remove_prefix(n);
}

// The vertices one triangles block made so far (from `base` on), found
// again by every field that makes a vertex line's key: identical vertex
// lines share one vertex. Open addressing over the vertex numbers; the keys
// are the mesh's own lists.
class VertexTable {
public:
    // `base` is the mesh's vertex count before the block, so the k-th key added here belongs to
    // vertex base + k.
    explicit VertexTable(size_t base) : base_(base) {}

    static uint64_t hashOf(const TAffineVector& pos, const TAffineVector& normal, float u, float v,
                           const std::vector<TVertexBoneWeight>& weights) {
        // The key is hashed as raw 32-bit words, the same view of it that sameBits compares, so
        // equal keys are sure to hash alike. The order of the weights counts too: the same links
        // listed in another order make another key.
        uint64_t h = 0x9E3779B97F4A7C15ull;
        auto mix = [&h](const void* p, size_t n) {
            const auto* b = static_cast<const uint8_t*>(p);
            for (size_t i = 0; i + 4 <= n; i += 4) {
                uint32_t w;
                std::memcpy(&w, b + i, 4);
                h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            }
        };
        mix(&pos, sizeof pos);
        mix(&normal, sizeof normal);
        mix(&u, sizeof u);
        mix(&v, sizeof v);
        if (!weights.empty()) mix(weights.data(), weights.size() * sizeof(TVertexBoneWeight));
        // A multiplication carries changes only upwards, and find takes the slot from the low
        // bits, so the high bits are folded down here.
        return h ^ (h >> 29);
    }
    // Comparing bits rather than values keeps 0.0 and -0.0 apart as two vertices, which agrees
    // with the hash.
    static bool sameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

    // The vertex with this key, or the number the caller is to add it as
    // (mesh.Vertices.size()) when `added` comes back true.
    uint32_t find(const TMeshObject& mesh, uint64_t hash, const TAffineVector& pos, const TAffineVector& normal,
                  float u, float v, const std::vector<TVertexBoneWeight>& weights, bool& added) {
        // At most half the slots are ever taken, so the probing below always reaches an empty slot
        // and ends. The first call finds no slots and makes 64; the 33rd key added doubles them,
        // as 33 * 2 > 64.
        if ((hashes_.size() + 1) * 2 > slots_.size()) grow();
        // Masking works as a remainder because the slot count is a power of two: 64, then doubled
        // each time.
        const size_t mask = slots_.size() - 1;
        const float uv[2] = {u, v};
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const uint32_t s = slots_[i];
            // A slot holds the vertex's place in hashes_ plus one, so that zero can mean empty.
            if (s == 0) {
                slots_[i] = static_cast<uint32_t>(hashes_.size()) + 1;
                hashes_.push_back(hash);
                added = true;
                // The number is given out before the vertex exists. The caller must append it to
                // all the mesh's vertex lists before the next call, or later lookups would read
                // the wrong entries or run past the end.
                return static_cast<uint32_t>(base_ + hashes_.size() - 1);
            }
            // Comparing the stored hashes first spares most probes a visit to the mesh's lists.
            // Equal hashes alone prove nothing, so the full key is compared below.
            if (hashes_[s - 1] != hash) continue;
            const size_t k = base_ + s - 1;
            const TAffineVector& t = mesh.TexCoords[k];
            // Only two coordinates are compared, since readTriangles stores zero as the third for
            // each vertex it adds.
            const float tuv[2] = {t.x, t.y};
            const std::vector<TVertexBoneWeight>& w = mesh.BoneWeights[k];
            if (sameBits(&mesh.Vertices[k], &pos, sizeof pos) && sameBits(&mesh.Normals[k], &normal, sizeof normal) &&
                sameBits(tuv, uv, sizeof uv) && w.size() == weights.size() &&
                (w.empty() || sameBits(w.data(), weights.data(), w.size() * sizeof(TVertexBoneWeight)))) {
                added = false;
                return static_cast<uint32_t>(k);
            }
        }
    }

private:
    void grow() {
        // Slots depend on the mask, so doubling clears them and places every key anew. The kept
        // hashes are enough for that, and no key needs comparing because all of them are already
        // distinct.
        slots_.assign(std::max<size_t>(64, slots_.size() * 2), 0);
        const size_t mask = slots_.size() - 1;
        for (size_t k = 0; k < hashes_.size(); ++k) {
            size_t i = hashes_[k] & mask;
            while (slots_[i]) i = (i + 1) & mask;
            slots_[i] = static_cast<uint32_t>(k) + 1;
        }
    }
    size_t base_;
    std::vector<uint32_t> slots_;
    std::vector<uint64_t> hashes_;  // by vertex from base_
};

struct SmdReader {
    TextTokenizer t;
    TMeshModel& out;
    std::map<int64_t, size_t> boneIndex;  // bone id -> index into Skeleton.Bones
    std::vector<int32_t> boneSlot;        // the same by id (-1: none), for the per-vertex lookups
    // Stays -1 until a bone is declared, which is how readSkeleton knows that no nodes came before
    // it.
    int64_t maxBoneId = -1;
    std::string_view line;  // what is left of the current line, comment removed

    SmdReader(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& model)
        : t(bytes, fileName), out(model) {}

    // Moves to the next line that holds anything but blanks and comments.
    bool nextContentLine() {
        while (t.nextLine()) {
            // The comment goes first and the blanks second, so blanks standing before a comment
            // are trimmed as well and a line holding only a comment counts as empty.
            line = trim(withoutComment(t.rest()));
            if (!line.empty()) return true;
        }
        return false;
    }
    bool isEnd() const { return line == "end"; }

    // The next blank-separated token of the current line; empty at its end.
    std::string_view word() {
        skipSeparators(line);
        size_t n = 0;
        while (n < line.size() && !isSeparator(line[n])) ++n;
        std::string_view w = line.substr(0, n);
        line.remove_prefix(n);
        return w;
    }
    int64_t wordInt(const char* what) {
        // The common case straight from the text: a few digits, perhaps
        // after a '-', ending where the token does.
        skipSeparators(line);
        {
            // Starts at 1 after a minus sign and at 0 otherwise; `first` keeps that value and
            // later serves as the sign. "-5" gives first = 1 and v = 5, and returns -5.
            size_t i = !line.empty() && line[0] == '-';
            int64_t v = 0;
            const size_t first = i;
            while (i < line.size() && i - first < 18 && unsigned(line[i] - '0') < 10) v = v * 10 + (line[i++] - '0');
            // At least one digit must have been read and the token must end here. At most 18
            // digits are taken, which cannot overflow 64 bits; a longer number, or one like "12a",
            // falls through with `line` still at the token's start.
            if (i > first && (i == line.size() || isSeparator(line[i]))) {
                line.remove_prefix(i);
                return first ? -v : v;
            }
        }
        std::string_view w = word();
        int64_t v = 0;
        if (!TextTokenizer::parseInt(w, v)) t.error(std::string("expected ") + what + ", found \"" + std::string(w) + "\"");
        return v;
    }
    float wordFloat(const char* what) {
        // The common case straight from the text: a plain number that ends
        // where the token does.
        skipSeparators(line);
        if (!line.empty()) {
            float v = 0;
            const char* end = line.data() + line.size();
            // The scanners are given the end of the whole text, not of the line, so they may read
            // on beyond the line. This needs `line` to be a view into the tokenizer's own text and
            // not a copy.
            const char* textEnd = t.data() + t.offset() + t.remaining();
            const char* q = tokenizer_detail::eightCharDecimal(line.data(), textEnd, v);
            if (!q) q = TextTokenizer::scanFloat(line.data(), textEnd, v);
            // The number counts only if it stops within the line and at a blank or the line's end.
            // One that ran on past `end`, was followed by other characters or is not finite is
            // read again below as a whole token.
            if (q && q <= end && (q == end || isSeparator(*q)) && std::isfinite(v)) {
                line.remove_prefix(static_cast<size_t>(q - line.data()));
                return v;
            }
        }
        std::string_view w = word();
        float v = 0;
        if (!TextTokenizer::parseFloat(w, v) || !std::isfinite(v))
            t.error(std::string("expected ") + what + ", found \"" + std::string(w) + "\"");
        return v;
    }

    // The eight numbers of a vertex line after its bone: position, normal,
    // texture coordinate. The common shape is read on pointers kept in
    // registers; any field that is not is read by wordFloat from where the
    // fast reading stopped, with wordFloat's own message when it fails.
    void vertexFields(float (&f)[8]) {
        static const char* const kWhat[8] = {"vertex position", "vertex position", "vertex position",
                                             "vertex normal",   "vertex normal",   "vertex normal",
                                             "texture coordinate", "texture coordinate"};
        // `line` is not kept up to date while these pointers move, so it has to be set again
        // before wordFloat is called and before returning.
        const char* p = line.data();
        const char* e = p + line.size();
        const char* textEnd = t.data() + t.offset() + t.remaining();
        for (int k = 0; k < 8; ++k) {
            while (p < e && isSeparator(*p)) ++p;
            float v = 0;
            const char* q = p < e ? tokenizer_detail::eightCharDecimal(p, textEnd, v) : nullptr;
            if (!q && p < e) q = TextTokenizer::scanFloat(p, textEnd, v);
            if (q && q <= e && (q == e || isSeparator(*q)) && std::isfinite(v)) {
                f[k] = v;
                p = q;
                continue;
            }
            // p stands at the field that could not be read fast, or at the end of a line that is
            // too short. wordFloat continues from there, and the pointers are then taken from what
            // it left.
            line = std::string_view(p, static_cast<size_t>(e - p));
            f[k] = wordFloat(kWhat[k]);
            p = line.data();
            e = p + line.size();
        }
        // What remains, the optional link count and links, is handed back for readTriangles to
        // read with word.
        line = std::string_view(p, static_cast<size_t>(e - p));
    }

    void readNodes() {
        // Parent ids wait here until the block ends, because a bone may name a parent declared
        // after it. Entry i belongs to Skeleton.Bones[i], which requires the bone list to be empty
        // when the block begins.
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
                // When no blank follows, sp is npos and the whole rest becomes the name; nothing
                // is then left for the parent id.
                name = std::string(rest.substr(0, sp));
                rest = sp == std::string_view::npos ? std::string_view{} : trim(rest.substr(sp));
            }
            int64_t parent = 0;
            if (!TextTokenizer::parseInt(rest, parent)) t.error("bone \"" + name + "\" has no parent id");
            if (boneIndex.count(id)) t.error("bone id " + std::to_string(id) + " is declared twice");
            // Taken before the push_back below, so the size is the index the new bone will get.
            boneIndex[id] = out.Skeleton.Bones.size();
            if (id > maxBoneId) maxBoneId = id;
            TSkeletonBone b;
            b.Name = name;
            b.BoneID = static_cast<int>(id);
            out.Skeleton.Bones.push_back(std::move(b));
            parents.push_back(parent);
        }
        for (size_t i = 0; i < parents.size(); ++i) {
            // A negative parent marks a root, whose ParentIndex keeps its default.
            if (parents[i] < 0) continue;
            auto it = boneIndex.find(parents[i]);
            if (it == boneIndex.end())
                t.error("bone \"" + out.Skeleton.Bones[i].Name + "\" names parent " + std::to_string(parents[i]) +
                        ", which is not a bone");
            // Ids may have gaps and come in any order, so the parent's id is turned into its
            // position in Bones.
            out.Skeleton.Bones[i].ParentIndex = static_cast<int>(it->second);
        }
        // A loop of parents would hang every walk of the tree.
        for (size_t i = 0; i < parents.size(); ++i) {
            int p = out.Skeleton.Bones[i].ParentIndex;
            // Without a loop a bone has fewer ancestors than there are bones, so more steps than
            // bones prove one. Two bones naming each other never reach a negative parent and are
            // caught at step 3; a bone naming itself is caught the same way.
            for (size_t steps = 0; p >= 0; ++steps) {
                if (steps > parents.size()) t.error("bone \"" + out.Skeleton.Bones[i].Name + "\" lies on a loop of parents");
                p = out.Skeleton.Bones[static_cast<size_t>(p)].ParentIndex;
            }
        }
        // Ids are at most kMaxBoneId: a table by id is small.
        boneSlot.assign(static_cast<size_t>(maxBoneId + 1), -1);
        // Ids 0 and 5 alone give six entries, of which 1 to 4 stay -1 and are refused by
        // checkedBone.
        for (const auto& [id, index] : boneIndex) boneSlot[static_cast<size_t>(id)] = static_cast<int32_t>(index);
    }

    // Returns the bone's index in Skeleton.Bones, but the calls here use it only as a check: poses
    // and weights are stored by bone id, not by that index. An id that passes is also within every
    // pose list, as those have maxBoneId + 1 entries.
    size_t checkedBone(int64_t id) {
        if (id < 0 || id >= static_cast<int64_t>(boneSlot.size()) || boneSlot[static_cast<size_t>(id)] < 0)
            t.error("bone " + std::to_string(id) + " is not declared in the nodes block");
        return static_cast<size_t>(boneSlot[static_cast<size_t>(id)]);
    }

    void readSkeleton() {
        if (maxBoneId < 0) t.error("the skeleton block comes before any bone is declared");
        // Poses are indexed by id, so each frame has a slot for every number up to the highest id,
        // including numbers no bone uses.
        const size_t slots = static_cast<size_t>(maxBoneId) + 1;
        // Starts false for each skeleton block, so a later block needs its own "time" line even
        // though frames already exist.
        bool inFrame = false;
        for (;;) {
            if (!nextContentLine()) t.error("the skeleton block has no \"end\"");
            if (isEnd()) break;
            std::string_view first = word();
            if (first == "time") {
                // The time must be a number but is not kept: frames follow one another in the
                // order of their lines.
                wordInt("frame time");
                if (uint64_t(out.Skeleton.Frames.size() + 1) * slots > kMaxPoses)
                    t.error("holds more skeleton poses than a model can animate");
                // Bones a frame leaves out keep the pose of the frame before.
                TSkeletonFrame f;
                if (!out.Skeleton.Frames.empty()) {
                    // The whole previous frame is copied, and the pose lines that follow overwrite
                    // only the bones they name. The first frame has nothing to copy and starts
                    // with all poses at their default.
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
            // The reference lasts only for this line, since the next "time" line may move the
            // frames when it appends one.
            TSkeletonFrame& f = out.Skeleton.Frames.back();
            TAffineVector& p = f.Position[static_cast<size_t>(id)];
            TAffineVector& r = f.Rotation[static_cast<size_t>(id)];
            for (int k = 0; k < 3; ++k) p[k] = wordFloat("bone position");
            for (int k = 0; k < 3; ++k) r[k] = wordFloat("bone rotation");
        }
    }

    void readTriangles() {
        // A further triangles block adds to the same mesh instead of making another.
        if (out.MeshObjects.empty()) {
            out.MeshObjects.emplace_back();
            out.MeshObjects.back().Name = "smd";
        }
        TMeshObject& mesh = out.MeshObjects.back();
        // Material to face group, for this block only: a later block opens new groups even for
        // materials used before, just as it does not share vertices with earlier blocks.
        std::map<std::string, size_t> groupOf;
        VertexTable vertexOf(mesh.Vertices.size());
        std::vector<TVertexBoneWeight> weights;
        std::string lastMaterial;
        size_t lastGroup = 0;
        bool haveLast = false;
        for (;;) {
            if (!nextContentLine()) t.error("the triangles block has no \"end\"");
            // "end" closes the block only where a material line is due. Within a triangle it is
            // read as a vertex line and fails there.
            if (isEnd()) break;
            // Triangles come in long runs of one material.
            if (!haveLast || line != lastMaterial) {
            // The whole line is the material name, blanks inside it included. It is copied because
            // `line` moves on with the vertex lines.
            const std::string material(line);
            auto g = groupOf.find(material);
            if (g == groupOf.end()) {
                // The group is remembered by index, because a reference would dangle once
                // FaceGroups grows.
                g = groupOf.emplace(material, mesh.FaceGroups.size()).first;
                mesh.FaceGroups.emplace_back();
                mesh.FaceGroups.back().MaterialName = material;
                bool known = false;
                // The material list may already hold this name, for instance from an earlier
                // triangles block, and should not get it twice. The search runs only when a new
                // group is made.
                for (const TMeshMaterial& m : out.Materials) known = known || m.Name == material;
                if (!known && !material.empty()) {
                    TMeshMaterial m;
                    m.Name = material;
                    m.TextureFile = material;  // the texture's file name in these files
                    out.Materials.push_back(std::move(m));
                }
            }
            lastMaterial = material;
            lastGroup = g->second;
            haveLast = true;
            }
            for (int corner = 0; corner < 3; ++corner) {
                if (!nextContentLine()) t.error("a triangle has fewer than three vertex lines");
                const int64_t parent = wordInt("vertex bone");
                float fields[8];
                vertexFields(fields);
                const TAffineVector pos{fields[0], fields[1], fields[2]}, normal{fields[3], fields[4], fields[5]};
                const float u = fields[6], v = fields[7];
                // One list is reused for all vertices to save allocations, so it must be emptied
                // before each.
                weights.clear();
                // The link count is optional: a line that ends after the texture coordinate has no
                // links and takes its weight from the vertex bone below.
                std::string_view links = word();
                if (!links.empty()) {
                    int64_t n = 0;
                    // Nearly always "0" or "1".
                    if (links.size() == 1 && unsigned(links[0] - '0') < 10) n = links[0] - '0';
                    else if (!TextTokenizer::parseInt(links, n) || n < 0) t.error("the link count is not a count");
                    // Each link takes at least four characters of the line.
                    if (static_cast<uint64_t>(n) > line.size() / 4) t.error("promises more links than the line holds");
                    float total = 0;
                    for (int64_t i = 0; i < n; ++i) {
                        const int64_t bone = wordInt("link bone");
                        const float w = wordFloat("link weight");
                        // Checked before the weight is looked at, so an undeclared bone is an
                        // error even in a link that would be dropped for having no weight.
                        checkedBone(bone);
                        if (!(w > 0) || !std::isfinite(w)) continue;
                        weights.push_back({static_cast<int>(bone), w});
                        total += w;
                    }
                    // Weights are divided by their sum, so links of 2 and 6 become 0.25 and 0.75.
                    // When no link had a positive weight the list stays empty and the vertex bone
                    // takes over.
                    if (total > 0)
                        for (TVertexBoneWeight& w : weights) w.Weight /= total;
                    else
                        weights.clear();
                }
                // The vertex bone must exist even when links replace it. A negative one is
                // accepted, and without links it leaves the vertex with no weights at all.
                if (parent >= 0) checkedBone(parent);
                if (weights.empty() && parent >= 0) weights.push_back({static_cast<int>(parent), 1.0f});

                bool added = false;
                // The weights are part of the key, so the lookup has to wait until they are scaled
                // or replaced by the vertex bone.
                const uint32_t vertex = vertexOf.find(mesh, VertexTable::hashOf(pos, normal, u, v, weights), pos,
                                                      normal, u, v, weights, added);
                if (added) {
                    // All four lists grow together, so they stay equally long and the new entry
                    // lands at the number find returned.
                    mesh.Vertices.push_back(pos);
                    mesh.Normals.push_back(normal);
                    mesh.TexCoords.push_back({u, v, 0});
                    mesh.BoneWeights.push_back(weights);
                }
                // Every corner adds an index, whether its vertex is new or shared, so each
                // triangle adds exactly three, in the order of its lines.
                mesh.FaceGroups[lastGroup].VertexIndices.push_back(vertex);
            }
        }
    }

    void skipBlock(const char* name) {
        for (;;) {
            // Only a line that is exactly "end" stops the skipping; everything else in the block
            // goes unread.
            if (!nextContentLine()) t.error(std::string("the ") + name + " block has no \"end\"");
            if (isEnd()) return;
        }
    }

    // Each block reader consumes its own lines through "end", so this loop sees only the lines
    // between blocks. Nodes must come before the blocks that refer to bones: a skeleton is refused
    // without them, and so is any triangle that names a bone. Skeleton and triangles blocks may
    // repeat.
    void read() {
        bool sawNodes = false;
        while (nextContentLine()) {
            const std::string_view key = word();
            if (key == "version") {
                const int64_t v = wordInt("version");
                if (v != 1) t.error("has SMD version " + std::to_string(v) + ", expected 1");
            } else if (key == "nodes") {
                // readNodes matches its parent list to Bones from index 0, which a second block
                // would break.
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
        // An empty file, or one of nothing but comments, also ends here.
        if (!sawNodes) t.error("is not an SMD file: it has no nodes block");
    }
};

// The model is filled in place as the text is read, so after an error it may already hold part of
// the file.
void readSmd(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out) {
    SmdReader reader(bytes, fileName, out);
    reader.read();
}

}  // namespace

// The variable exists so that the call runs during static initialisation, which adds the format
// without any other code naming this reader.
static const bool registered = registerVectorFileFormat({"smd", "Half-Life SMD files", &readSmd});

}  // namespace tv

// MilkShape 3D binary models: one mesh object per group, the joints as the
// skeleton (parents resolved by name) with their keyframes sampled into one
// skeleton frame per animation frame, and per-vertex bone weights.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/files/byte_reader.h"
#include "platform/meshes/mesh_model.h"
#include "platform/meshes/vector_file.h"

namespace tv {

namespace {

// More poses than this (frames x joints) is not a model anyone animates; it
// stops a tiny file from claiming billions of frames.
constexpr uint64_t kMaxPoses = uint64_t(1) << 20;

struct Quat {
    float w = 1, x = 0, y = 0, z = 0;
};

Quat mul(const Quat& a, const Quat& b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

// Euler angles applied about the fixed X, then Y, then Z axes.
Quat fromEuler(const TAffineVector& e) {
    Quat qx{std::cos(e.x / 2), std::sin(e.x / 2), 0, 0};
    Quat qy{std::cos(e.y / 2), 0, std::sin(e.y / 2), 0};
    Quat qz{std::cos(e.z / 2), 0, 0, std::sin(e.z / 2)};
    return mul(qz, mul(qy, qx));
}

TAffineVector rotate(const Quat& q, const TAffineVector& v) {
    Quat p{0, v.x, v.y, v.z};
    Quat c{q.w, -q.x, -q.y, -q.z};
    Quat r = mul(mul(q, p), c);
    return {r.x, r.y, r.z};
}

TAffineVector toEuler(const Quat& q) {
    // Column-vector rotation matrix of the unit quaternion, then the angles
    // of R = Rz * Ry * Rx.
    const float r00 = 1 - 2 * (q.y * q.y + q.z * q.z), r10 = 2 * (q.x * q.y + q.w * q.z);
    const float r20 = 2 * (q.x * q.z - q.w * q.y), r21 = 2 * (q.y * q.z + q.w * q.x);
    const float r22 = 1 - 2 * (q.x * q.x + q.y * q.y), r11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    const float r12 = 2 * (q.y * q.z - q.w * q.x);
    const float sy = std::clamp(-r20, -1.0f, 1.0f);
    if (std::fabs(sy) > 0.99999f) return {std::atan2(-r12, r11), std::asin(sy), 0};
    return {std::atan2(r21, r22), std::asin(sy), std::atan2(r10, r00)};
}

Quat slerp(Quat a, Quat b, float t) {
    float d = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    if (d < 0) b = {-b.w, -b.x, -b.y, -b.z}, d = -d;
    float ka = 1 - t, kb = t;
    if (d < 0.9995f) {
        const float th = std::acos(d), s = std::sin(th);
        ka = std::sin((1 - t) * th) / s;
        kb = std::sin(t * th) / s;
    }
    Quat r{ka * a.w + kb * b.w, ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z};
    const float n = std::sqrt(r.w * r.w + r.x * r.x + r.y * r.y + r.z * r.z);
    if (n > 0 && std::isfinite(n)) r = {r.w / n, r.x / n, r.y / n, r.z / n};
    return r;
}

struct Key {
    float time;
    TAffineVector value;
};

struct Joint {
    std::string name, parent;
    TAffineVector rotation, position;
    std::vector<Key> rotKeys, posKeys;
};

TAffineVector readVec(ByteReader& r) {
    float x = r.f32(), y = r.f32();
    return {x, y, r.f32()};
}

// Fields of records whose room the caller has checked (needRecords), read
// without a check each; the reader skips past them afterwards.
struct CheckedRecords {
    const uint8_t* p;
    template <class T>
    T get() {
        T v;
        std::memcpy(&v, p, sizeof v);  // every supported target is little-endian
        p += sizeof v;
        return v;
    }
    TAffineVector vec() {
        const float x = get<float>(), y = get<float>();
        return {x, y, get<float>()};
    }
    void skip(size_t n) { p += n; }
};
CheckedRecords checkedAt(const ByteReader& r) { return {r.data() + r.pos()}; }

// The key value at `time`: held before the first and after the last key,
// blended in between (rotations along the shortest arc).
template <class Blend>
TAffineVector sample(const std::vector<Key>& keys, float time, Blend blend) {
    if (keys.empty()) return {};
    if (!(time > keys.front().time)) return keys.front().value;
    for (size_t i = 1; i < keys.size(); ++i)
        if (time <= keys[i].time) {
            const float span = keys[i].time - keys[i - 1].time;
            const float t = span > 0 ? (time - keys[i - 1].time) / span : 1.0f;
            return blend(keys[i - 1].value, keys[i].value, t);
        }
    return keys.back().value;
}

uint32_t floatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

void readMs3d(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out) {
    ByteReader r(bytes.data(), bytes.size(), fileName);
    if (!r.has(14) || r.view(10) != "MS3D000000") r.error("is not a MilkShape 3D model (no MS3D000000 signature)");
    const int32_t version = r.i32();
    if (version < 3 || version > 4) r.error("has MilkShape 3D version " + std::to_string(version) + ", expected 3 or 4");

    struct Vertex {
        TAffineVector pos;
        int8_t bone;
    };
    const uint16_t numVertices = r.u16();
    r.needRecords(numVertices, 15);
    std::vector<Vertex> vertices(numVertices);
    {
        CheckedRecords c = checkedAt(r);
        for (Vertex& v : vertices) {
            c.skip(1);  // editor flags
            v.pos = c.vec();
            v.bone = c.get<int8_t>();
            c.skip(1);  // reference count
        }
        r.skip(size_t(numVertices) * 15);
    }

    // Triangles are read where they lie in the file when the groups use
    // them; here only their vertex numbers are checked.
    struct Triangle {
        uint16_t index[3];
        TAffineVector normal[3];
        float s[3], t[3];
    };
    constexpr size_t kTriangleBytes = 70;
    const uint16_t numTriangles = r.u16();
    r.needRecords(numTriangles, kTriangleBytes);
    const uint8_t* triangleRecords = r.data() + r.pos();
    for (size_t i = 0; i < numTriangles; ++i) {
        CheckedRecords c{triangleRecords + i * kTriangleBytes + 2};  // past the flags
        for (int k = 0; k < 3; ++k) {
            const uint16_t x = c.get<uint16_t>();
            if (x >= numVertices)
                r.error("triangle " + std::to_string(i) + " names vertex " + std::to_string(x) + " of " +
                        std::to_string(numVertices));
        }
    }
    r.skip(size_t(numTriangles) * kTriangleBytes);
    auto triangleAt = [&](size_t i) {
        Triangle t;
        CheckedRecords c{triangleRecords + i * kTriangleBytes + 2};
        for (uint16_t& x : t.index) x = c.get<uint16_t>();
        for (TAffineVector& n : t.normal) n = c.vec();
        for (float& v : t.s) v = c.get<float>();
        for (float& v : t.t) v = c.get<float>();
        return t;  // the smoothing group and group index follow (the groups' lists are used)
    };

    struct Group {
        std::string name;
        std::vector<uint16_t> triangles;
        int8_t material;
    };
    const uint16_t numGroups = r.u16();
    r.needRecords(numGroups, 36);
    std::vector<Group> groups(numGroups);
    for (Group& g : groups) {
        r.u8();
        g.name = r.fixedString(32);
        const uint16_t n = r.u16();
        r.needRecords(n, 2);
        g.triangles.resize(n);
        CheckedRecords c = checkedAt(r);
        for (uint16_t& t : g.triangles) {
            t = c.get<uint16_t>();
            if (t >= numTriangles)
                r.error("group \"" + g.name + "\" names triangle " + std::to_string(t) + " of " +
                        std::to_string(numTriangles));
        }
        r.skip(size_t(n) * 2);
        g.material = static_cast<int8_t>(r.u8());
    }

    const uint16_t numMaterials = r.u16();
    r.needRecords(numMaterials, 361);
    std::vector<std::string> materialNames;
    for (uint16_t i = 0; i < numMaterials; ++i) {
        TMeshMaterial m;
        m.Name = r.fixedString(32);
        TColorVector* colours[4] = {&m.Ambient, &m.Diffuse, &m.Specular, &m.Emission};
        for (TColorVector* c : colours)
            for (int k = 0; k < 4; ++k) (*c)[k] = r.f32();
        m.Shininess = std::clamp(r.f32(), 0.0f, 128.0f);
        const float transparency = r.f32();
        if (std::isfinite(transparency)) m.Diffuse.w = std::clamp(transparency, 0.0f, 1.0f);
        r.u8();  // mode
        m.TextureFile = r.fixedString(128);
        r.skip(128);  // alpha map
        materialNames.push_back(m.Name);
        out.Materials.push_back(std::move(m));
    }

    // Keyframer and joints: files from the oldest exporters end before them.
    float fps = 24;
    int32_t totalFrames = 0;
    std::vector<Joint> joints;
    if (r.has(12)) {
        fps = r.f32();
        r.f32();  // current time
        totalFrames = r.i32();
        const uint16_t numJoints = r.u16();
        r.needRecords(numJoints, 93);
        joints.resize(numJoints);
        for (Joint& j : joints) {
            r.u8();
            j.name = r.fixedString(32);
            j.parent = r.fixedString(32);
            j.rotation = readVec(r);
            j.position = readVec(r);
            const uint16_t nRot = r.u16(), nPos = r.u16();
            r.needRecords(uint64_t(nRot) + nPos, 16);
            for (std::vector<Key>* keys : {&j.rotKeys, &j.posKeys}) {
                const uint16_t n = keys == &j.rotKeys ? nRot : nPos;
                for (uint16_t k = 0; k < n; ++k) {
                    const float time = r.f32();
                    keys->push_back({time, readVec(r)});
                }
                std::stable_sort(keys->begin(), keys->end(), [](const Key& a, const Key& b) { return a.time < b.time; });
            }
        }
    }

    // Optional tail of later versions: comments, then extra bone influences.
    // A damaged tail costs only the extra weights, never the model.
    struct Extra {
        int8_t bone[3];
        uint8_t weight[3];
    };
    std::vector<Extra> extras;
    int32_t extraVersion = 0;
    try {
        if (r.has(4)) {
            r.i32();  // comment sub-version
            for (int section = 0; section < 3; ++section) {
                const int32_t n = r.i32();
                if (n < 0) r.error("has a negative comment count");
                for (int32_t i = 0; i < n; ++i) {
                    r.i32();
                    const int32_t len = r.i32();
                    if (len < 0) r.error("has a negative comment length");
                    r.skip(static_cast<size_t>(len));
                }
            }
            if (r.i32() != 0) {
                const int32_t len = r.i32();
                if (len < 0) r.error("has a negative comment length");
                r.skip(static_cast<size_t>(len));
            }
        }
        if (r.has(4)) {
            extraVersion = r.i32();
            const size_t each = extraVersion >= 3 ? 14 : extraVersion == 2 ? 10 : 6;
            r.needRecords(numVertices, each);
            std::vector<Extra> e(numVertices);
            for (Extra& x : e) {
                for (int8_t& b : x.bone) b = static_cast<int8_t>(r.u8());
                for (uint8_t& w : x.weight) w = r.u8();
                r.skip(each - 6);
            }
            extras = std::move(e);
        }
    } catch (const EngineError&) {
        extras.clear();
    }

    auto jointCheck = [&](int bone, size_t vertex) {
        if (bone >= static_cast<int>(joints.size()))
            r.error("vertex " + std::to_string(vertex) + " names joint " + std::to_string(bone) + " of " +
                    std::to_string(joints.size()));
    };
    // Influences of one file vertex: the extra table's weights are percentages
    // (0..255 in its first version), the last bone taking what remains.
    auto weightsOf = [&](size_t v) {
        std::vector<TVertexBoneWeight> w;
        const int main = vertices[v].bone;
        if (main < 0) return w;
        jointCheck(main, v);
        if (extras.empty()) return w = {{main, 1.0f}};
        const Extra& e = extras[v];
        const float scale = extraVersion == 1 ? 255.0f : 100.0f;
        const int bones[4] = {main, e.bone[0], e.bone[1], e.bone[2]};
        float weights[4] = {float(e.weight[0]), float(e.weight[1]), float(e.weight[2]), 0};
        if (weights[0] + weights[1] + weights[2] == 0) return w = {{main, 1.0f}};
        weights[3] = std::max(0.0f, scale - weights[0] - weights[1] - weights[2]);
        float total = 0;
        for (int i = 0; i < 4; ++i)
            if (bones[i] >= 0 && weights[i] > 0) jointCheck(bones[i], v), total += weights[i];
        for (int i = 0; i < 4; ++i)
            if (bones[i] >= 0 && weights[i] > 0) w.push_back({bones[i], weights[i] / total});
        return w;
    };

    // The vertices a group made for each file vertex: a chain through
    // `splits`. One table for all groups, its used entries cleared after
    // each: a file of many groups must not cost groups x vertices.
    struct Split {
        uint32_t bits[5];
        uint32_t vertex, next;
    };
    constexpr uint32_t kNone = ~uint32_t(0);
    std::vector<uint32_t> firstSplit(numVertices, kNone);
    std::vector<uint16_t> touched;
    std::vector<Split> splits;
    for (const Group& g : groups) {
        TMeshObject mesh;
        mesh.Name = g.name;
        TFaceGroup fg;
        if (g.material >= 0) {
            if (static_cast<size_t>(g.material) >= materialNames.size())
                r.error("group \"" + g.name + "\" names material " + std::to_string(g.material) + " of " +
                        std::to_string(materialNames.size()));
            fg.MaterialName = materialNames[static_cast<size_t>(g.material)];
        }
        // Normals and texture coordinates belong to triangle corners: a vertex
        // used with different ones becomes several vertices.
        for (uint16_t ti : g.triangles) {
            const Triangle t = triangleAt(ti);
            for (int k = 0; k < 3; ++k) {
                const uint32_t bits[5] = {floatBits(t.normal[k].x), floatBits(t.normal[k].y),
                                          floatBits(t.normal[k].z), floatBits(t.s[k]), floatBits(t.t[k])};
                uint32_t at = firstSplit[t.index[k]], last = kNone;
                while (at != kNone && std::memcmp(splits[at].bits, bits, sizeof bits) != 0) {
                    last = at;
                    at = splits[at].next;
                }
                const bool added = at == kNone;
                if (added) {
                    at = static_cast<uint32_t>(splits.size());
                    Split sp{{bits[0], bits[1], bits[2], bits[3], bits[4]}, static_cast<uint32_t>(mesh.Vertices.size()), kNone};
                    splits.push_back(sp);
                    if (last == kNone) {
                        firstSplit[t.index[k]] = at;
                        touched.push_back(t.index[k]);
                    } else {
                        splits[last].next = at;
                    }
                }
                if (added) {
                    mesh.Vertices.push_back(vertices[t.index[k]].pos);
                    mesh.Normals.push_back(t.normal[k]);
                    mesh.TexCoords.push_back({t.s[k], 1.0f - t.t[k], 0});  // stored from the top edge
                    if (!joints.empty()) mesh.BoneWeights.push_back(weightsOf(t.index[k]));
                }
                fg.VertexIndices.push_back(splits[at].vertex);
            }
        }
        for (uint16_t v : touched) firstSplit[v] = kNone;
        touched.clear();
        splits.clear();
        mesh.FaceGroups.push_back(std::move(fg));
        out.MeshObjects.push_back(std::move(mesh));
    }

    if (joints.empty()) return;
    std::map<std::string, int> byName;
    for (size_t i = 0; i < joints.size(); ++i) byName.emplace(joints[i].name, static_cast<int>(i));
    for (size_t i = 0; i < joints.size(); ++i) {
        TSkeletonBone b;
        b.Name = joints[i].name;
        b.BoneID = static_cast<int>(i);
        if (!joints[i].parent.empty()) {
            auto it = byName.find(joints[i].parent);
            if (it == byName.end())
                r.error("joint \"" + b.Name + "\" names a parent \"" + joints[i].parent + "\" that does not exist");
            if (it->second == static_cast<int>(i)) r.error("joint \"" + b.Name + "\" is its own parent");
            b.ParentIndex = it->second;
        }
        out.Skeleton.Bones.push_back(std::move(b));
    }
    // A parent chain that loops would hang whoever walks the tree.
    for (size_t i = 0; i < joints.size(); ++i) {
        int p = out.Skeleton.Bones[i].ParentIndex;
        for (size_t steps = 0; p >= 0; ++steps) {
            if (steps > joints.size()) r.error("joint \"" + joints[i].name + "\" lies on a loop of parents");
            p = out.Skeleton.Bones[static_cast<size_t>(p)].ParentIndex;
        }
    }

    out.Skeleton.BindPose.Name = "Rest pose";
    for (const Joint& j : joints) {
        out.Skeleton.BindPose.Position.push_back(j.position);
        out.Skeleton.BindPose.Rotation.push_back(j.rotation);
    }

    const size_t frames = static_cast<size_t>(std::max(totalFrames, 1));
    if (uint64_t(frames) * joints.size() > kMaxPoses)
        r.error("claims " + std::to_string(totalFrames) + " frames of " + std::to_string(joints.size()) +
                " joints, more than a model can animate");
    if (!(fps > 0) || !std::isfinite(fps)) fps = 24;
    auto lerp = [](TAffineVector a, TAffineVector b, float t) { return a + (b - a) * t; };
    auto slerpEuler = [](TAffineVector a, TAffineVector b, float t) {
        return toEuler(slerp(fromEuler(a), fromEuler(b), t));
    };
    for (size_t f = 0; f < frames; ++f) {
        TSkeletonFrame frame;
        frame.Name = "Frame " + std::to_string(f + 1);
        // Frame numbers count from 1 at time 1/fps.
        const float time = float(f + 1) / fps;
        for (const Joint& j : joints) {
            // Keys are relative to the rest pose: local = rest * key.
            const Quat rest = fromEuler(j.rotation);
            const TAffineVector keyPos = sample(j.posKeys, time, lerp);
            const TAffineVector keyRot = j.rotKeys.empty() ? TAffineVector{} : sample(j.rotKeys, time, slerpEuler);
            frame.Position.push_back(j.position + rotate(rest, keyPos));
            frame.Rotation.push_back(toEuler(mul(rest, fromEuler(keyRot))));
        }
        out.Skeleton.Frames.push_back(std::move(frame));
    }
}

}  // namespace

static const bool registered = registerVectorFileFormat({"ms3d", "MilkShape3D files", &readMs3d});

}  // namespace tv

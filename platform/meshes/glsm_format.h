#pragma once
// The engine's own binary mesh format (".glsm"), which stores a whole mesh
// model. All numbers are little-endian.
//
//   header   "TVSM", u32 version (1)
//   chunks   until the end of the file: u32 tag (four characters), u32 length,
//            then `length` bytes. Readers skip tags they do not know, so later
//            versions can add chunks without breaking older readers.
//     "MESH" one mesh object: str name, u8 visible, u8 mode (0 triangles,
//            1 strip, 2 face groups), vec3s vertices, vec3s normals,
//            vec3s texture coordinates, u32 n + n * (f32 s, f32 t) lightmap
//            coordinates, u32 n + n * 4 f32 colours, u32 face groups, each
//            u8 mode (0 triangles, 1 strip, 2 flat triangles, 3 fan, 4 quads),
//            str material, i32 lightmap index, u32 n + n * u32 indices; u32
//            morph targets, each str name, vec3s positions, vec3s normals;
//            u32 n vertex weight lists, each u32 k + k * (i32 bone, f32 weight)
//     "SKEL" u32 bones, each str name, i32 id, i32 parent; u32 frames, each
//            str name, vec3s positions, vec3s rotations; then the bind pose:
//            str name, vec3s positions, vec3s rotations
//     "MATL" one material: str name, 4 colours (ambient, diffuse, specular,
//            emission; 4 f32 each), f32 shininess, str texture file
//     "LMAP" one lightmap: str name, i32 width, i32 height, u32 n + n bytes of
//            RGB, str texture file
//     "TAGS" one tag: str name, u32 frames, each 16 f32 (a row-major matrix)
//     "END " the last chunk, length 0: a file cut at a chunk boundary would
//            otherwise read as a smaller model without any sign of the loss
//   str      u32 length + that many bytes;  vec3s  u32 n + n * 3 f32
//
// Vertex attribute lists are empty or hold one entry per vertex; face group
// indices lie below the vertex count. A file breaking either rule is refused.
#include <cstdint>

namespace tv::glsm {

constexpr char kMagic[4] = {'T', 'V', 'S', 'M'};
constexpr uint32_t kVersion = 1;

constexpr uint32_t tag(const char (&t)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) | static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(t[3])) << 24;
}

constexpr uint32_t kMesh = tag("MESH");
constexpr uint32_t kSkeleton = tag("SKEL");
constexpr uint32_t kMaterial = tag("MATL");
constexpr uint32_t kLightmap = tag("LMAP");
constexpr uint32_t kTag = tag("TAGS");
constexpr uint32_t kEnd = tag("END ");

}  // namespace tv::glsm

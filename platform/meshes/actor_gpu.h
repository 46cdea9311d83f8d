#pragma once
// The shader path of actors: every morph frame of a mesh object in one
// buffer and a vertex program that blends two frames by the actor's
// fraction, or a skinned mesh's bind pose and weights in a buffer and a
// program that skins it by the bones' matrices; both light the result as
// the fixed-function pipeline does. Frames and bind poses are uploaded
// once, and no vertex is blended or skinned on the processor. Where the driver has no GLSL, rasterises in software (where
// the processor path is the faster), or a material draws with a shader or
// generated texture coordinates of its own, actors blend on the processor
// instead; both give the same pixels.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/meshes/mesh_model.h"
#include "platform/render/gl_object.h"

namespace tv::actor_gpu {

// The frames of one morph target list: frame after frame, each vertex as
// position then normal.
struct MorphFrames {
    gl::Buffer buffer;
    size_t vertexCount = 0, frameCount = 0;
};

// The frames' buffer, made at the first call and kept with the frames;
// null when the targets cannot be drawn this way (no buffers, or a target
// whose positions or normals do not match the mesh's vertices).
MorphFrames* framesOf(const TMorphTargets& targets, size_t vertexCount);

// True where the shader path is the faster: a driver with GLSL and buffer
// objects that does not rasterise in software.
bool preferred();

// The blending program, shared by every actor that holds it; null when the
// driver has no GLSL or the program does not build.
class MorphProgram;
std::shared_ptr<MorphProgram> program();

// Makes current the program for the present lighting state, points the
// blending attributes at frames `a` and `b` and sets the fraction; false,
// with nothing changed, when that state's program does not build.
bool begin(MorphProgram& p, const MorphFrames& frames, size_t a, size_t b, float t);
// Takes the program and the attributes down again (after either begin).
void end(MorphProgram& p);

// The bind pose of a skinned mesh object with each vertex's bones (as
// slots: `slotOfBoneId` maps a bone identifier to its slot, -1 for none)
// and weights. Null when the mesh has more than four weights on a vertex,
// lacks normals or the driver lacks buffers.
struct SkinBuffer {
    gl::Buffer buffer;
    size_t vertexCount = 0;
};
std::unique_ptr<SkinBuffer> skinBufferOf(const TMeshObject& mesh, const std::vector<int>& slotOfBoneId);
// The most bones the skinning program takes on this driver.
int maxSkinBones();
// Makes current the skinning program for the present lighting state with
// `columns` (per slot, the X, Y and Z columns of its bind-to-pose matrix,
// four floats each) and points its attributes at `buffer`; false, with
// nothing changed, when the program does not build.
bool beginSkin(MorphProgram& p, const SkinBuffer& buffer, const std::vector<float>& columns);

}  // namespace tv::actor_gpu

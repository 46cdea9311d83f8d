#pragma once
// The OpenGL entry points beyond 1.1, as function pointers in tv::gl.
//
// Call them as gl::ActiveTexture(GL_TEXTURE1), gl::GenBuffers(1, &id), ...
// (the GL name without its "gl" prefix; the full list is gl_functions.inc).
// They are null until gl::load() has run with a context current. Every context
// the engine makes (platform/os/gl_context.h) calls gl::load() itself, so code
// running inside a render pass or after gl::ensureContext() can use them.
//
// Check the group before using it: a driver may lack shaders or framebuffers.
//     if (gl::has(gl::Group::Shaders)) { ... }
// Framebuffer objects fall back to the EXT entry points, the other groups to
// their ARB ones, so old drivers still get what they offer.
#include "platform/render/gl.h"

namespace tv::gl {

#define TV_GL_FN(name, type, group) extern type name;
#include "platform/render/gl_functions.inc"
#undef TV_GL_FN

enum class Group {
    Multitexture,
    Textures,
    Blending,
    PointParameters,
    Buffers,
    Shaders,
    Framebuffers,
    FramebufferBlit,
    Queries,
    Instancing,
    Count
};

// Resolves every entry point through the current context. Returns false when
// no context is current. Safe to call again; later calls re-resolve (the
// pointers are the same for every context of one driver).
bool load();

// True once load() succeeded.
bool loaded();

// True when every entry point of the group resolved.
bool has(Group group);

// True when the current context lists the extension (GL_EXTENSIONS).
bool hasExtension(const char* name);

}  // namespace tv::gl

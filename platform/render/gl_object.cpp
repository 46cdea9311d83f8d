#include "platform/render/gl_object.h"

#include <array>
#include <atomic>

#include "platform/os/gl_context.h"

namespace tv::gl {

namespace {

std::array<std::atomic<long>, static_cast<size_t>(ObjectKind::Count)> g_live{};

std::atomic<long>& live(ObjectKind kind) { return g_live[static_cast<size_t>(kind)]; }

bool hasCurrentContext() {
    if (!os::hasCurrentContext()) return false;
    return loaded();
}

}  // namespace

void countCreated(ObjectKind kind) { ++live(kind); }

void countAbandoned(ObjectKind kind) { --live(kind); }

long liveCount(ObjectKind kind) { return live(kind).load(); }

GLuint generateObject(ObjectKind kind) {
    GLuint name = 0;
    switch (kind) {
        case ObjectKind::Texture: glGenTextures(1, &name); break;
        case ObjectKind::List: name = glGenLists(1); break;
        case ObjectKind::Buffer:
            if (has(Group::Buffers)) GenBuffers(1, &name);
            break;
        case ObjectKind::Framebuffer:
            if (has(Group::Framebuffers)) GenFramebuffers(1, &name);
            break;
        case ObjectKind::Renderbuffer:
            if (has(Group::Framebuffers)) GenRenderbuffers(1, &name);
            break;
        case ObjectKind::Query:
            if (has(Group::Queries)) GenQueries(1, &name);
            break;
        case ObjectKind::Program:
        case ObjectKind::Shader:
        case ObjectKind::Count: break;
    }
    if (name) countCreated(kind);
    return name;
}

void deleteObject(ObjectKind kind, GLuint name) {
    if (!name) return;
    --live(kind);
    // Shared names go with any engine context current (or the share root).
    // A per-context name is its owner's to free with its own context
    // current; with none current, making the share root current would free
    // a namesake there instead. Without OpenGL there is nothing left to free.
    if (isShared(kind) ? !ensureContext() : !hasCurrentContext()) return;
    switch (kind) {
        case ObjectKind::Texture: glDeleteTextures(1, &name); break;
        case ObjectKind::List: glDeleteLists(name, 1); break;
        case ObjectKind::Buffer:
            if (DeleteBuffers) DeleteBuffers(1, &name);
            break;
        case ObjectKind::Framebuffer:
            if (DeleteFramebuffers) DeleteFramebuffers(1, &name);
            break;
        case ObjectKind::Renderbuffer:
            if (DeleteRenderbuffers) DeleteRenderbuffers(1, &name);
            break;
        case ObjectKind::Query:
            if (DeleteQueries) DeleteQueries(1, &name);
            break;
        case ObjectKind::Program:
            if (DeleteProgram) DeleteProgram(name);
            break;
        case ObjectKind::Shader:
            if (DeleteShader) DeleteShader(name);
            break;
        case ObjectKind::Count: break;
    }
}

}  // namespace tv::gl

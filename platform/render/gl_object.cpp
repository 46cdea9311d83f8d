#include "platform/render/gl_object.h"

#include <array>
#include <atomic>

#include "platform/os/gl_context.h"

namespace tv::gl {

namespace {

std::array<std::atomic<long>, static_cast<size_t>(ObjectKind::Count)> g_live{};

std::atomic<long>& live(ObjectKind kind) { return g_live[static_cast<size_t>(kind)]; }

struct Deletion {
    ObjectKind kind;
    GLuint name;
};

void deleteNow(ObjectKind kind, GLuint name) {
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

void* owningContext(ObjectKind kind) { return isShared(kind) ? nullptr : os::currentEngineContext(); }

void deleteObject(ObjectKind kind, GLuint name, void* context) {
    if (!name) return;
    --live(kind);
    if (isShared(kind)) {
        // Shared names go with any engine context current (or the share
        // root). Without OpenGL there is nothing left to free.
        if (ensureContext()) deleteNow(kind, name);
        return;
    }
    // Only the maker can free a per-context name; once it is gone, the
    // name went with it.
    Deletion d{kind, name};
    os::withEngineContext(
        context, [](void* p) { deleteNow(static_cast<Deletion*>(p)->kind, static_cast<Deletion*>(p)->name); }, &d);
}

}  // namespace tv::gl

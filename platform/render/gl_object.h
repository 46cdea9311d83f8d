#pragma once
// One owner type for every OpenGL object the engine creates.
//
// A gl::Owned<Kind> holds one GL name and deletes it when it is destroyed or
// reset, with whatever engine context is current, or the share root when none
// is (all engine contexts share their names). Every class that makes GL
// objects keeps them in these, so nothing it uploaded outlives it:
//
//     gl::Texture tex;                    // no name yet
//     glBindTexture(GL_TEXTURE_2D, tex.create());   // generated once
//     tex.reset();                        // deleted; name() is 0 again
//
//     gl::Program prog;
//     prog.adopt(gl::CreateProgram());    // names made by a create call
//
// create() and adopt() need a context current (inside a render pass, or after
// gl::ensureContext()). liveCount() tells tests how many names of a kind are
// alive, so a test can prove that freeing a scene gave every one of them back.
//
// Framebuffers and queries are the exception to sharing: each belongs to the
// context that made it. Their owner remembers that context and deletes them
// there (making it current for the moment if another is); when that context
// is already gone, the driver freed the name with it and nothing is left to
// delete. abandon() forgets a name without any GL call.
#include <cstddef>

#include "platform/render/gl.h"

namespace tv::gl {

enum class ObjectKind { Texture, Buffer, List, Framebuffer, Renderbuffer, Query, Program, Shader, Count };

// True for the kinds every engine context shares (all but framebuffers and
// queries).
constexpr bool isShared(ObjectKind kind) { return kind != ObjectKind::Framebuffer && kind != ObjectKind::Query; }

// Deletes one name of the kind. A shared kind makes an engine context current
// if none is; a per-context kind is deleted in `context`, its maker.
void deleteObject(ObjectKind kind, GLuint name, void* context = nullptr);
// The engine context a new name of the kind belongs to: the current one for
// per-context kinds, null for shared ones.
void* owningContext(ObjectKind kind);
// Counts a name down without deleting it.
void countAbandoned(ObjectKind kind);
// Generates one name of the kind (not for programs and shaders, whose names
// come from gl::CreateProgram / gl::CreateShader: adopt those). 0 when the
// driver lacks the kind or no context is current.
GLuint generateObject(ObjectKind kind);
// Bookkeeping for the live counts; deleteObject and generateObject keep it.
void countCreated(ObjectKind kind);

// Names of the kind currently alive in engine owners (for tests).
long liveCount(ObjectKind kind);

template <ObjectKind K>
class Owned {
public:
    Owned() = default;
    ~Owned() { reset(); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& other) noexcept : name_(other.name_), context_(other.context_) { other.name_ = 0; }
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            reset();
            name_ = other.name_;
            context_ = other.context_;
            other.name_ = 0;
        }
        return *this;
    }

    GLuint name() const { return name_; }
    explicit operator bool() const { return name_ != 0; }

    // The name, generated on first use.
    GLuint create() {
        if (!name_) {
            name_ = generateObject(K);
            context_ = owningContext(K);
        }
        return name_;
    }
    // Takes ownership of a name made elsewhere (a program, a shader, a list
    // range start); the old one, if any, is deleted.
    void adopt(GLuint name) {
        reset();
        name_ = name;
        context_ = owningContext(K);
        if (name_) countCreated(K);
    }
    void reset() {
        if (name_) deleteObject(K, name_, context_);
        name_ = 0;
    }
    // Forgets the name without a GL call: for a per-context kind whose
    // context has been destroyed.
    void abandon() {
        if (name_) countAbandoned(K);
        name_ = 0;
    }

private:
    GLuint name_ = 0;
    void* context_ = nullptr;  // the maker of a per-context name
};

using Texture = Owned<ObjectKind::Texture>;
using Buffer = Owned<ObjectKind::Buffer>;
using List = Owned<ObjectKind::List>;
using Framebuffer = Owned<ObjectKind::Framebuffer>;
using Renderbuffer = Owned<ObjectKind::Renderbuffer>;
using Query = Owned<ObjectKind::Query>;
using Program = Owned<ObjectKind::Program>;
using Shader = Owned<ObjectKind::Shader>;

}  // namespace tv::gl

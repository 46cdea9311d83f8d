#pragma once
// What the shaders share: the driver facts they decide by, the way they
// report a failure that must not stop a render, and the GLSL program owner.
#include <optional>
#include <string>

#include "platform/render/gl.h"
#include "platform/render/gl_object.h"

namespace tv {

// The driver's offer, as the shaders check it when they are applied.
struct TShaderDriver {
    bool multitexture = false;
    int textureUnits = 1;     // fixed-function units (GL_MAX_TEXTURE_UNITS)
    bool glsl = false;        // GLSL programs
    bool combine = false;     // texture-environment combiners
    bool crossbar = false;    // a combiner reading another unit's texture
    bool dot3 = false;        // the dot-product combine mode
};

// What the current context offers, or the override when one is set.
TShaderDriver currentShaderDriver();
// Tests stand in a weaker driver this way; nullopt returns to the real one.
void overrideShaderDriver(std::optional<TShaderDriver> driver);

// A shader failure that does not fail the render (a combiner line that does
// not compile, a program the driver refuses) goes to the sink, which the
// export layer points at the host's last-error text, and, for the failures
// that show one, into a message box while message boxes are on.
using ShaderFailureSink = void (*)(const std::string& text);
void setShaderFailureSink(ShaderFailureSink sink);
void reportShaderFailure(const std::string& text, bool messageBox);

// Message boxes for shader failures: on by default where the system has
// them (Windows); a host that runs unattended, or a test, turns them off.
bool shaderMessageBoxes();
void setShaderMessageBoxes(bool on);
// How many boxes were asked for since the process started (for tests).
long shaderMessageBoxCount();

// A GLSL program, compiled and linked from a vertex and a fragment source.
class TGLSLProgram {
public:
    // False, with the driver's log in error(), when it refuses either source
    // or the link. A GL context must be current and gl::Group::Shaders there.
    bool build(const std::string& vertex, const std::string& fragment);
    bool ready() const { return bool(program_); }
    GLuint name() const { return program_.name(); }
    GLint uniform(const char* name) const;
    const std::string& error() const { return error_; }
    void reset() { program_.reset(); }

    // Tests make every later build fail as a refusing driver would.
    static inline bool refuseForTests = false;

private:
    gl::Program program_;
    std::string error_;
};

// Makes a program current for the time of a shader's pass and puts the
// previous one back.
class TProgramUse {
public:
    void begin(GLuint program);
    void end();
    bool active() const { return active_; }

private:
    GLint previous_ = 0;
    bool active_ = false;
};

}  // namespace tv

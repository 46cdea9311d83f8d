#include "platform/materials/shader_support.h"

#include <cstdio>
#include <cstring>

#include "platform/os/dialogs.h"

namespace tv {

namespace {

std::optional<TShaderDriver>& driverOverride() {
    static std::optional<TShaderDriver> d;
    return d;
}

int glVersion() {
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (!v || std::sscanf(v, "%d.%d", &major, &minor) != 2) return 0;
    return major * 10 + minor;
}

ShaderFailureSink gSink = nullptr;
#ifdef _WIN32
bool gBoxes = true;
#else
bool gBoxes = false;  // no system message box to show
#endif
long gBoxCount = 0;

TShaderDriver readDriver() {
    TShaderDriver d;
    const int version = glVersion();
    d.multitexture = gl::has(gl::Group::Multitexture);
    if (d.multitexture) {
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        d.textureUnits = units > 0 ? units : 1;
    }
    d.glsl = gl::has(gl::Group::Shaders);
    d.combine = d.multitexture && (version >= 13 || gl::hasExtension("GL_ARB_texture_env_combine"));
    d.crossbar = d.combine && (version >= 14 || gl::hasExtension("GL_ARB_texture_env_crossbar"));
    d.dot3 = d.combine && (version >= 13 || gl::hasExtension("GL_ARB_texture_env_dot3"));
    return d;
}

}  // namespace

// Every engine context shares one driver, so its offer is read once, with
// the first context, instead of at every object drawn.
TShaderDriver currentShaderDriver() {
    if (driverOverride()) return *driverOverride();
    static std::optional<TShaderDriver> known;
    if (!known) {
        if (!glGetString(GL_VERSION)) return TShaderDriver{};  // no context: nothing offered
        known = readDriver();
    }
    return *known;
}

void overrideShaderDriver(std::optional<TShaderDriver> driver) { driverOverride() = driver; }

void setShaderFailureSink(ShaderFailureSink sink) { gSink = sink; }

void reportShaderFailure(const std::string& text, bool messageBox) {
    if (gSink) gSink(text);
    if (messageBox && gBoxes) {
        ++gBoxCount;
        os::showErrorBox(text);
    }
}

bool shaderMessageBoxes() { return gBoxes; }
void setShaderMessageBoxes(bool on) { gBoxes = on; }
long shaderMessageBoxCount() { return gBoxCount; }

// --- programs ----------------------------------------------------------------

namespace {

std::string shaderLog(GLuint shader) {
    GLint length = 0;
    gl::GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(length > 0 ? length : 0), '\0');
    if (length > 0) gl::GetShaderInfoLog(shader, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

std::string programLog(GLuint program) {
    GLint length = 0;
    gl::GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(length > 0 ? length : 0), '\0');
    if (length > 0) gl::GetProgramInfoLog(program, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

bool compile(gl::Shader& out, GLenum kind, const std::string& source, std::string& error) {
    out.adopt(gl::CreateShader(kind));
    if (!out) {
        error = "the driver made no shader object";
        return false;
    }
    const char* text = source.c_str();
    gl::ShaderSource(out.name(), 1, &text, nullptr);
    gl::CompileShader(out.name());
    GLint ok = GL_FALSE;
    gl::GetShaderiv(out.name(), GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return true;
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + shaderLog(out.name());
    return false;
}

}  // namespace

bool TGLSLProgram::build(const std::string& vertex, const std::string& fragment) {
    program_.reset();
    error_.clear();
    if (!gl::has(gl::Group::Shaders)) {
        error_ = "the driver has no GLSL programs";
        return false;
    }
    gl::Shader vs, fs;
    const std::string broken = "#version 120\nvoid main() { this does not compile; }\n";
    if (!compile(vs, GL_VERTEX_SHADER, refuseForTests ? broken : vertex, error_)) return false;
    if (!compile(fs, GL_FRAGMENT_SHADER, fragment, error_)) return false;
    gl::Program p;
    p.adopt(gl::CreateProgram());
    if (!p) {
        error_ = "the driver made no program object";
        return false;
    }
    gl::AttachShader(p.name(), vs.name());
    gl::AttachShader(p.name(), fs.name());
    gl::LinkProgram(p.name());
    GLint ok = GL_FALSE;
    gl::GetProgramiv(p.name(), GL_LINK_STATUS, &ok);
    // The shaders go with their owners; the linked program keeps its code.
    gl::DetachShader(p.name(), vs.name());
    gl::DetachShader(p.name(), fs.name());
    if (ok != GL_TRUE) {
        error_ = "link: " + programLog(p.name());
        return false;
    }
    program_ = std::move(p);
    return true;
}

GLint TGLSLProgram::uniform(const char* name) const {
    return program_ ? gl::GetUniformLocation(program_.name(), name) : -1;
}

void TProgramUse::begin(GLuint program) {
    if (active_) return;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous_);
    gl::UseProgram(program);
    active_ = true;
}

void TProgramUse::end() {
    if (!active_) return;
    gl::UseProgram(static_cast<GLuint>(previous_));
    active_ = false;
}

}  // namespace tv

#include "platform/render/gl_loader.h"

#include <array>
#include <cstring>
#include <string>

#ifdef _WIN32
// wglGetProcAddress comes from <windows.h> via gl.h.
#else
#include <EGL/egl.h>
#endif

namespace tv::gl {

#define TV_GL_FN(name, type, group) type name = nullptr;
#include "platform/render/gl_functions.inc"
#undef TV_GL_FN

namespace {

bool g_loaded = false;
std::array<bool, static_cast<size_t>(Group::Count)> g_groups{};

using Proc = void (*)();

Proc lookup(const char* name) {
#ifdef _WIN32
    PROC p = wglGetProcAddress(name);
    // Some drivers return small sentinel values instead of null for names they
    // do not know.
    auto v = reinterpret_cast<intptr_t>(p);
    if (v == 0 || v == 1 || v == 2 || v == 3 || v == -1) return nullptr;
    return reinterpret_cast<Proc>(p);
#else
    return reinterpret_cast<Proc>(eglGetProcAddress(name));
#endif
}

bool contextCurrent() {
#ifdef _WIN32
    return wglGetCurrentContext() != nullptr;
#else
    return eglGetCurrentContext() != EGL_NO_CONTEXT;
#endif
}

// The core name first, then the extension names that carry the same entry
// point with the same signature.
Proc resolve(const char* base, Group group) {
    std::string core = std::string("gl") + base;
    if (Proc p = lookup(core.c_str())) return p;
    const char* suffixes[] = {"ARB", "EXT"};
    if (group == Group::Framebuffers || group == Group::FramebufferBlit) {
        suffixes[0] = "EXT";
        suffixes[1] = "ARB";
    }
    for (const char* s : suffixes) {
        std::string alt = core + s;
        if (Proc p = lookup(alt.c_str())) return p;
    }
    return nullptr;
}

}  // namespace

bool load() {
    if (!contextCurrent()) return false;
    g_groups.fill(true);
#define TV_GL_FN(name, type, group)                                  \
    name = reinterpret_cast<type>(resolve(#name, Group::group));     \
    if (!name) g_groups[static_cast<size_t>(Group::group)] = false;
#include "platform/render/gl_functions.inc"
#undef TV_GL_FN
    // Shader entry points exist on some drivers without a working compiler;
    // trust them only when the version or extension says so.
    if (g_groups[static_cast<size_t>(Group::Shaders)]) {
        const char* v = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
        if (!v || !*v) g_groups[static_cast<size_t>(Group::Shaders)] = false;
    }
    g_loaded = true;
    return true;
}

bool loaded() { return g_loaded; }

bool has(Group group) {
    auto i = static_cast<size_t>(group);
    return g_loaded && i < g_groups.size() && g_groups[i];
}

bool hasExtension(const char* name) {
    if (!name || !*name || !contextCurrent()) return false;
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all) return false;
    const size_t n = std::strlen(name);
    for (const char* p = all; (p = std::strstr(p, name)) != nullptr; p += n) {
        bool startOk = p == all || p[-1] == ' ';
        bool endOk = p[n] == '\0' || p[n] == ' ';
        if (startOk && endOk) return true;
    }
    return false;
}

}  // namespace tv::gl

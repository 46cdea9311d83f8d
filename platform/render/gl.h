#pragma once
// OpenGL for the engine: the system headers in the right order, and the entry
// points beyond OpenGL 1.1, loaded once a context is current (opengl32 on
// Windows exports only 1.1).
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include "platform/render/gl_loader.h"

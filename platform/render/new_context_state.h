#pragma once
// Puts a context that is being kept for reuse back into the state a new
// context starts in, as far as the engine ever changes it: whoever takes it
// next (another viewer, another level) must neither see the last user's
// settings nor keep the last user's objects alive in the driver through
// bindings (a bound texture, buffer or program outlives its deletion there).
//
// Covers the attribute and matrix stacks, the selection mode, programs,
// buffer, framebuffer and texture bindings of every unit, texture
// environments and generation, client and attribute arrays, the capabilities
// the engine switches, blending, depth, alpha, culling, polygon, line and
// point settings, lights, light model, material, fog, hints, clear values,
// the current colour, normal and texture coordinates, and pixel storage.
// The context must be current and the entry points loaded.
namespace tv::gl {

void restoreNewContextState();

}  // namespace tv::gl

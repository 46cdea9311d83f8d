#pragma once
// Quake 3 player support for actors: animation configuration files that
// name the animations of each body part, and tags followed at an actor's
// interpolated frame.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/meshes/actor.h"
#include "platform/meshes/md3_tag_list.h"

namespace tv {

// Items of one configuration line: double blanks reduced, blanks made
// commas, then split as comma-separated text in which unquoted control
// characters and blanks separate too and double quotes group.
std::vector<std::string> splitQ3ConfigLine(const std::string& line);

// Appends to the actor's animations the lines of `text` that name an
// animation of `bodyPart` (BOTH, TORSO, LEGS, ...). Lines that do not fit
// are skipped.
void addQ3Animations(TGLActor& actor, const std::vector<uint8_t>& text, const std::string& bodyPart);

// The same from a file read from disk (not through an archive).
void loadQ3Animations(TGLActor& actor, const std::string& fileName, const std::string& bodyPart);

// The tag's matrix between the actor's current and next frames, element by
// element by the actor's fraction; the axes are left as they blend.
TMatrix interpolatedTagMatrix(const TGLActor& actor, const TMD3TagList& tags, const std::string& name);

}  // namespace tv

#pragma once
// Writes a mesh model in the engine's own mesh format (see glsm_format.h);
// reading it back gives an equal model.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/meshes/mesh_model.h"

namespace tv {

std::vector<uint8_t> writeGlsm(const TMeshModel& model);
// Writes the file to disk, replacing it.
void saveGlsm(const TMeshModel& model, const std::string& fileName);

}  // namespace tv

#pragma once
// Model readers, registered by file extension. A reader parses a file's bytes
// (already read through the file access layer) into a mesh model, failing
// with a message that names the file and the problem.
//
// Each reader registers itself from its own source file:
//   static const bool registered = tv::registerVectorFileFormat({"obj", "WaveFront model file", &readObj});
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/meshes/mesh_model.h"

namespace tv {

// The failure for a file name whose extension no reader is registered for.
class EInvalidVectorFile : public EngineError {
public:
    using EngineError::EngineError;
};

using VectorFileReader = void (*)(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out);

struct VectorFileFormat {
    const char* Extension;    // lower case, without the dot
    const char* Description;  // e.g. "WaveFront model file"
    VectorFileReader Read;
};

// Adds a format; returns true so that it can initialise a static.
bool registerVectorFileFormat(const VectorFileFormat& format);

// Every registered format, in registration order.
const std::vector<VectorFileFormat>& vectorFileFormats();

// The extension after the last dot of the name's final part, lower-cased;
// empty when there is none (a dot in a folder name does not count).
std::string vectorFileExtension(const std::string& fileName);

// The reader for `fileName`, searched from the last registered entry to the
// first; fails with the unregistered-extension error naming the extension.
const VectorFileFormat& findVectorFileFormat(const std::string& fileName);

}  // namespace tv

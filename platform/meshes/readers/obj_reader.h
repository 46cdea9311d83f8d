#pragma once
// The OBJ reader with its way of reading chosen: for the registered reader
// and for tests that compare the two ways.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/meshes/mesh_model.h"

namespace tv::readers {

// Texts of at least two chunks this size are read ahead in parallel chunks:
// big enough that a chunk's bookkeeping and a thread's wake-up are lost in
// its reading, small enough that the threads end close together.
inline constexpr size_t kObjChunkBytes = size_t(1) << 20;

// chunkBytes 0: line by line on this thread; otherwise read ahead in
// chunks of about that size on up to `threads` threads. Both give the same
// model and the same failures.
void readObjText(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out,
                 size_t chunkBytes, int threads);

}  // namespace tv::readers

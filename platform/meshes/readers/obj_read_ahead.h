#pragma once
// The read-ahead of a big OBJ text: the statements that need nothing from
// those before them (positions, texture coordinates, normals and face
// corners as written) are read in chunks on several threads, and the reader
// then takes them in order, doing only what depends on order itself (index
// resolution, vertex merging, groups and materials). Every line the
// read-ahead cannot take whole it leaves to the reader, as a run of its
// own, so that what it reads and the messages it gives stay the reader's.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "platform/core/vector_math.h"

namespace tv::readers::obj {

enum class Statement : uint8_t { Positions, TexCoords, Normals, Faces, Other };

// Consecutive statements of one kind; a line left to the reader is a run of
// one, with where it starts.
struct Run {
    Statement kind;
    uint32_t count;
    size_t offset;  // Other: the line's start in the whole text
    int line;       // Other: the line's number in the chunk, from 1
};

struct Chunk {
    size_t begin = 0, end = 0;  // in the whole text; begin is a line start
    int lines = 0;              // lines that start in the chunk
    std::vector<TAffineVector> positions, texCoords, normals;
    std::vector<int32_t> corners;       // v, vt, vn of every corner, as written
    std::vector<uint32_t> faceCorners;  // corners of every face
    std::vector<Run> runs;
    std::exception_ptr failure;  // what stopped its reading (memory)
};

// The text split at line starts into chunks of about `chunkBytes` (at least
// one), read on up to `threads` threads while this thread gives them to
// `take` in order, each as soon as it is read (the chunk is freed after).
// The first exception from `take` stops the reading and is passed on, as is
// a failure to read a chunk, once `take` would have had it.
void readAhead(const char* text, size_t size, size_t chunkBytes, int threads,
               const std::function<void(Chunk&)>& take);

// Where the `face`-th face of `chunk` starts (offset in the whole text) and
// its line in the chunk, for handing that face back to the reader.
void locateFace(const char* text, const Chunk& chunk, size_t face, size_t& offset, int& line);

}  // namespace tv::readers::obj

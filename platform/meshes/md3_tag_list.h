#pragma once
// The tags of a Quake 3 model file: named attachment frames (an origin and
// three axes) for every animation frame, read on their own so that one
// model can follow a point of another.
#include <cstdint>
#include <memory_resource>
#include <span>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/kind.h"
#include "platform/core/vector_math.h"

namespace tv {

struct TMD3Tag {
    std::string Name;
    TAffineVector Origin;
    TAffineVector Axis[3];  // the tag's X, Y and Z axes
};

class TMD3TagList : public TComponent {
public:
    // Tag lists belong to no one: a handle to one stays good for the life
    // of the process.
    TMD3TagList() : TComponent(nullptr) {}
    // A copy of `loaded`'s tags kept in `storage`: a host's tag lists stay
    // until the process ends, and kept together apart from the heap they
    // never hold pages of it that shorter-lived blocks around them freed.
    TMD3TagList(const TMD3TagList& loaded, std::pmr::memory_resource* storage);
    TV_KIND("tag list")

    // Reads the tags of an MD3 file through the file access layer.
    void LoadFromFile(const std::string& fileName);
    // The same from the file's bytes; `source` names it in messages.
    void LoadFromBytes(const std::vector<uint8_t>& bytes, const std::string& source);

    int TagCount() const { return tagCount_; }
    int FrameCount() const { return frameCount_; }
    std::span<const TMD3Tag> Tags() const { return tags_; }  // frame by frame

    // The matrix of the tag named `name` (blanks around it ignored, letter
    // case too) at `frame`: rows 0..2 its axes, row 3 its origin. Identity
    // when no tag has the name. A frame past the list's last is its last.
    TMatrix GetTagMatrix(const std::string& name, int frame) const;

private:
    int tagCount_ = 0, frameCount_ = 0;
    std::pmr::vector<TMD3Tag> tags_;
};

}  // namespace tv

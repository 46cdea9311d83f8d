#pragma once
// An off-screen viewer: renders a scene through a camera into a buffer of its
// own size, with no window.
#include "platform/core/component.h"
#include "platform/core/kind.h"

namespace tv {

class TGLMemoryViewer : public TComponent {
public:
    using TComponent::TComponent;
    TV_KIND("memory viewer")

    int Width = 256;
    int Height = 256;
};

}  // namespace tv

// Arbitrary text given to the Quake 3 animation configuration reader, for
// each body part, on an actor of a few morph frames: whatever it adds stays
// inside the actor's frames.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/meshes/actor.h"
#include "platform/meshes/q3_animations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tv::TGLActor actor(nullptr);
    tv::TMeshObject m;
    m.Vertices = {{0, 0, 0}};
    for (int i = 0; i < 7; ++i) m.MorphTargets.push_back({"f", {{float(i), 0, 0}}, {}});
    actor.Model().MeshObjects.push_back(m);
    const std::vector<uint8_t> text(data, data + size);
    for (const char* part : {"BOTH", "TORSO", "LEGS", ""}) tv::addQ3Animations(actor, text, part);
    for (const tv::TActorAnimation& a : actor.Animations)
        if (a.StartFrame() < 0 || a.EndFrame() > 6 || a.StartFrame() > a.EndFrame()) std::abort();
    return 0;
}

#pragma once
// The crowd the platform-level actor benchmarks draw: a camera and an omni
// light at (0, 0, 40), and `count` copies of one actor (sydney.md2, or a
// skinned SMD tube bending) on a square grid that fills the view, front to
// back in layers. `setUp` runs on every actor once it is placed.
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "platform/meshes/actor.h"
#include "platform/scene/camera.h"
#include "platform/scene/light_source.h"
#include "platform/scene/scene.h"
#include "tests/support/actor_fixtures.h"

namespace bench {

inline const char* const kSydney = "/usr/share/assimp/models/MD2/sydney.md2";

inline tv::TGLCamera* buildCrowd(tv::TGLScene& scene, int count, bool skinned,
                                 const std::function<void(tv::TGLActor&)>& setUp = {}) {
    using namespace tv;
    auto* camera = new TGLCamera(&scene);
    scene.Objects().AddChild(camera);
    camera->SetPosition({0, 0, 40});
    auto* light = new TGLLightSource(&scene);
    scene.Objects().AddChild(light);
    light->LightStyle = TLightStyle::lsOmni;
    light->SetPosition({0, 0, 40});
    TGLActor* first = nullptr;
    const int side = count <= 100 ? 10 : 20;
    const float spacing = 48.0f / float(side);
    for (int i = 0; i < count; ++i) {
        auto* a = new TGLActor(&scene);
        scene.Objects().AddChild(a);
        if (first) {
            a->CopyFrom(*first);
        } else if (skinned) {
            const std::string model = "/tmp/torvane_crowd_tube.smd", bend = "/tmp/torvane_crowd_bend.smd";
            std::ofstream(model) << tvtest::smdTube();
            std::ofstream(bend) << tvtest::smdTubeBend(20);
            a->LoadActorFile(model);
            a->AddActorFile(bend);
            std::remove(model.c_str());
            std::remove(bend.c_str());
            a->AnimationMode = TActorAnimationMode::aamLoop;
            a->SwitchToAnimation(1, false);
            first = a;
        } else {
            a->LoadActorFile(kSydney);
            a->AnimationMode = TActorAnimationMode::aamLoop;
            first = a;
        }
        const float scale = skinned ? 0.5f : 0.03f;
        a->SetScale({scale, scale, scale});
        const int layer = i / (side * side), k = i % (side * side);
        a->SetPosition({(float(k % side) - side / 2.0f + 0.5f) * spacing, (float(k / side) - side / 2.0f + 0.5f) * spacing,
                        -float(layer) * spacing});
        if (setUp) setUp(*a);
    }
    return camera;
}

}  // namespace bench

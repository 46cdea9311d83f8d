#include "model_kinds.h"

#include "platform/meshes/actor.h"
#include "platform/meshes/freeform.h"

namespace modelview {

namespace {

// An actor's animations, played from their first frame and looped.
class ActorAnimations : public Animations {
public:
    explicit ActorAnimations(tv::TGLActor& actor) : actor_(actor) {}
    std::vector<std::string> names() const override {
        std::vector<std::string> out;
        for (const tv::TActorAnimation& a : actor_.Animations) out.push_back(a.Name);
        return out;
    }
    void play(size_t index) override {
        if (index < actor_.Animations.size()) actor_.SwitchToAnimation(static_cast<int>(index), false);
    }

private:
    tv::TGLActor& actor_;
};

bool hasFrames(const tv::TMeshModel& probe) {
    if (!probe.Skeleton.Frames.empty()) return true;
    for (const tv::TMeshObject& m : probe.MeshObjects)
        if (m.MorphTargets.size() > 1) return true;
    return false;
}

}  // namespace

const std::vector<ModelKind>& modelKinds() {
    static const std::vector<ModelKind> kinds = {
        // An actor takes a file whose probe holds frames (morph targets or a
        // skeleton) and gives the actor's animations to play; it loops over
        // all its frames until one is chosen, as the engine's actors start.
        {"actor", [](const std::string&, const tv::TMeshModel& probe) { return hasFrames(probe); },
         [](tv::TGLScene& scene, tv::TGLMaterialLibrary* library, const std::string& fileName,
            std::unique_ptr<Animations>& animations) -> tv::TGLBaseMesh* {
             auto* actor = new tv::TGLActor(&scene);
             scene.Objects().AddChild(actor);
             actor->SetMaterialLibrary(library);
             actor->LoadActorFile(fileName);
             actor->AnimationMode = tv::TActorAnimationMode::aamLoop;
             animations = std::make_unique<ActorAnimations>(*actor);
             return actor;
         }},
        {"freeform",
         [](const std::string&, const tv::TMeshModel&) { return true; },
         [](tv::TGLScene& scene, tv::TGLMaterialLibrary* library, const std::string& fileName,
            std::unique_ptr<Animations>&) -> tv::TGLBaseMesh* {
             auto* ff = new tv::TGLFreeForm(&scene);
             scene.Objects().AddChild(ff);
             ff->SetMaterialLibrary(library);
             ff->LoadFromFile(fileName);
             return ff;
         }},
    };
    return kinds;
}

}  // namespace modelview

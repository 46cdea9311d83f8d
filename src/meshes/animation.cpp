// Animation blenders, MD3 tag lists and Quake 3 animation sets for actors.
#include <memory>
#include <vector>

#include "platform/meshes/actor.h"
#include "platform/meshes/animation_controler.h"
#include "platform/meshes/md3_tag_list.h"
#include "platform/meshes/q3_animations.h"
#include "src/engine/state.h"
#include "src/frame/args.h"
#include "src/frame/guard.h"
#include "src/frame/handles.h"
#include "torvane.h"

using namespace tv;
using tv::frame::guard;

double TV_CALL AnimationBlenderCreate(void) {
    return guard([&] { return frame::handleOf(new TGLAnimationControler(&engine::scene())); });
}

double TV_CALL AnimationBlenderSetActor(double blender, double actor) {
    return guard([&] {
        TGLAnimationControler& b = frame::get<TGLAnimationControler>(blender);
        b.SetActor(actor == 0 ? nullptr : &frame::get<TGLActor>(actor));
        return 1.0;
    });
}

double TV_CALL AnimationBlenderSetAnimation(double blender, const char* name) {
    return guard([&] {
        frame::get<TGLAnimationControler>(blender).SetAnimationName(frame::textIn(name));
        return 1.0;
    });
}

double TV_CALL AnimationBlenderSetRatio(double blender, double ratio) {
    return guard([&] {
        frame::get<TGLAnimationControler>(blender).SetRatio(frame::toSingle(ratio));
        return 1.0;
    });
}

namespace {

// Tag lists belong to no component: a handle to one stays good for the life
// of the process, across EngineDestroy. The process keeps them here, so they
// stay reachable until it ends (the list itself is never destroyed, because
// freeing them during static destruction would reach a registry that may be
// gone already).
std::vector<std::unique_ptr<TMD3TagList>>& processTagLists() {
    static auto* lists = new std::vector<std::unique_ptr<TMD3TagList>>();
    return *lists;
}

}  // namespace

double TV_CALL TagListCreate(const char* fileName) {
    return guard([&] {
        std::string name = frame::textIn(fileName);
        // One that fails to load is never handed out, and freed at once.
        auto list = std::make_unique<TMD3TagList>();
        list->LoadFromFile(name);
        processTagLists().push_back(std::move(list));
        return frame::handleOf(processTagLists().back().get());
    });
}

double TV_CALL TagExportMatrix(double actor, double tagList, const char* tagName, double object) {
    return guard([&] {
        const TGLActor& a = frame::get<TGLActor>(actor);
        const TMD3TagList& tags = frame::get<TMD3TagList>(tagList);
        TGLBaseSceneObject& target = frame::get<TGLBaseSceneObject>(object);
        target.SetLocalMatrixFrom(interpolatedTagMatrix(a, tags, frame::textIn(tagName)));
        return 1.0;
    });
}

double TV_CALL ActorLoadQ3Animations(double actor, const char* fileName, const char* bodyPart) {
    return guard([&] {
        loadQ3Animations(frame::get<TGLActor>(actor), frame::textIn(fileName), frame::textIn(bodyPart));
        return 1.0;
    });
}

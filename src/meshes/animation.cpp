// Animation blenders, MD3 tag lists and Quake 3 animation sets for actors.
#include <memory_resource>
#include <new>
#include <string>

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
// of the process, across EngineDestroy, so they are never freed. They live in
// storage of their own that only grows, where each level's list is packed
// beside the last instead of among the level's shorter-lived blocks, whose
// freed pages it would keep resident. The storage is never destroyed, so
// that no list is freed during static destruction, when the handle registry
// may be gone already; the lists stay reachable through it.
std::pmr::memory_resource& tagListStorage() {
    static auto* storage = new std::pmr::monotonic_buffer_resource(16 << 10);
    return *storage;
}

}  // namespace

double TV_CALL TagListCreate(const char* fileName) {
    return guard([&] {
        std::string name = frame::textIn(fileName);
        // One that fails to load is never handed out and takes no storage.
        TMD3TagList loaded;
        loaded.LoadFromFile(name);
        std::pmr::memory_resource& storage = tagListStorage();
        void* place = storage.allocate(sizeof(TMD3TagList), alignof(TMD3TagList));
        return frame::handleOf(new (place) TMD3TagList(loaded, &storage));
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

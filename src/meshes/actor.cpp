// Actors: animated meshes loaded from model files, their frames,
// animations, bones and face groups.
#include "platform/materials/material.h"
#include "platform/meshes/actor.h"
#include "platform/meshes/mesh_edit.h"
#include "src/engine/state.h"
#include "src/frame/args.h"
#include "src/frame/create.h"
#include "src/frame/guard.h"
#include "torvane.h"

using namespace tv;
using tv::frame::guard;
using tv::frame::guardText;

namespace {

constexpr frame::ModeRow<TActorAnimationMode> kAnimationModes[] = {
    {0, TActorAnimationMode::aamNone},          {1, TActorAnimationMode::aamPlayOnce},
    {2, TActorAnimationMode::aamLoop},          {3, TActorAnimationMode::aamBounceForward},
    {4, TActorAnimationMode::aamBounceBackward}, {5, TActorAnimationMode::aamLoopBackward},
};

constexpr frame::ModeRow<TActorFrameInterpolation> kInterpolations[] = {
    {0, TActorFrameInterpolation::afpNone},
    {1, TActorFrameInterpolation::afpLinear},
};

TGLActor& actorOf(double handle) { return frame::get<TGLActor>(handle); }

}  // namespace

double TV_CALL ActorCreate(const char* fileName, double matlib, double parent) {
    return guard([&] {
        std::string name = frame::textIn(fileName);
        TGLMaterialLibrary* materials = frame::getOrNull<TGLMaterialLibrary>(matlib);
        auto& actor = frame::createSceneObject<TGLActor>(engine::scene(), parent);
        frame::handleOf(&actor);
        actor.SetMaterialLibrary(materials);
        actor.LoadActorFile(name);
        actor.AnimationMode = TActorAnimationMode::aamLoop;
        return frame::handleOf(&actor);
    });
}

double TV_CALL ActorCopy(double actor, double parent) {
    return guard([&] {
        const TGLActor& source = actorOf(actor);
        auto& copy = frame::createSceneObject<TGLActor>(engine::scene(), parent);
        const double handle = frame::handleOf(&copy);
        copy.CopyFrom(source);
        return handle;
    });
}

double TV_CALL ActorSetAnimationRange(double actor, double startFrame, double endFrame) {
    return guard([&] {
        TGLActor& a = actorOf(actor);
        a.SetStartFrame(frame::toInt(startFrame));
        a.SetEndFrame(frame::toInt(endFrame));
        return 1.0;
    });
}

double TV_CALL ActorGetCurrentFrame(double actor) {
    return guard([&] { return static_cast<double>(actorOf(actor).CurrentFrame()); });
}

double TV_CALL ActorSwitchToAnimation(double actor, double animation, double smooth) {
    return guard([&] {
        actorOf(actor).SwitchToAnimation(frame::toInt(animation), frame::toFlag(smooth));
        return 1.0;
    });
}

double TV_CALL ActorSwitchToAnimationName(double actor, const char* name, double smooth) {
    return guard([&] {
        TGLActor& a = actorOf(actor);
        a.SwitchToAnimation(a.AnimationIndexByName(frame::textIn(name)), frame::toFlag(smooth));
        return 1.0;
    });
}

double TV_CALL ActorSynchronize(double actor, double reference) {
    return guard([&] {
        TGLActor& a = actorOf(actor);
        if (TGLActor* ref = frame::getOrNull<TGLActor>(reference)) a.Synchronize(*ref);
        return 1.0;
    });
}

double TV_CALL ActorSetInterval(double actor, double milliseconds) {
    return guard([&] {
        actorOf(actor).Interval = frame::toInt(milliseconds);
        return 1.0;
    });
}

double TV_CALL ActorSetAnimationMode(double actor, double mode) {
    return guard([&] {
        TGLActor& a = actorOf(actor);
        frame::matchReal(mode, kAnimationModes, a.AnimationMode);
        return 1.0;
    });
}

double TV_CALL ActorSetFrameInterpolation(double actor, double mode) {
    return guard([&] {
        TGLActor& a = actorOf(actor);
        frame::matchReal(mode, kInterpolations, a.FrameInterpolation);
        return 1.0;
    });
}

double TV_CALL ActorAddObject(double actor, const char* fileName) {
    return guard([&] {
        actorOf(actor).AddActorFile(frame::textIn(fileName));
        return 1.0;
    });
}

const char* TV_CALL ActorGetCurrentAnimation(double actor) {
    return guardText([&] {
        const TActorAnimation* a = actorOf(actor).CurrentAnimation();
        return frame::textOut(a ? &a->Name : nullptr);
    });
}

double TV_CALL ActorGetFrameCount(double actor) {
    return guard([&] { return static_cast<double>(actorOf(actor).FrameCount()); });
}

double TV_CALL ActorGetBoneCount(double actor) {
    return guard([&] { return static_cast<double>(actorOf(actor).BoneCount()); });
}

double TV_CALL ActorGetBoneByName(double actor, const char* name) {
    return guard([&] { return static_cast<double>(actorOf(actor).BoneIdByName(frame::textIn(name))); });
}

double TV_CALL ActorGetBoneRotation(double actor, double bone, double index) {
    return guard([&] { return frame::component(actorOf(actor).BoneMatrix(frame::toInt(bone))[2], index, 4); });
}

double TV_CALL ActorGetBonePosition(double actor, double bone, double index) {
    return guard([&] { return frame::component(actorOf(actor).BoneMatrix(frame::toInt(bone))[3], index, 4); });
}

double TV_CALL ActorBoneExportMatrix(double actor, double bone, double object) {
    return guard([&] {
        const TMatrix m = actorOf(actor).BoneMatrix(frame::toInt(bone));
        frame::get<TGLBaseSceneObject>(object).SetLocalMatrixFrom(m);
        return 1.0;
    });
}

double TV_CALL ActorMakeSkeletalTranslationStatic(double actor, double animation) {
    return guard([&] {
        actorOf(actor).MakeSkeletalTranslationStatic(frame::toInt(animation));
        return 1.0;
    });
}

double TV_CALL ActorMakeSkeletalRotationDelta(double actor, double animation) {
    return guard([&] {
        actorOf(actor).MakeSkeletalRotationDelta(frame::toInt(animation));
        return 1.0;
    });
}

double TV_CALL ActorShowSkeleton(double actor, double show) {
    return guard([&] {
        actorOf(actor).OverlaySkeleton = frame::toFlag(show);
        return 1.0;
    });
}

double TV_CALL ActorMeshObjectsCount(double actor) {
    return guard([&] { return static_cast<double>(actorOf(actor).MeshObjects().size()); });
}

double TV_CALL ActorFaceGroupsCount(double actor, double mesh) {
    return guard([&] { return static_cast<double>(meshObjectAt(actorOf(actor), frame::toInt(mesh)).FaceGroups.size()); });
}

const char* TV_CALL ActorFaceGroupGetMaterialName(double actor, double mesh, double faceGroup) {
    return guardText([&] {
        return frame::textOut(&faceGroupAt(actorOf(actor), frame::toInt(mesh), frame::toInt(faceGroup)).MaterialName);
    });
}

double TV_CALL ActorFaceGroupSetMaterial(double actor, double mesh, double faceGroup, const char* materialName) {
    return guard([&] {
        faceGroupAt(actorOf(actor), frame::toInt(mesh), frame::toInt(faceGroup)).MaterialName =
            frame::textIn(materialName);
        return 1.0;
    });
}

/*
 * Plays an actor's morph and skeleton animations and draws the posed meshes. DoProgress() turns
 * elapsed time into frame steps through NextFrameIndex() and SetCurrentFrame(); drawing then
 * blends the two frames around the current moment, either here or in a shader. Loading fills the
 * animation list and the bind pose, and afterLoad() resets what was derived from the old model. A
 * worker may run Prepare() between BeginPrepare() and BuildList(), so BuildList() waits for it
 * first and takes its results only if the pose key still matches. StructureChanged() also waits,
 * then discards them.
 */
#include "platform/meshes/actor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/core/error.h"
#include "platform/meshes/actor_gpu.h"
#include "platform/meshes/animation_controler.h"
#include "platform/meshes/freeform.h"
#include "platform/meshes/vector_file.h"
#include "platform/render/render_stats.h"
#include "platform/render/gl_loader.h"
#include "platform/render/render_context.h"
#include "platform/scene/object_copy.h"

namespace tv {

namespace {

// Ignores case for A to Z only; other bytes, such as those of UTF-8 letters, must match exactly.
bool sameTextAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

[[noreturn]] void listIndexError(int index) { fail("List index out of bounds (" + std::to_string(index) + ")"); }

// A Quake II frame name's animation stem: without its last character, or
// its last two when the one before the last is a digit.
std::string md2Stem(const std::string& name) {
    // "run1" gives "run" and "stand12" gives "stand", but "death101" gives "death1", as at most
    // two characters go. The last one goes even when it is no digit: "idle" gives "idl".
    if (name.size() >= 2 && name[name.size() - 2] >= '0' && name[name.size() - 2] <= '9')
        return name.substr(0, name.size() - 2);
    return name.empty() ? name : name.substr(0, name.size() - 1);
}

// The animation an SMD file adds is named after the file name as given, up
// to its first ".".
std::string smdAnimationName(const std::string& fileName) {
    // "walk.v2.smd" gives "walk". A folder in the name stays, and a dot in the folder part ends
    // the name there.
    const size_t dot = fileName.find('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

}  // namespace

// --- animations ------------------------------------------------------------

void TActorAnimation::SetStartFrame(const TGLActor& actor, int v) {
    // The count is that of the animation's own Reference, so Reference has to be set before the
    // frames. Clamping from above first and from below second makes an empty list, where n - 1 is
    // -1, end at 0. With 30 frames, a start of 40 becomes 29, and an end of 10 is raised to 29
    // with it.
    const int n = actor.FrameCount(Reference);
    if (v > n - 1) v = n - 1;
    if (v < 0) v = 0;
    start_ = v;
    if (end_ < start_) end_ = start_;
}

void TActorAnimation::SetEndFrame(const TGLActor& actor, int v) {
    const int n = actor.FrameCount(Reference);
    if (v > n - 1) v = n - 1;
    if (v < 0) v = 0;
    end_ = v;
    if (start_ > end_) start_ = end_;
}

// --- the actor ---------------------------------------------------------------

TGLActor::TGLActor(TComponent* owner) : TGLBaseMesh(owner) {}

TGLActor::~TGLActor() {
    WithdrawFromPreparation();  // a worker may be posing it
    beginDestroy();
    // Blenders observe the actor and drop it when told; the list is theirs
    // to leave, so nothing is left pointing here.
    std::vector<TGLAnimationControler*> blenders = controlers_;
    // The loop below walks a copy, so a blender that calls UnRegisterControler() while it lets go
    // cannot upset it.
    controlers_.clear();
    for (TGLAnimationControler* c : blenders) c->SetActor(nullptr);
}

void TGLActor::RegisterControler(TGLAnimationControler* c) {
    if (std::find(controlers_.begin(), controlers_.end(), c) == controlers_.end()) controlers_.push_back(c);
}

void TGLActor::UnRegisterControler(TGLAnimationControler* c) {
    controlers_.erase(std::remove(controlers_.begin(), controlers_.end(), c), controlers_.end());
}

// Meshes without morph targets do not count; among the others the fewest decides, so that each of
// them has a target for every frame: 40 and 25 targets give 25.
int TGLActor::FrameCount(TActorAnimationReference r) const {
    switch (r) {
        case TActorAnimationReference::aarMorph: {
            size_t fewest = SIZE_MAX;
            for (const TMeshObject& m : Model().MeshObjects)
                if (!m.MorphTargets.empty()) fewest = std::min(fewest, m.MorphTargets.size());
            return fewest == SIZE_MAX ? 0 : static_cast<int>(std::min<size_t>(fewest, INT32_MAX));
        }
        case TActorAnimationReference::aarSkeleton:
            return static_cast<int>(std::min<size_t>(Model().Skeleton.Frames.size(), INT32_MAX));
        case TActorAnimationReference::aarNone: return 0;
    }
    return 0;
}

// The frame numbers are left as they are, even if the new kind has fewer frames. poseSkeleton()
// and morphTargetsOf() clamp them when reading.
void TGLActor::SetReference(TActorAnimationReference r) {
    if (r == reference_) return;
    reference_ = r;
    StructureChanged();
}

// Clamps to the frames there are and drops the fraction. This is also where play-once stops and a
// bounce turns round: with a range 0 to 9, a forward bounce arriving at 9 becomes a backward one,
// so NextFrameIndex() gives 8 next. A call for the current frame does nothing and keeps the
// fraction.
void TGLActor::SetCurrentFrame(int v) {
    if (v == currentFrame_) return;
    const int n = FrameCount();
    if (v > n - 1) v = n - 1;
    if (v < 0) v = 0;
    currentFrame_ = v;
    currentFrameDelta_ = 0;
    switch (AnimationMode) {
        case TActorAnimationMode::aamPlayOnce:
            if (currentFrame_ == endFrame_) AnimationMode = TActorAnimationMode::aamNone;
            break;
        case TActorAnimationMode::aamBounceForward:
            if (currentFrame_ == endFrame_) AnimationMode = TActorAnimationMode::aamBounceBackward;
            break;
        case TActorAnimationMode::aamBounceBackward:
            if (currentFrame_ == startFrame_) AnimationMode = TActorAnimationMode::aamBounceForward;
            break;
        default: break;
    }
    StructureChanged();
}

void TGLActor::SetStartFrame(int v) {
    // A value outside the frames is ignored, but the two checks after it still run and keep the
    // end and the current frame from lying before the start.
    if (v >= 0 && v < FrameCount()) startFrame_ = v;
    if (endFrame_ < startFrame_) endFrame_ = startFrame_;
    if (currentFrame_ < startFrame_) SetCurrentFrame(startFrame_);
}

void TGLActor::SetEndFrame(int v) {
    if (v >= 0 && v < FrameCount()) endFrame_ = v;
    if (currentFrame_ > endFrame_) SetCurrentFrame(endFrame_);
}

// Gives the frame one step on without moving there. DoProgress() steps with it, and the poses use
// it as the far end of the interpolation. With a range 2 to 9, looping from 9 gives 9 + 2 - 9 = 2,
// and looping backward from 2 gives 9 + 2 - 2 = 9.
int TGLActor::NextFrameIndex() const {
    const int cur = currentFrame_;
    int r = cur;
    switch (AnimationMode) {
        case TActorAnimationMode::aamNone:
        case TActorAnimationMode::aamPlayOnce:
            r = cur + 1;
            if (r > endFrame_) r = endFrame_;
            break;
        case TActorAnimationMode::aamLoop:
        case TActorAnimationMode::aamBounceForward:
            r = cur + 1;
            if (r > endFrame_) {
                r = cur + startFrame_ - endFrame_;
                if (r > endFrame_) r = endFrame_;
            }
            break;
        case TActorAnimationMode::aamBounceBackward:
        case TActorAnimationMode::aamLoopBackward:
            r = cur - 1;
            if (r < startFrame_) {
                r = endFrame_ + cur - startFrame_;
                if (r < startFrame_) r = startFrame_;
            }
            break;
        case TActorAnimationMode::aamExternal: return cur;
    }
    // While a smooth switch is pending, the next frame is the target's first one, so the pose
    // glides there from wherever it stands.
    if (targetSmooth_ >= 0 && static_cast<size_t>(targetSmooth_) < Animations.size())
        r = Animations[static_cast<size_t>(targetSmooth_)].StartFrame();
    return r;
}

int TGLActor::AnimationIndexByName(const std::string& name) const {
    for (size_t i = 0; i < Animations.size(); ++i)
        if (sameTextAscii(Animations[i].Name, name)) return static_cast<int>(i);
    return -1;
}

void TGLActor::SwitchToAnimation(int index, bool smooth) {
    if (index < 0 || static_cast<size_t>(index) >= Animations.size()) return;
    // A smooth switch only notes the target. NextFrameIndex() then points to it, and DoProgress()
    // makes the real switch once the fraction passes 1.
    if (smooth) {
        targetSmooth_ = index;
        currentFrameDelta_ = 0;
        return;
    }
    const TActorAnimation anim = Animations[static_cast<size_t>(index)];
    SetReference(anim.Reference);
    SetStartFrame(anim.StartFrame());
    SetEndFrame(anim.EndFrame());
    SetCurrentFrame(startFrame_);
}

// Ranges may overlap: the first animation in list order that holds the frame is returned. The
// pointer is into Animations, so a change of that list can invalidate it.
const TActorAnimation* TGLActor::CurrentAnimation() const {
    for (const TActorAnimation& a : Animations)
        if (a.Reference == reference_ && currentFrame_ >= a.StartFrame() && currentFrame_ <= a.EndFrame()) return &a;
    return nullptr;
}

void TGLActor::Synchronize(const TGLActor& ref) {
    if (&ref == this) return;
    const int own = FrameCount();
    if (ref.startFrame_ < own) startFrame_ = ref.startFrame_;
    if (ref.endFrame_ < own) endFrame_ = ref.endFrame_;
    reference_ = ref.reference_;
    if (ref.currentFrame_ < FrameCount()) currentFrame_ = ref.currentFrame_;
    currentFrameDelta_ = ref.currentFrameDelta_;
    AnimationMode = ref.AnimationMode;
    FrameInterpolation = ref.FrameInterpolation;
    // The target is carried over by name, since the same animation may have another index here; it
    // stays -1 when this actor has none of that name.
    targetSmooth_ = -1;
    if (ref.targetSmooth_ >= 0 && static_cast<size_t>(ref.targetSmooth_) < ref.Animations.size())
        targetSmooth_ = AnimationIndexByName(ref.Animations[static_cast<size_t>(ref.targetSmooth_)].Name);
    // The pose is taken over only when both have skeleton frames and the bone counts agree, since
    // boneGlobal_ is read by bone index.
    if (!Model().Skeleton.Frames.empty() && !ref.Model().Skeleton.Frames.empty() &&
        ref.boneGlobal_.size() == Model().Skeleton.Bones.size()) {
        pose_ = ref.pose_;
        boneGlobal_ = ref.boneGlobal_;
        poseMeshes();
    }
}

// --- time ------------------------------------------------------------------

void TGLActor::DoProgress(const TProgressTimes& t) {
    if (AnimationMode == TActorAnimationMode::aamNone || Interval <= 0 || startFrame_ == endFrame_ ||
        FrameCount() <= 1)
        return;
    // Interval is in milliseconds: 0.25 s at an Interval of 100 gives 2.5 frames.
    const double grow = t.deltaTime * 1000.0 / Interval;
    // A step that is not a number, or that would take the fraction past
    // what it can hold, moves nothing: the pose must stay drawable and the
    // actor able to play on.
    const float grown = static_cast<float>(currentFrameDelta_ + grow);
    if (!std::isfinite(grow) || !std::isfinite(grown)) return;
    currentFrameDelta_ = grown;
    if (currentFrameDelta_ > 1) {
        if (targetSmooth_ >= 0) {
            const int target = targetSmooth_;
            targetSmooth_ = -1;
            // Switching goes through SetCurrentFrame(), which zeroes the fraction, so no steps
            // follow now unless the actor already stood on the target's first frame. The fraction
            // is therefore read after the switch.
            SwitchToAnimation(target, false);
        }
        const float before = currentFrameDelta_;
        const double whole = std::floor(static_cast<double>(before));
        int64_t steps = whole > 1e15 ? int64_t(1e15) : static_cast<int64_t>(whole);
        // Very long steps repeat the same cycle: only the remainder past
        // the frames it takes to reach the range is stepped.
        const int64_t frames = FrameCount();
        const int64_t span = std::abs(int64_t(endFrame_) - startFrame_) + 1;
        // For a range 0 to 9 of 10 frames the span is 10, so more than 30 steps are cut. Of 1003
        // steps a loop, with period 10, takes 10 + 993 % 10 = 13 and ends on the same frame. A
        // bounce has period 2 * 9 = 18, as its end frames are not shown twice, and takes 10 + 993
        // % 18 = 13. Play-once keeps period 1: 10 steps reach the end.
        if (steps > frames + 2 * span) {
            int64_t period = 1;
            if (AnimationMode == TActorAnimationMode::aamLoop || AnimationMode == TActorAnimationMode::aamLoopBackward)
                period = span;
            else if (AnimationMode == TActorAnimationMode::aamBounceForward ||
                     AnimationMode == TActorAnimationMode::aamBounceBackward)
                period = 2 * (span - 1);
            if (period < 1) period = 1;
            steps = frames + (steps - frames) % period;
        }
        for (int64_t i = 0; i < steps; ++i) SetCurrentFrame(NextFrameIndex());
        // SetCurrentFrame() has zeroed the fraction while stepping; the remainder is put back
        // here, so 2.5 leaves 0.5.
        currentFrameDelta_ = static_cast<float>(static_cast<double>(before) - whole);
        StructureChanged();
    } else if (FrameInterpolation == TActorFrameInterpolation::afpLinear) {
        // The frame is the same, but with linear interpolation the fraction alone changes the
        // pose.
        StructureChanged();
    }
}

// --- loading ---------------------------------------------------------------

void TGLActor::addFileAnimations(const std::string& fileName, size_t firstSkeletonFrame, bool md2) {
    const std::string ext = vectorFileExtension(fileName);
    if (ext == "md2" && md2) {
        // Stems of the file's frames: the newest mesh object is the file's.
        Animations.clear();
        targetSmooth_ = -1;
        if (Model().MeshObjects.empty()) return;
        const auto& targets = Model().MeshObjects.back().MorphTargets;
        // Each stem starts an animation at the first frame that bears it, which runs up to the
        // frame before the next start. Frames stand01 to stand40 followed by run1 to run6 give
        // "stand" 0 to 39 and "run" 40 to 45. A stem that comes back later starts nothing new; its
        // frames fall to the animation before them.
        std::vector<std::pair<std::string, int>> starts;
        for (size_t f = 0; f < targets.size(); ++f) {
            const std::string stem = md2Stem(targets.NameOf(f));
            bool seen = false;
            for (const auto& s : starts) seen = seen || s.first == stem;
            if (!seen) starts.emplace_back(stem, static_cast<int>(f));
        }
        for (size_t i = 0; i < starts.size(); ++i) {
            TActorAnimation a;
            a.Name = starts[i].first;
            a.Reference = TActorAnimationReference::aarMorph;
            const int last = i + 1 < starts.size() ? starts[i + 1].second - 1 : static_cast<int>(targets.size()) - 1;
            a.SetStartFrame(*this, starts[i].second);
            a.SetEndFrame(*this, last);
            Animations.push_back(std::move(a));
        }
    } else if (ext == "smd") {
        // The frames from firstSkeletonFrame to the last are the file's: 15 frames added to 20
        // give the animation 20 to 34. They must be in the model already, as the setters clamp to
        // it.
        const size_t frames = Model().Skeleton.Frames.size();
        TActorAnimation a;
        a.Name = smdAnimationName(fileName);
        a.Reference = TActorAnimationReference::aarSkeleton;
        const int first = static_cast<int>(std::min<size_t>(firstSkeletonFrame, INT32_MAX));
        const int last = static_cast<int>(std::min<size_t>(frames > 0 ? frames - 1 : 0, INT32_MAX));
        a.SetStartFrame(*this, first);
        a.SetEndFrame(*this, last);
        Animations.push_back(std::move(a));
    }
}

// Works out, for each bone, the inverse of its bind matrix, which takes a vertex from the mesh
// into the bone's own space. The skeleton's bind pose is used when it has one, otherwise its first
// frame. Without either the matrices stay identity, but both lists still have one entry per bone,
// which prepareSkin() checks.
void TGLActor::captureBindPose() {
    const TSkeleton& s = Model().Skeleton;
    bindInverse_.assign(s.Bones.size(), TMatrix::identity());
    boneGlobal_.assign(s.Bones.size(), TMatrix::identity());
    const TSkeletonFrame* bind = !s.BindPose.Position.empty() ? &s.BindPose : s.Frames.empty() ? nullptr : &s.Frames[0];
    if (!bind) return;
    const std::vector<TMatrix> g = globalBoneMatrices(s.Bones, interpolatePose(*bind, *bind, 0));
    for (size_t i = 0; i < g.size(); ++i) bindInverse_[i] = rigidInverse(g[i]);
    // The pose before the first draw: the skeleton's first frame.
    if (!s.Frames.empty()) {
        pose_ = interpolatePose(s.Frames[0], s.Frames[0], 0);
        boneGlobal_ = globalBoneMatrices(s.Bones, pose_);
    }
}

void TGLActor::afterLoad() {
    radius_ = -2;
    skinBuffers_.clear();
    boneIndexOfId_.clear();
    groupsChecked_ = false;
    drawn_.clear();
    startFrame_ = 0;
    // The whole model is the range after a load; the end is 0, not -1, when there are no frames.
    endFrame_ = std::max(FrameCount() - 1, 0);
    currentFrame_ = 0;
    currentFrameDelta_ = 0;
    StructureChanged();
}

void TGLActor::LoadActorFile(const std::string& fileName) {
    Animations.clear();
    targetSmooth_ = -1;
    try {
        LoadFromFile(fileName);
    } catch (...) {
        // A failed load may have changed the model, so what is derived from it is brought in line
        // before the error goes on.
        captureBindPose();
        afterLoad();
        throw;
    }
    addFileAnimations(fileName, 0, true);
    captureBindPose();
    afterLoad();
}

void TGLActor::AddActorFile(const std::string& fileName) {
    if (fileName.empty()) return;
    checkFileFound(fileName);
    // Read into a model of its own, so that an unreadable file or a failed check below leaves the
    // actor's model as it was.
    TMeshModel loaded;
    readInto(fileName, loaded);
    const std::string ext = vectorFileExtension(fileName);
    TSkeleton& own = Model().Skeleton;
    size_t firstFrame = own.Frames.size();
    bool newSkeleton = false;
    if (ext == "smd") {
        if (loaded.MeshObjects.empty() && MeshObjects().empty()) fail("SMD is an animation, load model SMD first.");
        TSkeleton added = std::move(loaded.Skeleton);
        loaded.Skeleton = TSkeleton();
        if (own.Bones.empty()) {
            own = std::move(added);
            firstFrame = 0;
            newSkeleton = true;
        } else {
            // Frames are per bone identifier: the file must name the same
            // bones, or its poses would move the wrong ones.
            bool match = added.Bones.size() == own.Bones.size();
            for (size_t i = 0; match && i < own.Bones.size(); ++i) {
                bool found = false;
                for (const TSkeletonBone& b : added.Bones) found = found || b.BoneID == own.Bones[i].BoneID;
                match = found;
            }
            if (!match)
                fail("The skeleton of \"" + fileName + "\" does not match the actor's: " +
                     std::to_string(added.Bones.size()) + " bones against " + std::to_string(own.Bones.size()));
            // Frames store positions and rotations by bone identifier. The added frames are made
            // long enough for the longest own frame and the greatest identifier: identifiers up to
            // 11 need 12 slots.
            size_t slots = 0;
            for (const TSkeletonFrame& f : own.Frames) slots = std::max(slots, f.Position.size());
            for (const TSkeletonBone& b : own.Bones) slots = std::max(slots, static_cast<size_t>(b.BoneID) + 1);
            for (TSkeletonFrame& f : added.Frames) {
                f.Position.resize(slots);
                f.Rotation.resize(slots);
                own.Frames.push_back(std::move(f));
            }
        }
        if (!loaded.MeshObjects.empty()) appendModel(fileName, std::move(loaded));
        addFileAnimations(fileName, firstFrame, false);
    } else {
        appendModel(fileName, std::move(loaded));
        if (ext == "md2") addFileAnimations(fileName, 0, true);
        // A model that brought bones leaves the bind matrices with another count than the
        // skeleton; they are then worked out anew.
        newSkeleton = bindInverse_.size() != Model().Skeleton.Bones.size();
    }
    if (newSkeleton) captureBindPose();
    afterLoad();
}

// --- copying ---------------------------------------------------------------

void TGLActor::assignActorMesh(const TGLActor& source) {
    AssignMesh(source);
    OverlaySkeleton = source.OverlaySkeleton;
    NormalizeSkinnedNormals = source.NormalizeSkinnedNormals;
}

// The mesh has to be assigned first: Synchronize() compares frame and bone counts with this
// actor's own model. What indexes or caches that model is cleared. Blenders are not carried over,
// so the pose copied here may hold their share while later poses do not.
void TGLActor::assignAnimation(const TGLActor& source) {
    Animations = source.Animations;
    AnimationMode = source.AnimationMode;
    bindInverse_ = source.bindInverse_;
    boneGlobal_ = source.boneGlobal_;
    pose_ = source.pose_;
    boneIndexOfId_.clear();
    groupsChecked_ = false;
    drawn_.clear();
    radius_ = source.radius_;
    skinBuffers_.clear();
    Synchronize(source);
}

void TGLActor::CopyFrom(const TGLActor& source) {
    if (&source == this) return;
    assignActorMesh(source);
    CopySceneObjectTree(*this, source);
    assignAnimation(source);
}

TGLBaseSceneObject* TGLActor::NewCopy(TComponent* owner) const {
    auto* copy = new TGLActor(owner);
    copy->assignActorMesh(*this);
    copy->assignAnimation(*this);
    return copy;
}

// --- bones -------------------------------------------------------------------

const TSkeletonBone* TGLActor::boneById(int id) const {
    const auto& bones = Model().Skeleton.Bones;
    // Built on first use and cleared by a load or an assignment. Going from the last bone to the
    // first lets the first of several bones with one identifier win: identifiers 5, 2, 5 give six
    // entries, with 0 at 5, 1 at 2 and -1 elsewhere. Negative identifiers are left out.
    if (boneIndexOfId_.empty() && !bones.empty()) {
        int top = 0;
        for (const TSkeletonBone& b : bones) top = std::max(top, b.BoneID);
        boneIndexOfId_.assign(static_cast<size_t>(top) + 1, -1);
        for (size_t i = bones.size(); i-- > 0;)
            if (bones[i].BoneID >= 0) boneIndexOfId_[static_cast<size_t>(bones[i].BoneID)] = static_cast<int>(i);
    }
    if (id < 0 || static_cast<size_t>(id) >= boneIndexOfId_.size() || boneIndexOfId_[static_cast<size_t>(id)] < 0)
        return nullptr;
    return &bones[static_cast<size_t>(boneIndexOfId_[static_cast<size_t>(id)])];
}

// Searches each tree depth first, children in list order, so of several bones with one name the
// one met first on the way down from a root is returned, not the first in the list. Case matters
// here, unlike in animation names.
int TGLActor::BoneIdByName(const std::string& name) const {
    const auto& bones = Model().Skeleton.Bones;
    std::vector<std::vector<size_t>> children(bones.size());
    std::vector<size_t> stack;
    for (size_t i = 0; i < bones.size(); ++i) {
        const int p = bones[i].ParentIndex;
        if (p >= 0 && static_cast<size_t>(p) < bones.size()) children[static_cast<size_t>(p)].push_back(i);
    }
    for (size_t r = 0; r < bones.size(); ++r) {
        const int p = bones[r].ParentIndex;
        // A bone whose parent index is out of range counts as a root. Bones that form a ring have
        // no root and are not reached, so they cannot make the search endless.
        if (p >= 0 && static_cast<size_t>(p) < bones.size()) continue;
        stack.assign(1, r);
        while (!stack.empty()) {
            const size_t b = stack.back();
            stack.pop_back();
            if (bones[b].Name == name) return bones[b].BoneID;
            for (size_t k = children[b].size(); k-- > 0;) stack.push_back(children[b][k]);
        }
    }
    fail("The actor has no bone named \"" + name + "\"");
}

// The reference is into boneGlobal_, so the next pose changes it. An unknown identifier fails; a
// known bone without a posed matrix gives identity.
const TMatrix& TGLActor::BoneMatrix(int id) const {
    const TSkeletonBone* b = boneById(id);
    if (!b) fail("The actor has no bone with identifier " + std::to_string(id));
    static const TMatrix identity = TMatrix::identity();
    const size_t i = static_cast<size_t>(b - Model().Skeleton.Bones.data());
    return i < boneGlobal_.size() ? boneGlobal_[i] : identity;
}

// Takes the steady travel of the first parentless bone out of an animation, so that the actor
// moves on the spot. Over frames 10 to 20 with a travel of 5, frame 14 loses 5 * 4 / 10 = 2, and
// frame 20 loses all 5 and ends where frame 10 is. Movement around that straight line stays. The
// frames themselves are rewritten, so another animation that uses them changes too.
void TGLActor::MakeSkeletalTranslationStatic(int index) {
    if (index < 0 || static_cast<size_t>(index) >= Animations.size()) listIndexError(index);
    const TActorAnimation& a = Animations[static_cast<size_t>(index)];
    const int s = a.StartFrame(), e = a.EndFrame();
    TSkeleton& sk = Model().Skeleton;
    if (s >= e || static_cast<size_t>(e) >= sk.Frames.size()) return;
    const TSkeletonBone* root = nullptr;
    for (const TSkeletonBone& b : sk.Bones)
        if (b.ParentIndex < 0) {
            root = &b;
            break;
        }
    if (!root || root->BoneID < 0) return;
    const size_t id = static_cast<size_t>(root->BoneID);
    if (id >= sk.Frames[static_cast<size_t>(s)].Position.size() || id >= sk.Frames[static_cast<size_t>(e)].Position.size())
        return;
    const TAffineVector d = sk.Frames[static_cast<size_t>(e)].Position[id] - sk.Frames[static_cast<size_t>(s)].Position[id];
    for (int i = s; i <= e; ++i) {
        auto& pos = sk.Frames[static_cast<size_t>(i)].Position;
        if (id < pos.size()) pos[id] = pos[id] - d * (static_cast<float>(i - s) / static_cast<float>(e - s));
    }
    StructureChanged();
}

// Turns an animation's frames into differences from frame 0, which a blender can add to another
// pose: poseSkeleton() sums rotations component by component. Positions become 0, so the blend
// shifts no bone.
void TGLActor::MakeSkeletalRotationDelta(int index) {
    if (index < 0 || static_cast<size_t>(index) >= Animations.size()) listIndexError(index);
    const TActorAnimation& a = Animations[static_cast<size_t>(index)];
    const int s = a.StartFrame(), e = a.EndFrame();
    TSkeleton& sk = Model().Skeleton;
    if (s >= e || static_cast<size_t>(e) >= sk.Frames.size()) return;
    // Frame 0 as it was, so a range that holds it does not subtract its own
    // zeroed self from the frames after it.
    const std::vector<TAffineVector> base = sk.Frames[0].Rotation;
    for (int i = s; i <= e; ++i) {
        TSkeletonFrame& f = sk.Frames[static_cast<size_t>(i)];
        for (TAffineVector& p : f.Position) p = {0, 0, 0};
        for (size_t b = 0; b < f.Rotation.size(); ++b) {
            TAffineVector d = f.Rotation[b] - (b < base.size() ? base[b] : TAffineVector{});
            // The square is compared, so differences shorter than 0.001 become exactly 0 and the
            // blend leaves such a bone alone.
            if (dot(d, d) < 0.000001f) d = {0, 0, 0};
            f.Rotation[b] = d;
        }
    }
    StructureChanged();
}

// --- drawing -----------------------------------------------------------------

float TGLActor::BoundingSphereRadius() const {
    // Cached: -2 means not worked out yet, so a value above -1.5 is a result, including the -1
    // that stands for no usable radius.
    if (radius_ > -1.5f) return radius_;
    const TSkeleton& sk = Model().Skeleton;
    float r2 = 0;
    bool skinned = false;
    for (const TMeshObject& m : Model().MeshObjects) {
        skinned = skinned || (!m.BoneWeights.empty() && !sk.Frames.empty());
        // Squares are compared and one root is taken at the end. Checking the morph targets
        // themselves is enough: a blend of two points lies on the line between them, and so inside
        // a sphere that holds both.
        for (const TAffineVector& v : m.Vertices) r2 = std::max(r2, dot(v, v));
        for (const TMeshMorphTarget& t : m.MorphTargets)
            for (const TAffineVector& v : t.Vertices) r2 = std::max(r2, dot(v, v));
    }
    // A skeleton can carry vertices beyond their rest position, so a radius taken from the mesh
    // could be too small; an infinite coordinate gives no radius either.
    radius_ = skinned || !std::isfinite(r2) ? -1.0f : std::sqrt(r2);
    return radius_;
}

// Blends up to the shorter of the two lists, so the results may be shorter than the mesh;
// poseMesh() checks for that. Normals are brought back to length 1 because blending shortens them:
// halfway between two at right angles the length is about 0.71.
void blendMorphTargets(const TMeshMorphTarget& a, const TMeshMorphTarget& b, float t, std::vector<TAffineVector>& v,
                       std::vector<TAffineVector>& n) {
    const size_t nv = std::min(a.Vertices.size(), b.Vertices.size());
    v.resize(nv);
    for (size_t i = 0; i < nv; ++i) v[i] = a.Vertices[i] + (b.Vertices[i] - a.Vertices[i]) * t;
    const size_t nn = std::min(a.Normals.size(), b.Normals.size());
    n.resize(nn);
    for (size_t i = 0; i < nn; ++i) n[i] = normalized(a.Normals[i] + (b.Normals[i] - a.Normals[i]) * t);
}

// Works out pose_ and boneGlobal_ for the current moment. It must run before prepareSkin(), which
// reads boneGlobal_. Without frames the previous pose stays.
void TGLActor::poseSkeleton() {
    const TSkeleton& sk = Model().Skeleton;
    const int frames = static_cast<int>(std::min<size_t>(sk.Frames.size(), INT32_MAX));
    if (frames == 0) return;
    // Clamped here, since neither the current frame nor a blender's pair is certain to lie within
    // the skeleton's frames.
    auto frameAt = [&](int f) -> const TSkeletonFrame& { return sk.Frames[static_cast<size_t>(std::clamp(f, 0, frames - 1))]; };
    int a = currentFrame_, b = currentFrame_;
    float t = 0;
    if (FrameInterpolation == TActorFrameInterpolation::afpLinear) {
        b = NextFrameIndex();
        t = std::clamp(currentFrameDelta_, 0.0f, 1.0f);
    }
    pose_ = interpolatePose(frameAt(a), frameAt(b), t);
    // A blender's pose is added on top of the actor's own, so its frames have to be differences,
    // such as MakeSkeletalRotationDelta() makes, not full poses.
    if (AnimationMode != TActorAnimationMode::aamExternal)
        for (const TGLAnimationControler* c : controlers_) {
            int ca = 0, cb = 0;
            float ct = 0;
            if (!c->FramePair(ca, cb, ct)) continue;
            const TSkeletonPose add = interpolatePose(frameAt(ca), frameAt(cb), ct);
            for (size_t i = 0; i < pose_.Position.size() && i < add.Position.size(); ++i)
                pose_.Position[i] = pose_.Position[i] + add.Position[i];
            for (size_t i = 0; i < pose_.Rotation.size() && i < add.Rotation.size(); ++i)
                pose_.Rotation[i] = pose_.Rotation[i] + add.Rotation[i];
        }
    boneGlobal_ = globalBoneMatrices(sk.Bones, pose_);
}

// The two frames and the fraction that make up the pose. poseKey() and morphTargetsOf() both take
// them from here, so the key describes the frames that are drawn.
void TGLActor::framePair(int& a, int& b, float& t) const {
    a = b = currentFrame_;
    t = 0;
    if (FrameInterpolation == TActorFrameInterpolation::afpLinear) {
        b = NextFrameIndex();
        t = std::clamp(currentFrameDelta_, 0.0f, 1.0f);
    }
}

// False when the mesh is not to be morphed at the moment. The frames are clamped to this mesh's
// own targets, and equal targets make the fraction 0.
bool TGLActor::morphTargetsOf(size_t i, size_t& ta, size_t& tb, float& t) const {
    const TMeshObject& m = Model().MeshObjects[i];
    if (reference_ != TActorAnimationReference::aarMorph || m.MorphTargets.empty() || FrameCount() <= 0) return false;
    int a = 0, b = 0;
    framePair(a, b, t);
    const int last = static_cast<int>(std::min<size_t>(m.MorphTargets.size(), INT32_MAX)) - 1;
    ta = static_cast<size_t>(std::clamp(a, 0, last));
    tb = static_cast<size_t>(std::clamp(b, 0, last));
    if (ta == tb) t = 0;
    return true;
}

// Fills skin_, indexed by bone identifier and not by bone index, with matrices that take a vertex
// from the bind pose to the current one: first into the bone's space, then out again with the
// posed bone. Identifiers that no bone has stay marked invalid. When the actor is not posed by a
// skeleton, or the lists do not have one entry per bone, skin_ stays empty and poseMesh() does no
// skinning.
void TGLActor::prepareSkin() {
    const TSkeleton& sk = Model().Skeleton;
    skin_.clear();
    skinValid_.clear();
    if (reference_ != TActorAnimationReference::aarSkeleton || sk.Frames.empty() ||
        boneGlobal_.size() != sk.Bones.size() || bindInverse_.size() != sk.Bones.size())
        return;
    int top = -1;
    for (const TSkeletonBone& b : sk.Bones) top = std::max(top, b.BoneID);
    skin_.assign(static_cast<size_t>(top + 1), TMatrix::identity());
    skinValid_.assign(skin_.size(), false);
    for (size_t i = 0; i < sk.Bones.size(); ++i) {
        const int id = sk.Bones[i].BoneID;
        if (id < 0) continue;
        skin_[static_cast<size_t>(id)] = bindInverse_[i] * boneGlobal_[i];
        skinValid_[static_cast<size_t>(id)] = true;
    }
}

// Poses one mesh on the processor; drawn_ must already have its entry, and prepareSkin() must have
// run. The own flag tells DrawnVertices() and DrawnNormals() whether to give the posed arrays or
// the model's.
void TGLActor::poseMesh(size_t i) {
    const TMeshObject& m = Model().MeshObjects[i];
    Drawn& d = drawn_[i];
    d.own = false;
    size_t ta = 0, tb = 0;
    float t = 0;
    if (morphTargetsOf(i, ta, tb, t)) {
        blendMorphTargets(m.MorphTargets[ta], m.MorphTargets[tb], t, d.vertices, d.normals);
        // Face groups and texture coordinates refer to the mesh's vertices, so a blend with
        // another count is not used. Normals of another count are dropped on their own.
        d.own = d.vertices.size() == m.Vertices.size();
        if (d.normals.size() != m.Vertices.size()) d.normals.clear();
    } else if (!skin_.empty() && m.BoneWeights.size() == m.Vertices.size() && !m.Vertices.empty()) {
        skinVertices(m, skin_, skinValid_, NormalizeSkinnedNormals, d.vertices, d.normals);
        d.own = true;
    }
}

void TGLActor::poseMeshes() {
    drawn_.resize(Model().MeshObjects.size());
    prepareSkin();
    for (size_t i = 0; i < drawn_.size(); ++i) poseMesh(i);
}

// Poses the meshes on the processor for callers that read DrawnVertices(); BuildList() may leave
// meshes that a shader draws unposed.
void TGLActor::PrepareDrawing() {
    if (reference_ == TActorAnimationReference::aarSkeleton) poseSkeleton();
    poseMeshes();
}

const std::vector<TAffineVector>& TGLActor::DrawnVertices(size_t i) const {
    if (i < drawn_.size() && drawn_[i].own) return drawn_[i].vertices;
    return Model().MeshObjects.at(i).Vertices;
}

const std::vector<TAffineVector>& TGLActor::DrawnNormals(size_t i) const {
    if (i < drawn_.size() && drawn_[i].own && !drawn_[i].normals.empty()) return drawn_[i].normals;
    return Model().MeshObjects.at(i).Normals;
}

namespace {
GLenum glModeOf(TFaceGroupMeshMode m) {
    switch (m) {
        case TFaceGroupMeshMode::fgmmTriangles:
        case TFaceGroupMeshMode::fgmmFlatTriangles: return GL_TRIANGLES;
        case TFaceGroupMeshMode::fgmmTriangleStrip: return GL_TRIANGLE_STRIP;
        case TFaceGroupMeshMode::fgmmTriangleFan: return GL_TRIANGLE_FAN;
        case TFaceGroupMeshMode::fgmmQuads: return GL_QUADS;
    }
    return GL_TRIANGLES;
}
}  // namespace

// Draws a point per bone and a line to its parent, in the pose that boneGlobal_ holds. The depth
// test is off so that the skeleton shows through the mesh; glPopAttrib() gives back the states
// changed here.
void TGLActor::drawSkeleton() const {
    const auto& bones = Model().Skeleton.Bones;
    if (bones.empty() || boneGlobal_.size() != bones.size()) return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POINT_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glPointSize(5);
    glBegin(GL_POINTS);
    for (size_t i = 0; i < bones.size(); ++i) {
        const TColorVector& c = bones[i].Color;
        glColor4f(c.x, c.y, c.z, c.w);
        glVertex3f(boneGlobal_[i][3].x, boneGlobal_[i][3].y, boneGlobal_[i][3].z);
    }
    glEnd();
    countDraw(GL_POINTS, bones.size());
    glBegin(GL_LINES);
    for (size_t i = 0; i < bones.size(); ++i) {
        const int p = bones[i].ParentIndex;
        if (p < 0 || static_cast<size_t>(p) >= bones.size()) continue;
        const TColorVector& c = bones[i].Color;
        glColor4f(c.x, c.y, c.z, c.w);
        glVertex3f(boneGlobal_[i][3].x, boneGlobal_[i][3].y, boneGlobal_[i][3].z);
        const TMatrix& q = boneGlobal_[static_cast<size_t>(p)];
        glVertex3f(q[3].x, q[3].y, q[3].z);
    }
    glEnd();
    countDraw(GL_LINES, 0);  // lines make no triangles; the call counts
    glPopAttrib();
}

void TGLActor::checkGroups() {
    const auto& meshes = Model().MeshObjects;
    // The result is kept until a load or an assignment clears groupsChecked_, or the number of
    // meshes changes. Code that alters face groups in place has to clear it too.
    if (groupsChecked_ && groupDrawable_.size() == meshes.size()) return;
    // A group naming a vertex the lists do not hold would make GL read past
    // them: such a group is not drawn.
    groupDrawable_.assign(meshes.size(), {});
    for (size_t i = 0; i < meshes.size(); ++i) {
        const size_t n = meshes[i].Vertices.size();
        for (const TFaceGroup& fg : meshes[i].FaceGroups)
            groupDrawable_[i].push_back(
                std::all_of(fg.VertexIndices.begin(), fg.VertexIndices.end(), [n](uint32_t v) { return v < n; }));
    }
    groupsChecked_ = true;
}

// Collects what a pose depends on, so that BuildList() can tell whether prepared work still suits.
// The address and count of the meshes reveal a replaced list. Blenders count under the same
// condition as in poseSkeleton(); a new influence on the pose has to be added here as well.
TGLActor::PoseKey TGLActor::poseKey() const {
    PoseKey k;
    k.reference = reference_;
    framePair(k.a, k.b, k.t);
    k.normalize = NormalizeSkinnedNormals;
    k.meshes = Model().MeshObjects.data();
    k.meshCount = Model().MeshObjects.size();
    if (reference_ == TActorAnimationReference::aarSkeleton && AnimationMode != TActorAnimationMode::aamExternal)
        for (const TGLAnimationControler* c : controlers_) {
            int ca = 0, cb = 0;
            float ct = 0;
            // A silent blender still leaves a -1, so of two blenders it makes a difference to the
            // key which one is silent.
            if (c->FramePair(ca, cb, ct))
                k.blended.insert(k.blended.end(), {double(ca), double(cb), double(ct)});
            else
                k.blended.push_back(-1);
        }
    return k;
}

void TGLActor::StructureChanged() {
    // Waiting comes first: a worker still in Prepare() could otherwise set ready after it was
    // cleared here.
    AwaitPreparation();
    prepared_.ready = false;
    TGLBaseMesh::StructureChanged();
}

// Does the part of preparing that must come before the worker's: checks the face groups, notes the
// pose key and the view, and sizes drawn_. False means there is nothing to prepare, because
// triangles are not to be skipped or there are no meshes.
bool TGLActor::BeginPrepare(const TGLRenderContextInfo& rci, const TMatrix& modelView) {
    prepared_.ready = false;
    const auto& meshes = Model().MeshObjects;
    if (!SkipUncoveredTriangles || meshes.empty()) return false;
    checkGroups();
    prepared_.key = poseKey();
    // BuildList() compares this with the mapping in force when it draws. The origin is taken as 0,
    // 0, so with a viewport elsewhere the prepared triangles are not used, though the pose still
    // is.
    prepared_.window.toClip = modelView * rci.projectionMatrix;
    prepared_.window.x = prepared_.window.y = 0;
    prepared_.window.width = float(rci.viewportWidth);
    prepared_.window.height = float(rci.viewportHeight);
    drawn_.resize(meshes.size());
    // Frames are decoded when first read and shared between copies: that
    // must not happen on two threads at once.
    for (size_t i = 0; i < meshes.size(); ++i) {
        size_t ta = 0, tb = 0;
        float t = 0;
        if (!morphTargetsOf(i, ta, tb, t)) continue;
        (void)meshes[i].MorphTargets[ta];
        (void)meshes[i].MorphTargets[tb];
    }
    return true;
}

// Poses the meshes and picks the triangles worth drawing, with no GL call of its own. It writes
// prepared_, drawn_, windowPoints_ and the pose, so other code has to call AwaitPreparation()
// before it uses them. ready is set last, so that work cut short by an exception is not used.
void TGLActor::Prepare() noexcept {
    try {
        const auto& meshes = Model().MeshObjects;
        if (reference_ == TActorAnimationReference::aarSkeleton) poseSkeleton();
        prepareSkin();
        prepared_.covering.resize(meshes.size());
        prepared_.hasCovering.resize(meshes.size());
        prepared_.compact.resize(meshes.size());
        prepared_.skipped = 0;
        for (size_t i = 0; i < meshes.size(); ++i) {
            const TMeshObject& m = meshes[i];
            prepared_.hasCovering[i].assign(m.FaceGroups.size(), 0);
            prepared_.covering[i].resize(m.FaceGroups.size());
            prepared_.compact[i].ready = false;
            drawn_[i].own = false;
            if (!m.Visible || m.Vertices.empty()) continue;
            poseMesh(i);
            const std::vector<TAffineVector>& v = DrawnVertices(i);
            if (m.Mode != TMeshObjectMode::momFaceGroups || v.size() != m.Vertices.size()) continue;
            placeInWindow(prepared_.window, v.data(), v.size(), windowPoints_);
            for (size_t g = 0; g < m.FaceGroups.size(); ++g) {
                const TFaceGroup& fg = m.FaceGroups[g];
                // Separate triangles can be left out one by one; in a strip or fan neighbours
                // share indices. Such groups keep hasCovering at 0 and are drawn whole.
                if (fg.VertexIndices.empty() || !groupDrawable_[i][g] || glModeOf(fg.Mode) != GL_TRIANGLES) continue;
                std::vector<uint32_t>& kept = prepared_.covering[i][g];
                kept.clear();
                prepared_.skipped +=
                    keepCoveringTriangles(prepared_.window, windowPoints_, fg.VertexIndices.data(), fg.VertexIndices.size(), kept);
                prepared_.hasCovering[i][g] = 1;
            }
            compactPrepared(i);
        }
        prepared_.ready = true;
    } catch (...) {
        prepared_.ready = false;  // out of memory: the draw does the work itself
    }
}

// Copies the vertices that the kept triangles use into arrays without gaps and renumbers the
// indices to match. Kept indices 7, 3, 9, 9, 3, 12 copy the vertices 7, 3, 9, 12 and become 0, 1,
// 2, 2, 1, 3.
void TGLActor::compactPrepared(size_t i) {
    const TMeshObject& m = Model().MeshObjects[i];
    Prepared::Compact& c = prepared_.compact[i];
    c.ready = false;
    // A drawable group without a selection, such as a strip, keeps the mesh's numbering and needs
    // the full arrays, so the whole mesh is then left uncompacted.
    for (size_t g = 0; g < m.FaceGroups.size(); ++g)
        if (!m.FaceGroups[g].VertexIndices.empty() && groupDrawable_[i][g] && !prepared_.hasCovering[i][g]) return;
    const size_t n = m.Vertices.size();
    const std::vector<TAffineVector>& v = DrawnVertices(i);
    const std::vector<TAffineVector>& nrm = DrawnNormals(i);
    const bool normals = nrm.size() == n, tex = m.TexCoords.size() == n, colours = m.Colors.size() == n;
    std::vector<uint32_t>& to = prepared_.renumber;
    // UINT32_MAX marks a vertex not yet copied. One entry per mesh vertex is enough, as
    // checkGroups() has let through only groups with indices below n.
    to.assign(n, UINT32_MAX);
    c.vertices.clear(), c.normals.clear(), c.texCoords.clear(), c.colors.clear();
    c.groups.resize(m.FaceGroups.size());
    for (size_t g = 0; g < m.FaceGroups.size(); ++g) {
        std::vector<uint32_t>& out = c.groups[g];
        out.clear();
        if (!prepared_.hasCovering[i][g]) continue;
        for (uint32_t k : prepared_.covering[i][g]) {
            if (to[k] == UINT32_MAX) {
                to[k] = static_cast<uint32_t>(c.vertices.size());
                c.vertices.push_back(v[k]);
                if (normals) c.normals.push_back(nrm[k]);
                if (tex) c.texCoords.push_back(m.TexCoords[k]);
                if (colours) c.colors.push_back(m.Colors[k]);
            }
            out.push_back(to[k]);
        }
    }
    c.ready = true;
}

// Each mesh goes one of two ways: a shader blends its morph targets or skins it, or its arrays are
// posed here, which poseMesh() does only when they are first needed. A material may ask for
// several passes, and each pass of a mesh meant for the shader can still fall back to the arrays.
void TGLActor::BuildList(TGLRenderContextInfo& rci) {
    AwaitPreparation();
    auto& meshes = Model().MeshObjects;
    // Work prepared ahead for this draw, when the pose is still the one it
    // was prepared for (used once).
    const bool usePrepared = prepared_.ready && prepared_.key == poseKey();
    prepared_.ready = false;
    if (!usePrepared) {
        if (reference_ == TActorAnimationReference::aarSkeleton) poseSkeleton();
        drawn_.resize(meshes.size());
        prepareSkin();
    }
    checkGroups();
    const bool materials = UseMeshMaterials() && MaterialLibrary() && !rci.ignoreMaterials && !rci.selecting;
    const bool buffers = gl::has(gl::Group::Buffers);
    if (buffers) {
        // With a buffer bound, GL would take the array addresses passed below as offsets into it.
        gl::BindBuffer(GL_ARRAY_BUFFER, 0);
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // The shader path needs the fixed-function vertex stage to be what it
    // replaces: no program of the object's own material, no picking pass.
    const bool wanted = MorphDrawPath == DrawPath::shader ? gl::has(gl::Group::Shaders) && gl::has(gl::Group::Buffers)
                        : MorphDrawPath == DrawPath::automatic ? actor_gpu::preferred()
                                                               : false;
    GLint current = 0;
    if (wanted && !rci.selecting) glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    const bool shaderPath = wanted && !rci.selecting && current == 0;
    if (shaderPath && !morphProgram_) morphProgram_ = actor_gpu::program();
    // The skinning program takes each bone's bind-to-pose matrix by slot
    // (the bone's index), as columns.
    const auto& bones = Model().Skeleton.Bones;
    // skin_ is filled only if prepareSkin() found one bind matrix and one posed matrix per bone,
    // so the loop below may index both lists by bone.
    const bool skinShader = shaderPath && morphProgram_ && !skin_.empty() && !bones.empty() &&
                            static_cast<int>(bones.size()) <= actor_gpu::maxSkinBones();
    std::vector<float> columns;
    std::vector<int> slotOfBoneId;
    if (skinShader) {
        columns.reserve(bones.size() * 12);
        for (size_t b = 0; b < bones.size(); ++b) {
            const TMatrix sm = bindInverse_[b] * boneGlobal_[b];
            // Three columns of four numbers make 12 floats per bone. The translation is in row 3,
            // so the product of a column with (x, y, z, 1) gives one posed coordinate; the fourth
            // column is not needed for that.
            for (int j = 0; j < 3; ++j) columns.insert(columns.end(), {sm[0][j], sm[1][j], sm[2][j], sm[3][j]});
        }
        slotOfBoneId.assign(skin_.size(), -1);
        for (size_t b = 0; b < bones.size(); ++b)
            if (bones[b].BoneID >= 0 && static_cast<size_t>(bones[b].BoneID) < slotOfBoneId.size() &&
                slotOfBoneId[static_cast<size_t>(bones[b].BoneID)] < 0)
                slotOfBoneId[static_cast<size_t>(bones[b].BoneID)] = static_cast<int>(b);
    }
    if (skinBuffers_.size() != meshes.size()) {
        skinBuffers_.clear();
        skinBuffers_.resize(meshes.size());
    }

    std::optional<TWindowMapping> window;  // read from GL when first needed
    // The prepared triangles suit the draw only through the same matrices
    // and viewport.
    bool preparedFits = false;
    // The pose may suit while the view does not, for instance after a change of viewport. The
    // posed vertices are then still used, and the triangles are picked again.
    if (usePrepared && SkipUncoveredTriangles && !rci.selecting) {
        window = currentWindowMapping();
        const TWindowMapping& w = prepared_.window;
        preparedFits = window->toClip == w.toClip && window->x == w.x && window->y == w.y && window->width == w.width &&
                       window->height == w.height;
        if (preparedFits) ++preparedDraws_, uncoveredSkipped_ += prepared_.skipped;
    }
    for (size_t i = 0; i < meshes.size(); ++i) {
        const TMeshObject& m = meshes[i];
        // Otherwise the arrays of an earlier draw would pass for this pose.
        if (!usePrepared) drawn_[i].own = false;
        if (!m.Visible || m.Vertices.empty()) continue;
        const size_t n = m.Vertices.size();
        size_t ta = 0, tb = 0;
        float t = 0;
        actor_gpu::MorphFrames* frames = nullptr;
        if (shaderPath && morphProgram_ && m.Colors.empty() && m.Mode == TMeshObjectMode::momFaceGroups &&
            morphTargetsOf(i, ta, tb, t))
            frames = actor_gpu::framesOf(m.MorphTargets, n);
        actor_gpu::SkinBuffer* skinned = nullptr;
        if (!frames && skinShader && m.Colors.empty() && m.Mode == TMeshObjectMode::momFaceGroups &&
            m.BoneWeights.size() == n) {
            SkinSlot& slot = skinBuffers_[i];
            // tried remembers a failure as well: a null buffer is not asked for again at each
            // draw, and the mesh is posed on the processor.
            if (!slot.tried) slot.buffer = actor_gpu::skinBufferOf(m, slotOfBoneId), slot.tried = true;
            skinned = slot.buffer.get();
        }
        const bool onShader = frames || skinned;
        bool posed = usePrepared;
        const bool tex = m.TexCoords.size() == n, colours = m.Colors.size() == n;
        // The processor's arrays, posed when first needed.
        // Drawn wholly from the processor's arrays with prepared triangles:
        // from the prepared copy of the vertices they use.
        const Prepared::Compact* compact =
            preparedFits && !onShader && i < prepared_.compact.size() && prepared_.compact[i].ready ? &prepared_.compact[i]
                                                                                                : nullptr;
        // Called before the passes for a mesh that is not on the shader, and inside a pass that
        // gives the shader up. Renumbered indices fit only the compact arrays, while the shader
        // path keeps the mesh's numbering; that is why compact is null for a mesh on the shader.
        auto processorArrays = [&] {
            if (!posed) poseMesh(i), posed = true;
            const std::vector<TAffineVector>& v = compact ? compact->vertices : DrawnVertices(i);
            const std::vector<TAffineVector>& nrm = compact ? compact->normals : DrawnNormals(i);
            glEnableClientState(GL_VERTEX_ARRAY);
            glVertexPointer(3, GL_FLOAT, 0, v.data());
            if (nrm.size() == v.size() && (compact || nrm.size() == n)) {
                glEnableClientState(GL_NORMAL_ARRAY);
                glNormalPointer(GL_FLOAT, 0, nrm.data());
            }
        };
        auto processorArraysOff = [&] {
            glDisableClientState(GL_VERTEX_ARRAY);
            glDisableClientState(GL_NORMAL_ARRAY);
        };
        if (!onShader) processorArrays();
        // The drawn vertices in window pixels, placed when a face group
        // first needs them: from the processor's arrays, or for morph
        // frames in the program from the same blend made here (its
        // positions agree with the program's far within the margin). A
        // skinned mesh in the program has none here and is drawn whole.
        int placedFrom = -1;  // -1: not yet; 0: the processor's vertices; 1: the blend
        auto coverageFor = [&](bool inProgram) -> const std::vector<TWindowPoint>* {
            if (!SkipUncoveredTriangles || rci.selecting) return nullptr;
            if (inProgram && !frames) return nullptr;
            const int from = inProgram ? 1 : 0;
            // windowPoints_ holds one set at a time, so a change between the processor's vertices
            // and the blend places them again.
            if (placedFrom == from) return &windowPoints_;
            if (!window) window = currentWindowMapping();
            const std::vector<TAffineVector>* v = nullptr;
            if (inProgram) {
                const TMeshMorphTarget &fa = m.MorphTargets[ta], &fb = m.MorphTargets[tb];
                if (fa.Vertices.size() != n || fb.Vertices.size() != n) return nullptr;
                coveragePositions_.resize(n);
                for (size_t k = 0; k < n; ++k)
                    coveragePositions_[k] = fa.Vertices[k] + (fb.Vertices[k] - fa.Vertices[k]) * t;
                v = &coveragePositions_;
            } else {
                if (!posed) poseMesh(i), posed = true;
                v = &DrawnVertices(i);
                if (v->size() != n) return nullptr;
            }
            placeInWindow(*window, v->data(), n, windowPoints_);
            placedFrom = from;
            return &windowPoints_;
        };
        if (tex) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, sizeof(TAffineVector), compact ? compact->texCoords.data() : m.TexCoords.data());
        }
        if (colours) {
            glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT);
            // The vertex colours stand in for the material's ambient and diffuse colours. What
            // they drive is chosen before tracking is enabled, or the current colour would first
            // go to whatever was tracked before.
            glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(4, GL_FLOAT, 0, compact ? compact->colors.data() : m.Colors.data());
        }
        switch (m.Mode) {
            case TMeshObjectMode::momTriangles:
                // Whole triangles only: 11 vertices draw 9. The full arrays are in place here, as
                // Prepare() compacts face-group meshes alone.
                glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(n / 3 * 3));
                countDraw(GL_TRIANGLES, n / 3 * 3);
                break;
            case TMeshObjectMode::momTriangleStrip:
                if (n >= 3) {
                    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(n));
                    countDraw(GL_TRIANGLE_STRIP, n);
                }
                break;
            case TMeshObjectMode::momFaceGroups:
                for (size_t g = 0; g < m.FaceGroups.size(); ++g) {
                    const TFaceGroup& fg = m.FaceGroups[g];
                    if (fg.VertexIndices.empty() || !groupDrawable_[i][g]) continue;
                    TGLLibMaterial* mat = materials ? faceGroupMaterial(i, g) : nullptr;
                    const bool flat = fg.Mode == TFaceGroupMeshMode::fgmmFlatTriangles;
                    if (flat) glShadeModel(GL_FLAT);
                    if (mat) mat->Apply(rci);
                    do {
                        // A material that brings its own program or makes
                        // its own texture coordinates takes the processor's
                        // vertices.
                        bool gpu = onShader;
                        if (gpu && mat) {
                            GLint prog = 0;
                            glGetIntegerv(GL_CURRENT_PROGRAM, &prog);
                            gpu = prog == 0 && !glIsEnabled(GL_TEXTURE_GEN_S) && !glIsEnabled(GL_TEXTURE_GEN_T);
                        }
                        const std::vector<uint32_t>* indices = &fg.VertexIndices;
                        if (glModeOf(fg.Mode) == GL_TRIANGLES) {
                            const bool ahead = preparedFits && prepared_.hasCovering[i][g];
                            const std::vector<TWindowPoint>* points = ahead ? nullptr : coverageFor(gpu);
                            if ((ahead || points) && coverageByPixelCentres()) {
                                if (ahead) {
                                    indices = compact ? &compact->groups[g] : &prepared_.covering[i][g];
                                } else {
                                    coveringIndices_.clear();
                                    uncoveredSkipped_ += keepCoveringTriangles(*window, *points, fg.VertexIndices.data(),
                                                                               fg.VertexIndices.size(), coveringIndices_);
                                    indices = &coveringIndices_;
                                }
                                // In a do-while, continue goes to the condition, so UnApply()
                                // still runs for the material applied above.
                                if (indices->empty()) continue;  // to the next pass: nothing of it shows
                            }
                        }
                        // A begin that returns false sends this pass to the processor's arrays,
                        // which are switched on for it below and off again after the draw.
                        if (gpu)
                            gpu = frames ? actor_gpu::begin(*morphProgram_, *frames, ta, tb, t)
                                         : actor_gpu::beginSkin(*morphProgram_, *skinned, columns);
                        if (!gpu && onShader) {
                            processorArrays();
                        }
                        glDrawElements(glModeOf(fg.Mode), static_cast<GLsizei>(indices->size()), GL_UNSIGNED_INT,
                                       indices->data());
                        countDraw(glModeOf(fg.Mode), indices->size());
                        if (gpu) ++shaderDraws_;
                        if (gpu) {
                            actor_gpu::end(*morphProgram_);
                        } else if (onShader) {
                            processorArraysOff();
                        }
                    } while (mat && mat->UnApply(rci));
                    if (flat) glShadeModel(GL_SMOOTH);
                }
                break;
        }
        if (!onShader) processorArraysOff();
        if (tex) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        if (colours) {
            glDisableClientState(GL_COLOR_ARRAY);
            glPopAttrib();
        }
    }
    if (OverlaySkeleton && !rci.selecting) drawSkeleton();
}

}  // namespace tv

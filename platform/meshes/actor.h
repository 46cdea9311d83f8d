#pragma once
// Actors: meshes animated frame by frame (morph targets) or by a skeleton.
// The actor keeps the frame range it plays, the current frame and the
// fraction of the way to the next one, steps them from the scene's progress
// steps, and draws the pose between the two frames: morph targets blended,
// or the skeleton posed and the meshes skinned by their bone weights.
#include <memory>
#include <string>
#include <vector>

#include "platform/meshes/base_mesh.h"
#include "platform/meshes/pixel_coverage.h"
#include "platform/render/prepared_drawing.h"
#include "platform/meshes/skeleton_pose.h"

namespace tv {

class TGLAnimationControler;
namespace actor_gpu {
class MorphProgram;
struct SkinBuffer;
}

enum class TActorAnimationReference { aarMorph, aarSkeleton, aarNone };
enum class TActorAnimationMode {
    aamNone,
    aamPlayOnce,
    aamLoop,
    aamBounceForward,
    aamBounceBackward,
    aamLoopBackward,
    aamExternal
};
enum class TActorFrameInterpolation { afpNone, afpLinear };

class TGLActor;

// A named run of frames. Its frame setters keep the range inside the
// actor's frames for the animation's reference.
class TActorAnimation {
public:
    std::string Name;
    TActorAnimationReference Reference = TActorAnimationReference::aarMorph;

    int StartFrame() const { return start_; }
    int EndFrame() const { return end_; }
    // Kept between 0 and the frame count - 1; raises the end to it if needed.
    void SetStartFrame(const TGLActor& actor, int v);
    // Kept in the same bounds; lowers the start to it if needed.
    void SetEndFrame(const TGLActor& actor, int v);

private:
    int start_ = 0, end_ = 0;
};

class TGLActor : public TGLBaseMesh, public TGLPreparedDrawing {
public:
    explicit TGLActor(TComponent* owner);
    ~TGLActor() override;
    TGLActor(const TGLActor&) = delete;
    TGLActor& operator=(const TGLActor&) = delete;
    TV_KIND("actor")

    // --- frames ---
    int StartFrame() const { return startFrame_; }
    int EndFrame() const { return endFrame_; }
    int CurrentFrame() const { return currentFrame_; }
    float CurrentFrameDelta() const { return currentFrameDelta_; }
    // A value outside 0 .. frame count - 1 leaves the start; then the end is
    // raised to it and the current frame moved up to it if they lie below.
    void SetStartFrame(int v);
    // A value outside the frames leaves the end; the current frame is moved
    // down to it when above. The start is not adjusted.
    void SetEndFrame(int v);
    // Clamped into the frames; the fraction becomes 0 and the play-once and
    // bounce modes turn at their ends. The frame already shown: no change.
    void SetCurrentFrame(int v);
    void SetCurrentFrameDelta(float v) { currentFrameDelta_ = v; }

    TActorAnimationReference Reference() const { return reference_; }
    void SetReference(TActorAnimationReference r);
    TActorAnimationMode AnimationMode = TActorAnimationMode::aamNone;
    TActorFrameInterpolation FrameInterpolation = TActorFrameInterpolation::afpLinear;
    int Interval = 100;  // milliseconds per frame
    bool OverlaySkeleton = false;
    bool NormalizeSkinnedNormals = true;  // the aoSkeletonNormalizeNormals option
    // Where morph frames blend and skinned meshes follow their bones: in a
    // vertex program where the driver has GLSL and does not rasterise in
    // software (automatic), or always on the processor, or in the program
    // wherever there is GLSL (both for tests and benchmarks; the pixels are
    // the same).
    enum class DrawPath { automatic, processor, shader };
    DrawPath MorphDrawPath = DrawPath::automatic;
    // Leaves out of each draw the triangles that cover no pixel centre
    // (see pixel_coverage.h): the same pixels, far less work for a software
    // rasteriser when actors are small on screen. Off only for tests and
    // benchmarks that compare against the full draw.
    bool SkipUncoveredTriangles = true;

    // Frames of the reference `r`: the fewest morph targets among the mesh
    // objects that have any, the skeleton's frames, or none.
    int FrameCount(TActorAnimationReference r) const;
    int FrameCount() const { return FrameCount(reference_); }
    // The frame after the current one for the mode and a pending target.
    int NextFrameIndex() const;

    // --- animations ---
    std::vector<TActorAnimation> Animations;
    // The first animation named `name` without regard to ASCII case; -1.
    int AnimationIndexByName(const std::string& name) const;
    // Instant: takes the animation's reference and range and shows its first
    // frame. Smooth: remembers it as the pending target, which the frames
    // blend toward and which the next whole step switches to.
    void SwitchToAnimation(int index, bool smooth);
    int TargetSmoothAnimation() const { return targetSmooth_; }
    // The first animation of the actor's reference whose range holds the
    // current frame; null when none does.
    const TActorAnimation* CurrentAnimation() const;
    // Takes the reference actor's animation state (not its interval).
    void Synchronize(const TGLActor& reference);

    // --- loading ---
    // Empties the animation list, loads the file and starts at frame 0 of
    // the whole frame range. Formats with animations add theirs.
    void LoadActorFile(const std::string& fileName);
    // Adds a further file's data; an SMD file without triangles adds
    // skeleton frames and their animation only.
    void AddActorFile(const std::string& fileName);

    // Makes this actor a copy of `source` (mesh, skeleton, animations,
    // settings, children), then synchronises with it.
    void CopyFrom(const TGLActor& source);
    TGLBaseSceneObject* NewCopy(TComponent* owner) const override;

    // --- bones ---
    // The bone list plus 1, as hosts count it.
    int BoneCount() const { return static_cast<int>(Model().Skeleton.Bones.size()) + 1; }
    // Identifier of the first bone named exactly `name`, depth-first from
    // the first root; fails when there is none.
    int BoneIdByName(const std::string& name) const;
    // The global matrix of the bone with identifier `id` for the pose last
    // drawn (identity before any pose); fails for an unknown identifier.
    const TMatrix& BoneMatrix(int id) const;
    // Removes the root bone's drift over the animation's frames.
    void MakeSkeletalTranslationStatic(int animationIndex);
    // Turns the animation's frames into differences from skeleton frame 0.
    void MakeSkeletalRotationDelta(int animationIndex);

    // --- blending ---
    void RegisterControler(TGLAnimationControler* c);
    void UnRegisterControler(TGLAnimationControler* c);
    const std::vector<TGLAnimationControler*>& Controlers() const { return controlers_; }

    // --- time and drawing ---
    void DoProgress(const TProgressTimes& t) override;
    // Poses the skeleton and the meshes for the current frame pair (what a
    // draw does before drawing); the bone queries read the result.
    void PrepareDrawing();
    void BuildList(TGLRenderContextInfo& rci) override;
    // Also forgets work prepared for the next draw.
    void StructureChanged() override;
    // Poses the meshes and finds the triangles that can show for the next
    // draw, on any thread (see prepared_drawing.h); the draw uses the
    // result when its pose and matrices are still the ones prepared for.
    bool BeginPrepare(const TGLRenderContextInfo& rci, const TMatrix& modelView) override;
    void Prepare() noexcept override;
    // Holds every morph frame of every mesh object; unknown (never culled)
    // for an actor whose skinned meshes a pose may carry anywhere.
    float BoundingSphereRadius() const override;

    // The vertices and normals mesh object `i` draws with after
    // PrepareDrawing (for tests, picking and bounds).
    const std::vector<TAffineVector>& DrawnVertices(size_t i) const;
    const std::vector<TAffineVector>& DrawnNormals(size_t i) const;
    // Face groups drawn through the vertex program so far (for tests).
    long shaderDrawCount() const { return shaderDraws_; }
    // Triangles left out of draws as covering no pixel centre so far, and
    // draws that used a pose prepared ahead (for tests).
    unsigned long long uncoveredTrianglesSkipped() const { return uncoveredSkipped_; }
    long preparedDrawCount() const { return preparedDraws_; }

private:
    // CopyFrom's two halves around the scene-object part.
    void assignActorMesh(const TGLActor& source);
    void assignAnimation(const TGLActor& source);

    void afterLoad();
    void addFileAnimations(const std::string& fileName, size_t firstSkeletonFrame, bool md2);
    void captureBindPose();
    void poseSkeleton();
    void poseMeshes();
    void poseMesh(size_t i);
    void prepareSkin();
    void framePair(int& a, int& b, float& t) const;
    // The morph targets mesh object `i` blends for the present frame pair;
    // false when it is not drawn from morph targets.
    bool morphTargetsOf(size_t i, size_t& a, size_t& b, float& t) const;
    const TSkeletonBone* boneById(int id) const;
    void drawSkeleton() const;
    void checkGroups();
    void compactPrepared(size_t meshIndex);
    // What the pose of a draw depends on besides the model: prepared work
    // is used only when it matches.
    struct PoseKey {
        TActorAnimationReference reference = TActorAnimationReference::aarNone;
        int a = 0, b = 0;
        float t = 0;
        bool normalize = false;
        std::vector<double> blended;  // the blenders' frame pairs (skeletons)
        const void* meshes = nullptr;
        size_t meshCount = 0;
        bool operator==(const PoseKey&) const = default;
    };
    PoseKey poseKey() const;

    int startFrame_ = 0, endFrame_ = 0, currentFrame_ = 0;
    float currentFrameDelta_ = 0;
    TActorAnimationReference reference_ = TActorAnimationReference::aarMorph;
    int targetSmooth_ = -1;
    std::vector<TGLAnimationControler*> controlers_;

    // The pose last computed: per bone identifier, and its global matrices
    // per bone index. Bind inverses come from the pose the vertices are
    // modelled in, taken at load.
    TSkeletonPose pose_;
    std::vector<TMatrix> boneGlobal_;
    std::vector<TMatrix> bindInverse_;  // per bone index
    std::vector<TMatrix> skin_;         // per bone identifier: bind to pose
    std::vector<bool> skinValid_;
    std::shared_ptr<actor_gpu::MorphProgram> morphProgram_;
    // Per mesh object: the bind pose and weights the skinning program
    // reads, made at its first drawing (null when it cannot be).
    struct SkinSlot {
        std::unique_ptr<actor_gpu::SkinBuffer> buffer;
        bool tried = false;
    };
    std::vector<SkinSlot> skinBuffers_;
    mutable std::vector<int> boneIndexOfId_;  // built at first lookup; -1: none

    // Per mesh object: the posed vertices and normals, when they differ
    // from the model's own.
    struct Drawn {
        std::vector<TAffineVector> vertices, normals;
        bool own = false;
    };
    std::vector<Drawn> drawn_;
    // Face groups whose indices all lie inside their mesh object's vertices.
    std::vector<std::vector<char>> groupDrawable_;
    bool groupsChecked_ = false;
    mutable float radius_ = -2;  // -2: not yet measured
    long shaderDraws_ = 0;
    // The drawn vertices of one mesh object in window pixels, and the
    // triangles of a face group that may cover a pixel centre.
    std::vector<TAffineVector> coveragePositions_;
    std::vector<TWindowPoint> windowPoints_;
    std::vector<uint32_t> coveringIndices_;
    unsigned long long uncoveredSkipped_ = 0;
    // Work prepared ahead for the next draw: its pose key and window, and
    // per mesh object and face group the triangles that can show (valid[i]
    // false: that mesh object was not prepared).
    struct Prepared {
        bool ready = false;
        PoseKey key;
        TWindowMapping window;
        std::vector<std::vector<std::vector<uint32_t>>> covering;
        std::vector<std::vector<char>> hasCovering;
        // Per mesh object whose every group was prepared: only the vertices
        // the kept triangles use, and the triangles renumbered to them, for
        // the processor's arrays (a driver copies every vertex in the range
        // a draw names).
        struct Compact {
            bool ready = false;
            std::vector<TAffineVector> vertices, normals, texCoords;
            std::vector<TColorVector> colors;
            std::vector<std::vector<uint32_t>> groups;
        };
        std::vector<Compact> compact;
        std::vector<uint32_t> renumber;
        unsigned long long skipped = 0;
    };
    Prepared prepared_;
    long preparedDraws_ = 0;
};

// The frame-pair blend of morph targets: the targets `a` and `b` mixed by
// `t`; normals re-normalised.
void blendMorphTargets(const TMeshMorphTarget& a, const TMeshMorphTarget& b, float t,
                       std::vector<TAffineVector>& vertices, std::vector<TAffineVector>& normals);

}  // namespace tv

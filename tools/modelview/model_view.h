#pragma once
// What the model viewer shows: one model in a scene of its own, framed by a
// camera that orbits its centre, lit from the camera and from behind so that
// every side reads, with a wireframe switch.
//
// The model is one of the kinds in model_kinds.h (an actor or a freeform); the
// view knows the model only as a mesh with, optionally, animations.
#include <memory>
#include <string>
#include <vector>

#include "platform/images/picture.h"
#include "platform/materials/material.h"
#include "platform/meshes/base_mesh.h"
#include "platform/render/scene_buffer.h"
#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "platform/scene/light_source.h"
#include "platform/scene/scene.h"

namespace modelview {

// The animations a model kind can play; a kind without any has none.
class Animations {
public:
    virtual ~Animations() = default;
    virtual std::vector<std::string> names() const = 0;
    virtual void play(size_t index) = 0;
};

// The focal length that frames a model (scaled to a radius of 1) in a view
// of the reference width; other widths scale it.
inline constexpr int kReferenceWidth = 800;
inline constexpr float kFocalLength = 150;

class ModelView {
public:
    ModelView();
    ~ModelView();

    // Loads the file with the kind its contents call for; throws with the
    // reader's message when it cannot be read.
    void load(const std::string& fileName);
    const std::string& kindName() const { return kind_; }
    int triangleCount() const;

    // What the model holds, as printed by --list and at start.
    std::string describe() const;

    void orbit(float pitchDegrees, float turnDegrees);
    void zoom(float ratio);  // below 1 comes closer
    // Keeps the framing of a view `width` pixels wide as at the reference width.
    void fitView(int width);
    void setWireframe(bool on);
    bool wireframe() const { return wireframe_; }
    Animations* animations() { return animations_.get(); }
    void advance(double seconds);

    tv::TGLScene& scene() { return *scene_; }
    tv::TGLCamera& camera() { return *camera_; }
    // Renders one picture off screen through the camera.
    tv::TPicture shot(int width, int height);

private:
    void frameModel();

    std::unique_ptr<tv::TGLScene> scene_;
    tv::TGLMaterialLibrary* library_ = nullptr;
    tv::TGLBaseMesh* mesh_ = nullptr;
    tv::TGLDummyCube* target_ = nullptr;
    tv::TGLCamera* camera_ = nullptr;
    class WireframeSwitch* switch_ = nullptr;
    std::unique_ptr<Animations> animations_;
    std::unique_ptr<tv::TGLSceneBuffer> offscreen_;
    std::string kind_;
    bool wireframe_ = false;
};

}  // namespace modelview

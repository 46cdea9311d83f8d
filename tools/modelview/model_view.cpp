#include "model_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "model_kinds.h"
#include "platform/core/error.h"
#include "platform/files/file_access.h"
#include "platform/meshes/vector_file.h"
#include "platform/os/gl_context.h"
#include "platform/render/gl.h"

namespace modelview {

// Switches the polygon mode for what is drawn between the root's first
// child (on = the wireframe setting) and its last (always fill), so the model
// follows the setting and the engine's own drawing after the scene (resolving
// and presenting the frame) never sees lines.
class WireframeSwitch : public tv::TGLBaseSceneObject {
public:
    using tv::TGLBaseSceneObject::TGLBaseSceneObject;
    bool on = false;
    void BuildList(tv::TGLRenderContextInfo&) override { glPolygonMode(GL_FRONT_AND_BACK, on ? GL_LINE : GL_FILL); }
};

ModelView::ModelView() : scene_(std::make_unique<tv::TGLScene>(nullptr)) {
    switch_ = new WireframeSwitch(scene_.get());
    scene_->Objects().AddChild(switch_);
    target_ = new tv::TGLDummyCube(scene_.get());
    scene_->Objects().AddChild(target_);
    camera_ = new tv::TGLCamera(scene_.get());
    scene_->Objects().AddChild(camera_);
    camera_->SetTargetObject(target_);
    camera_->SetFocalLength(kFocalLength);
    // A head lamp beside the camera lights whatever side the orbit shows; a
    // dimmer light from above keeps the tops and the far sides from going flat.
    auto* key = new tv::TGLLightSource(scene_.get());
    scene_->Objects().AddChild(key);
    key->MoveTo(camera_);
    key->LightStyle = tv::TLightStyle::lsOmni;
    key->SetPosition({0.8f, 0.8f, 0});
    key->Diffuse = {0.85f, 0.85f, 0.85f, 1};
    key->Specular = {0.3f, 0.3f, 0.3f, 1};
    auto* sky = new tv::TGLLightSource(scene_.get());
    scene_->Objects().AddChild(sky);
    sky->LightStyle = tv::TLightStyle::lsParallel;
    sky->SetPosition({0, 10, 0});
    sky->Diffuse = {0.35f, 0.35f, 0.4f, 1};
}

ModelView::~ModelView() = default;

void ModelView::load(const std::string& fileName) {
    // One read with the engine's own readers tells the kinds what the file
    // holds; the kind then loads it into its scene object as the engine does.
    tv::TMeshModel probe;
    std::vector<uint8_t> bytes = tv::files::loadFile(fileName);
    tv::findVectorFileFormat(fileName).Read(bytes, fileName, probe);
    library_ = new tv::TGLMaterialLibrary(scene_.get());
    const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    library_->SetTexturePaths(folder.empty() ? "." : folder.string());
    for (const ModelKind& kind : modelKinds()) {
        if (!kind.takes(fileName, probe)) continue;
        mesh_ = kind.open(*scene_, library_, fileName, animations_);
        kind_ = kind.name;
        break;
    }
    auto* fill = new WireframeSwitch(scene_.get());  // stays off: back to filled polygons
    scene_->Objects().AddChild(fill);
    frameModel();
}

void ModelView::frameModel() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    float lo[3] = {inf, inf, inf}, hi[3] = {-inf, -inf, -inf};
    for (const tv::TMeshObject& m : mesh_->MeshObjects())
        for (const tv::TAffineVector& v : m.Vertices)
            for (int i = 0; i < 3; ++i) {
                const float c = i == 0 ? v.x : i == 1 ? v.y : v.z;
                if (!std::isfinite(c)) continue;
                lo[i] = std::min(lo[i], c);
                hi[i] = std::max(hi[i], c);
            }
    float centre[3] = {0, 0, 0}, radius = 0;
    if (lo[0] <= hi[0]) {
        for (int i = 0; i < 3; ++i) {
            centre[i] = (lo[i] + hi[i]) / 2;
            radius += (hi[i] - lo[i]) * (hi[i] - lo[i]) / 4;
        }
        radius = std::sqrt(radius);
    }
    // The model is scaled to a radius of 1 around the origin, so one camera
    // distance and one depth of view suit models of any size.
    const float scale = radius > 1e-20f && std::isfinite(radius) ? 1 / radius : 1;
    mesh_->SetScale({scale, scale, scale});
    mesh_->SetPosition({-centre[0] * scale, -centre[1] * scale, -centre[2] * scale});
    camera_->SetPosition({1.4f, 1.1f, 2.6f});
    camera_->SetDepthOfView(100);
}

std::string ModelView::describe() const {
    std::string out;
    char line[512];
    int total = 0;
    const tv::TMeshModel& model = mesh_->Model();
    std::snprintf(line, sizeof line, "%s: %zu mesh objects, %zu materials\n", kind_.c_str(),
                  model.MeshObjects.size(), model.Materials.size());
    out += line;
    for (size_t i = 0; i < model.MeshObjects.size(); ++i) {
        const tv::TMeshObject& m = model.MeshObjects[i];
        std::snprintf(line, sizeof line, "  mesh %zu \"%s\": %zu vertices, %zu face groups, %d triangles\n", i,
                      m.Name.c_str(), m.Vertices.size(), m.FaceGroups.size(), m.TriangleCount());
        out += line;
        for (size_t g = 0; g < m.FaceGroups.size(); ++g) {
            const tv::TFaceGroup& fg = m.FaceGroups[g];
            std::snprintf(line, sizeof line, "    face group %zu: %d triangles, material \"%s\"\n", g,
                          fg.TriangleCount(), fg.MaterialName.c_str());
            out += line;
        }
        total += m.TriangleCount();
    }
    for (const tv::TMeshMaterial& mat : model.Materials) {
        std::snprintf(line, sizeof line, "  material \"%s\"%s%s\n", mat.Name.c_str(),
                      mat.TextureFile.empty() ? "" : ", texture ", mat.TextureFile.c_str());
        out += line;
    }
    size_t frames = 0;
    for (const tv::TMeshObject& m : model.MeshObjects) frames = std::max(frames, m.MorphTargets.size());
    frames = std::max(frames, model.Skeleton.Frames.size());
    if (animations_) {
        for (const std::string& name : animations_->names()) out += "  animation \"" + name + "\"\n";
    } else if (frames > 1) {
        std::snprintf(line, sizeof line, "  %zu animation frames (a %s shows the first; it plays none)\n", frames,
                      kind_.c_str());
        out += line;
    }
    std::snprintf(line, sizeof line, "  %d triangles in all\n", total);
    out += line;
    return out;
}

int ModelView::triangleCount() const {
    int total = 0;
    for (const tv::TMeshObject& m : mesh_->Model().MeshObjects) total += m.TriangleCount();
    return total;
}

void ModelView::orbit(float pitchDegrees, float turnDegrees) { camera_->MoveAroundTarget(pitchDegrees, turnDegrees); }

void ModelView::zoom(float ratio) {
    const float d = camera_->DistanceToTarget();
    const float next = std::clamp(d * ratio, 1.2f, 40.0f);
    if (d > 0) camera_->AdjustDistanceToTarget(next / d);
}

void ModelView::fitView(int width) {
    // The field of view narrows as the viewport widens at a given focal
    // length; scaling the focal length with the width keeps the framing.
    camera_->SetFocalLength(kFocalLength * float(std::max(width, 1)) / float(kReferenceWidth));
}

void ModelView::setWireframe(bool on) {
    wireframe_ = on;
    switch_->on = on;
}

void ModelView::advance(double seconds) { scene_->Progress({seconds, seconds}); }

tv::TPicture ModelView::shot(int width, int height) {
    if (!offscreen_) {
        offscreen_ = std::make_unique<tv::TGLSceneBuffer>();
        offscreen_->setContext(tv::os::GLContext::createOffscreen());
        if (!offscreen_->hasContext()) tv::fail("no OpenGL context: " + tv::os::glUnavailableReason());
        offscreen_->Camera = camera_;
        offscreen_->BackgroundColor = 0x302820;
        offscreen_->AmbientColor = {0.25f, 0.25f, 0.25f, 1};
    }
    offscreen_->setViewportSize(width, height);
    fitView(width);
    return offscreen_->renderToPicture(width, height, tv::kScreenDpi);
}

}  // namespace modelview

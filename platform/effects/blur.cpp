#include "platform/effects/blur.h"

#include <algorithm>

#include "platform/render/gl.h"
#include "platform/render/render_context.h"
#include "platform/render/render_stats.h"
#include "platform/render/scene_viewer.h"
#include "platform/scene/camera.h"
#include "platform/scene/scene.h"

namespace tv {

TGLBlur::TGLBlur(TComponent* owner) : TGLCustomSceneObject(owner) {
    Material.BlendingMode = TBlendingMode::bmAdditive;
    Material.MaterialOptions = {TMaterialOption::moNoLighting};
    TGLTexture& tex = Material.Texture;
    tex.Disabled = false;
    tex.TextureMode = TGLTextureMode::tmModulate;
    // Captures replace level 0 only: no mipmaps to go stale.
    tex.MinFilter = TGLMinFilter::miLinear;
    tex.SetImageClassName(TGLPersistentImage::ClassName);
    TPicture blank;
    blank.Width = RenderWidth;
    blank.Height = RenderHeight;
    blank.RGBA.resize(size_t(RenderWidth) * size_t(RenderHeight) * 4, 0);
    tex.persistentImage()->SetPicture(std::move(blank));
}

TGLBlur::~TGLBlur() {
    beginDestroy();
    buffer_.dropContext();
}

void TGLBlur::DoProgress(const TProgressTimes& t) {
    if (!Visible || !(t.newTime - lastCapture_ > BlurDeltaTime)) return;
    lastCapture_ = t.newTime;
    TGLScene* scene = Scene();
    TGLCamera* camera = scene ? scene->CurrentCamera() : nullptr;
    if (camera && camera->Scene() == scene) capture(*scene, *camera);
}

void TGLBlur::capture(TGLScene& scene, TGLCamera& camera) {
    if (!buffer_.hasContext()) buffer_.setContext(os::GLContext::createOffscreen());
    if (!buffer_.hasContext()) return;
    const int w = std::clamp(RenderWidth, 1, TGLSceneViewer::kMaxViewportSide);
    const int h = std::clamp(RenderHeight, 1, TGLSceneViewer::kMaxViewportSide);
    // The capture shows what the view showed: the focal length is scaled
    // from the view's larger side to the capture's, which also keeps the
    // camera's near plane where the view had it.
    const TGLScene::TRenderRecord view = scene.LastRender();
    const float focal = camera.FocalLength();
    const int viewSide = std::max(view.Width, view.Height);
    if (viewSide > 0) camera.SetFocalLength(focal * static_cast<float>(std::max(w, h)) / static_cast<float>(viewSide));
    buffer_.Camera = &camera;
    buffer_.BackgroundColor = view.BackgroundColor;
    // Lit as the view was, or the capture would not look like it.
    buffer_.Lighting = view.Lighting;
    buffer_.AmbientColor = view.AmbientColor;
    buffer_.setViewportSize(w, h);
    capturing_ = true;
    try {
        const int before = buffer_.frameCount();
        buffer_.render();
        // Drawn at least once, the texture takes captures as copies.
        if (buffer_.frameCount() != before && Material.Texture.prepareHandle() != 0) {
            buffer_.copyToTexture(Material.Texture);
            ++captures_;
        }
    } catch (...) {
        capturing_ = false;
        camera.SetFocalLength(focal);
        scene.NoteRender(&camera, view);
        throw;
    }
    capturing_ = false;
    camera.SetFocalLength(focal);
    // The capture is not the view's frame: the scene keeps the view's record.
    scene.NoteRender(&camera, view);
}

void TGLBlur::BuildList(TGLRenderContextInfo& rci) {
    // An overlay of the whole view would be the answer to every pick.
    if (rci.selecting) return;
    const float w = static_cast<float>(rci.viewportWidth), h = static_cast<float>(rci.viewportHeight);
    if (w <= 0 || h <= 0) return;
    float l = 0, t = 0, r = w, b = h;
    if (capturing_) {
        const float side = std::max(w, h);
        l -= BlurLeft * side;
        t -= BlurTop * side;
        r += BlurRight * side;
        b += BlurBottom * side;
    }
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_TRANSFORM_BIT);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, w, h, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Captures are copied from the framebuffer, bottom row first.
    glBegin(GL_QUADS);
    countDraw(GL_QUADS, 4);
    glTexCoord2f(0, 1);
    glVertex2f(l, t);
    glTexCoord2f(0, 0);
    glVertex2f(l, b);
    glTexCoord2f(1, 0);
    glVertex2f(r, b);
    glTexCoord2f(1, 1);
    glVertex2f(r, t);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

}  // namespace tv

#include "platform/render/scene_buffer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/error.h"
#include "platform/materials/texture.h"
#include "platform/os/system_colors.h"
#include "platform/os/timer.h"
#include "platform/render/gl.h"
#include "platform/render/render_pass.h"
#include "platform/render/share_root_work.h"
#include "platform/render/software_rasteriser.h"
#include "platform/scene/camera.h"

namespace tv {

namespace {
// More names than this never need a first selection buffer.
constexpr int kMaxInitialPickCount = 1 << 16;

struct RenderingFlag {
    bool& flag;
    explicit RenderingFlag(bool& f) : flag(f) { flag = true; }
    ~RenderingFlag() { flag = false; }
};
}  // namespace

TColorVector colourFromValue(int32_t value) {
    if (value < 0) return colorFromRGB(os::systemColor(value & 0xFF));
    return colorFromRGB(static_cast<uint32_t>(value) & 0x00FFFFFFu);
}

TGLSceneBuffer::TGLSceneBuffer() = default;

TGLSceneBuffer::~TGLSceneBuffer() { dropContext(); }

void TGLSceneBuffer::setContext(std::unique_ptr<os::GLContext> context) {
    dropContext();
    context_ = std::move(context);
}

void TGLSceneBuffer::dropContext() {
    if (context_ && context_->makeCurrent()) target_.release();
    target_.abandon();
    context_.reset();
    swapInterval_ = -1;
    presentWindow_ = nullptr;
    presenting_ = Presenting::undecided;
    frameCopy_ = {};
}

void TGLSceneBuffer::setViewportSize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
}

bool TGLSceneBuffer::makeCurrent() { return context_ && context_->makeCurrent(); }

int TGLSceneBuffer::sampleCount() const {
    switch (antiAliasing_) {
        case TGLAntiAliasing::aa2x:
        case TGLAntiAliasing::aa2xHQ:
            return 2;
        case TGLAntiAliasing::aa4x:
        case TGLAntiAliasing::aa4xHQ:
            return 4;
        default:
            return 0;
    }
}

void TGLSceneBuffer::drawFrame(TRenderTarget& target, int width, int height, float dpi, bool record) {
    target.bindForDrawing();
    glViewport(0, 0, width, height);
    // Whatever the last object left behind, the clear covers everything.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const TColorVector bg = colourFromValue(BackgroundColor);
    glClearColor(bg.x, bg.y, bg.z, 1);
    glClearDepth(1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (TGLCamera* cam = Camera) {
        TGLRenderContextInfo rci;
        rci.projectionMatrix = cam->ApplyPerspective(width, height, dpi);
        rci.modelViewMatrix = cam->ViewMatrix();
        rci.cameraPosition = cam->AbsolutePosition();
        rci.cameraDirection = cam->AbsoluteVectorToTarget();
        rci.viewportWidth = width;
        rci.viewportHeight = height;
        rci.camera = cam;
        rci.buffer = this;
        rci.target = &target;
        rci.renderDPI = dpi;
        if (record) {
            projection_ = rci.projectionMatrix;
            modelView_ = rci.modelViewMatrix;
            cameraPosition_ = rci.cameraPosition;
        }
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(rci.projectionMatrix.data());
        if (TGLScene* scene = cam->Scene()) {
            scene->NoteRender(cam, {BackgroundColor, width, height, Lighting, AmbientColor});
            TRenderPassSettings s;
            s.lighting = Lighting;
            s.ambient = AmbientColor;
            s.fogEnable = FogEnable;
            s.fogColor = FogEnvironment.FogColor;
            s.fogStart = FogEnvironment.FogStart;
            s.fogEnd = FogEnvironment.FogEnd;
            renderScene(*scene, rci, s);
        }
    }
    target.resolve();
}

void TGLSceneBuffer::render() {
    if (!context_ || rendering_) return;
    RenderingFlag flag(rendering_);
    if (!makeCurrent()) return;
    if (frames_ == 0) firstCounter_ = os::performanceCounterSeconds();
    if (!target_.ensure(width_, height_, sampleCount())) return;
    TRenderStats stats;
    const auto frameStart = TStatsClock::now();
    {
        TRenderStatsScope counting(&stats);
        drawFrame(target_, target_.width(), target_.height(), kScreenDpi, true);
    }
    // The pass split its own time; the rest of the frame's drawing (the
    // clear, resolving samples) counts as drawing.
    stats.drawMs = std::max(0.0, millisecondsSince(frameStart) - stats.walkMs);
    const auto presentStart = TStatsClock::now();
    if (context_->isWindowContext() && !showInWindow()) {
        const int interval = VSync == TVSyncMode::vsmSync ? 1 : 0;
        if (interval != swapInterval_) {
            context_->setSwapInterval(interval);
            swapInterval_ = interval;
        }
        target_.presentToWindow(width_, height_);
        context_->swap();
        target_.bindForReading();
    }
    stats.presentMs = millisecondsSince(presentStart);
    lastFrameStats_ = stats;
    ++frames_;
    const double elapsed = os::performanceCounterSeconds() - firstCounter_;
    fps_ = elapsed > 0 ? frames_ / elapsed : 0;
}

// A software rasterizer's swap sends the whole image through the window
// system's socket after copying it into the back buffer; reading the frame
// once and letting the window show it from shared memory costs a fraction of
// that. A GPU swaps far cheaper than it reads back, so it keeps the swap.
bool TGLSceneBuffer::showInWindow() {
    if (!presentWindow_ || presenting_ == Presenting::swap) return false;
    if (presenting_ == Presenting::undecided)
        presenting_ = softwareRasteriser() ? Presenting::window : Presenting::swap;
    if (presenting_ != Presenting::window) return false;
    // Only a frame that covers the window exactly; anything else is scaled
    // by the swap path's blit.
    const int w = target_.width(), h = target_.height();
    if (w != width_ || h != height_ || w <= 0 || h <= 0) return false;
    target_.bindForReading();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Straight into the window's store where it has one: one copy less.
    size_t stride = 0;
    if (unsigned char* store = presentWindow_->frameBuffer(w, h, stride); store && stride % 4 == 0) {
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(stride / 4));
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, store);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        if (presentWindow_->showFrameBuffer(w, h)) return true;
    }
    frameCopy_.resize(size_t(w) * size_t(h) * 4);
    // In the framebuffer's own order: any other costs the driver a conversion
    // pass slower than the window's own swizzle.
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, frameCopy_.data());
    if (presentWindow_->showPixels(frameCopy_.data(), w, h)) return true;
    presenting_ = Presenting::swap;
    frameCopy_ = {};
    return false;
}

TPicture TGLSceneBuffer::renderToPicture(int width, int height, float dpi) {
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
        int64_t(width) * height > kMaxPicturePixels)
        fail("A picture of " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels cannot be rendered: each side must be from 1 to " + std::to_string(kMaxPictureSide));
    if (!context_) fail("The viewer has no OpenGL context to render the picture with");
    if (rendering_) fail("The viewer is already rendering");
    RenderingFlag flag(rendering_);
    if (!makeCurrent()) fail("The viewer's OpenGL context cannot be made current");
    const int limit = maxRenderbufferSize();
    if (width > limit || height > limit)
        fail("A picture of " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels is larger than this OpenGL allows (" + std::to_string(limit) + " a side)");
    TRenderTarget target;
    if (!target.ensure(width, height, sampleCount())) {
        target.release();
        fail("The off-screen buffer for the picture could not be created");
    }
    drawFrame(target, width, height, dpi, false);
    TPicture pic;
    pic.Width = width;
    pic.Height = height;
    pic.RGBA.resize(size_t(width) * size_t(height) * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pic.RGBA.data());
    target.release();
    if (target_.valid()) target_.bindForReading();
    // GL rows run bottom-up, pictures top-down.
    const size_t row = size_t(width) * 4;
    std::vector<uint8_t> tmp(row);
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = pic.RGBA.data() + size_t(y) * row;
        uint8_t* b = pic.RGBA.data() + size_t(height - 1 - y) * row;
        std::copy(a, a + row, tmp.data());
        std::copy(b, b + row, a);
        std::copy(tmp.data(), tmp.data() + row, b);
    }
    for (size_t i = 3; i < pic.RGBA.size(); i += 4) pic.RGBA[i] = 255;
    return pic;
}

bool TGLSceneBuffer::readDepth(int width, int height, uint32_t* out) {
    if (width <= 0 || height <= 0) return false;
    if (!context_ || !target_.valid() || rendering_ || !makeCurrent()) {
        fillDepthOutside(width, height, 0, 0, out);
        return false;
    }
    target_.bindForReading();
    const int w = std::min(width, target_.width()), h = std::min(height, target_.height());
    fillDepthOutside(width, height, w, h, out);
    readDepthRect(w, h, width, out);
    return true;
}

bool TGLSceneBuffer::readDepth(int width, int height, float* out) {
    if (width <= 0 || height <= 0) return false;
    const size_t total = size_t(width) * size_t(height);
    std::fill(out, out + total, 1.0f);
    if (!context_ || !target_.valid() || rendering_ || !makeCurrent()) return false;
    target_.bindForReading();
    readDepthRect(std::min(width, target_.width()), std::min(height, target_.height()), width, out);
    return true;
}

void TGLSceneBuffer::requirePixel(int x, int yTopDown) const {
    const int w = target_.width(), h = target_.height();
    if (x < 0 || x >= w || yTopDown < 1 || yTopDown > h)
        fail("Pixel (" + std::to_string(x) + ", " + std::to_string(yTopDown) + ") lies outside the viewer's " +
             std::to_string(w) + " x " + std::to_string(h) + " frame (x from 0 to " + std::to_string(w - 1) +
             ", y from 1 to " + std::to_string(h) + ")");
}

uint32_t TGLSceneBuffer::pixelColor(int x, int yTopDown) {
    if (!Camera || !context_ || !target_.valid()) return 0;
    requirePixel(x, yTopDown);
    if (!makeCurrent()) return 0;
    target_.bindForReading();
    uint8_t px[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, target_.height() - yTopDown, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return uint32_t(px[0]) | (uint32_t(px[1]) << 8) | (uint32_t(px[2]) << 16);
}

float TGLSceneBuffer::pixelDepth(int x, int yTopDown) {
    if (!Camera || !context_ || !target_.valid()) return 0;
    requirePixel(x, yTopDown);
    if (!makeCurrent()) return 0;
    target_.bindForReading();
    float d = 0;
    glReadPixels(x, target_.height() - yTopDown, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
    return d;
}

TAffineVector TGLSceneBuffer::screenToWorld(const TAffineVector& window) const {
    if (!Camera) return window;
    TAffineVector world;
    if (!unprojectPoint(window, modelView_, projection_, {0, 0, width_, height_}, world))
        fail("The last render's view cannot be inverted (render the viewer first)");
    return world;
}

TAffineVector TGLSceneBuffer::worldToScreen(const TAffineVector& world) const {
    if (!Camera) return world;
    TAffineVector window;
    if (!projectPoint(world, modelView_, projection_, {0, 0, width_, height_}, window))
        fail("The point has no image on the screen");
    return window;
}

std::vector<TPickHit> TGLSceneBuffer::pick(double cx, double cy, double w, double h, int expectedCount) {
    std::vector<TPickHit> hits;
    TGLCamera* cam = Camera;
    if (!cam || !context_ || rendering_ || !cam->Scene()) return hits;
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(w) || !std::isfinite(h)) return hits;
    RenderingFlag flag(rendering_);
    if (!makeCurrent()) return hits;
    const int W = std::max(width_, 1), H = std::max(height_, 1);
    if (!target_.ensure(W, H, sampleCount())) return hits;
    target_.bindForDrawing();

    TGLRenderContextInfo rci;
    rci.projectionMatrix = cam->ApplyPerspective(W, H, kScreenDpi);
    rci.modelViewMatrix = cam->ViewMatrix();
    rci.cameraPosition = cam->AbsolutePosition();
    rci.cameraDirection = cam->AbsoluteVectorToTarget();
    rci.viewportWidth = W;
    rci.viewportHeight = H;
    rci.selecting = true;
    TRenderPassSettings settings;
    settings.lighting = false;
    // The pick rectangle as gluPickMatrix narrows the projection to it (row
    // vectors: clip' = clip * pick), so the pass skips whatever cannot fall
    // inside.
    const double pw = std::max(w, 1.0), ph = std::max(h, 1.0);
    TMatrix pickNarrowing = TMatrix::identity();
    pickNarrowing[0][0] = static_cast<float>(W / pw);
    pickNarrowing[1][1] = static_cast<float>(H / ph);
    pickNarrowing[3][0] = static_cast<float>((W - 2 * cx) / pw);
    pickNarrowing[3][1] = static_cast<float>((H - 2 * cy) / ph);
    settings.cullToProjection = true;
    settings.cullProjection = rci.projectionMatrix * pickNarrowing;
    std::vector<TSolidHit> solidHits;
    settings.solidHits = &solidHits;

    // Each of our hit records holds one name: 4 words.
    size_t words = size_t(std::clamp(expectedCount, 8, kMaxInitialPickCount)) * 4;
    std::vector<GLuint> buffer;
    std::vector<TGLBaseSceneObject*> names;
    GLint count = -1;
    const auto select = [&] {
        glViewport(0, 0, W, H);
        for (int attempt = 0; attempt < 32; ++attempt) {
            buffer.assign(words, 0);
            names.clear();
            solidHits.clear();
            glSelectBuffer(static_cast<GLsizei>(words), buffer.data());
            glRenderMode(GL_SELECT);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            GLint vp[4] = {0, 0, W, H};
            gluPickMatrix(cx, cy, pw, ph, vp);
            glMultMatrixf(rci.projectionMatrix.data());
            renderScene(*cam->Scene(), rci, settings, &names);
            count = glRenderMode(GL_RENDER);
            if (count >= 0) break;
            // Every name fits in one record, so this ends once the buffer
            // holds a record per drawn object.
            words = std::max(words * 2, names.size() * 4 + 16);
        }
    };
    // Selection draws nothing into the frame and uses only shared objects,
    // so the share root can do it (share_root_work.h).
    if (!(selectInShareRoot_.value_or(workGoesToShareRoot()) && inShareRoot(select))) select();
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection_.data());
    for (const TSolidHit& sh : solidHits) hits.push_back({sh.object, sh.minDepth, sh.maxDepth});
    size_t p = 0;
    for (GLint i = 0; i < count && p + 3 <= buffer.size(); ++i) {
        GLuint n = buffer[p];
        if (p + 3 + n > buffer.size()) break;
        double zmin = buffer[p + 1] / 4294967295.0, zmax = buffer[p + 2] / 4294967295.0;
        if (n > 0) {
            GLuint name = buffer[p + 3 + n - 1];
            if (name < names.size()) {
                TGLBaseSceneObject* obj = names[name];
                auto it = std::find_if(hits.begin(), hits.end(), [&](const TPickHit& hh) { return hh.object == obj; });
                if (it == hits.end())
                    hits.push_back({obj, zmin, zmax});
                else {
                    it->minDepth = std::min(it->minDepth, zmin);
                    it->maxDepth = std::max(it->maxDepth, zmax);
                }
            }
        }
        p += 3 + n;
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const TPickHit& a, const TPickHit& b) { return a.minDepth < b.minDepth; });
    return hits;
}

void TGLSceneBuffer::copyToTexture(TGLTexture& texture) {
    if (!context_ || !target_.valid() || !makeCurrent()) return;
    const int W = target_.width(), H = target_.height();
    target_.bindForReading();
    std::vector<uint8_t> frame(size_t(W) * size_t(H) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    const size_t frameRow = size_t(W) * 4;

    TGLPersistentImage* image = texture.persistentImage();
    const TPicture* existing = image ? image->picture() : nullptr;
    if (texture.Handle() == 0 || !existing) {
        if (texture.Handle() != 0 && !image) {
            // A generated image has no picture of its own to keep the frame
            // in: the frame goes into its GL texture only.
            glBindTexture(GL_TEXTURE_2D, texture.Handle());
            GLint tw = 0, th = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
            const int cw = std::min(W, static_cast<int>(tw)), ch = std::min(H, static_cast<int>(th));
            if (cw > 0 && ch > 0) glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, cw, ch);
            glBindTexture(GL_TEXTURE_2D, 0);
            return;
        }
        // Built from the frame, at the viewport's size.
        TPicture pic;
        pic.Width = W;
        pic.Height = H;
        pic.RGBA.resize(frame.size());
        // GL rows run bottom-up, pictures top-down.
        for (int y = 0; y < H; ++y)
            std::copy_n(frame.data() + size_t(y) * frameRow, frameRow, pic.RGBA.data() + size_t(H - 1 - y) * frameRow);
        for (size_t i = 3; i < pic.RGBA.size(); i += 4) pic.RGBA[i] = 255;
        if (!image) {
            texture.SetImageClassName(TGLPersistentImage::ClassName);
            image = texture.persistentImage();
        }
        if (!image) fail("The texture cannot take a picture");
        image->SetPicture(std::move(pic));
        texture.MinFilter = TGLMinFilter::miLinear;
    } else {
        // Into the existing image at its origin (its lower-left corner), in
        // the picture the texture keeps as well as on the GL side, so that
        // saving the texture writes the frame copied last.
        TPicture pic = *existing;
        const int cw = std::min(W, pic.Width), ch = std::min(H, pic.Height);
        const size_t picRow = size_t(pic.Width) * 4;
        for (int y = 0; y < ch; ++y) {
            uint8_t* to = pic.RGBA.data() + size_t(pic.Height - 1 - y) * picRow;
            std::copy_n(frame.data() + size_t(y) * frameRow, size_t(cw) * 4, to);
            for (int x = 0; x < cw; ++x) to[size_t(x) * 4 + 3] = 255;
        }
        image->SetPicture(std::move(pic));
    }
    texture.prepareHandle();
    glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace tv

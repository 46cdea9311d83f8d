// Viewers: windows that show the scene through a camera, and questions about
// their last frame.
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/os/file.h"
#include "platform/images/picture.h"
#include "platform/os/dialogs.h"
#include "platform/os/native_window.h"
#include "platform/render/scene_viewer.h"
#include "src/engine/state.h"
#include "src/frame/args.h"
#include "src/frame/guard.h"
#include "src/frame/handles.h"
#include "src/viewing/viewing_support.h"
#include "torvane.h"

using namespace tv;
using tv::frame::guard;

namespace {

const frame::ModeRow<TVSyncMode> kVSync[] = {
    {0, TVSyncMode::vsmSync},
    {1, TVSyncMode::vsmNoSync},
};

const frame::ModeRow<TGLAntiAliasing> kAntiAliasing[] = {
    {0, TGLAntiAliasing::aaDefault}, {1, TGLAntiAliasing::aaNone}, {2, TGLAntiAliasing::aa2x},
    {3, TGLAntiAliasing::aa2xHQ},    {4, TGLAntiAliasing::aa4x},   {5, TGLAntiAliasing::aa4xHQ},
};

// Every viewer export first delivers the paint requests that arrived since
// the library was last called (the host's loop does not see our windows).
TGLSceneViewer& viewer(double handle) {
    os::processWindowEvents();
    return frame::get<TGLSceneViewer>(handle);
}

TAffineVector vec(double x, double y, double z) {
    return {frame::toSingle(x), frame::toSingle(y), frame::toSingle(z)};
}

TAffineVector screenToVector(TGLSceneViewer& v, double x, double y) {
    TGLSceneBuffer& b = v.Buffer();
    return b.screenToWorld({static_cast<float>(x), static_cast<float>(y), 0}) - b.lastCameraPosition();
}

}  // namespace

double TV_CALL ViewerCreate(double top, double left, double width, double height, double window) {
    return guard([&] {
        TGLScene& scene = engine::scene();
        os::processWindowEvents();
        auto* v = new TGLSceneViewer(&scene);
        try {
            v->SetTop(frame::toInt(top));
            v->SetLeft(frame::toInt(left));
            v->SetWidth(frame::toInt(width));
            v->SetHeight(frame::toInt(height));
            v->Enabled = true;
            v->SetVisible(true);
            v->SetParentWindow(static_cast<uint32_t>(frame::toInt(window)));
        } catch (...) {
            delete v;  // a viewer that cannot have its window is not kept
            throw;
        }
        return frame::handleOf(v);
    });
}

double TV_CALL ViewerSetCamera(double viewerHandle, double camera) {
    return guard([&] {
        TGLSceneViewer& v = viewer(viewerHandle);
        v.SetCamera(frame::getOrNull<TGLCamera>(camera));
        return 1.0;
    });
}

double TV_CALL ViewerEnableVSync(double viewerHandle, double mode) {
    return guard([&] {
        TGLSceneViewer& v = viewer(viewerHandle);
        TVSyncMode m = v.VSync();
        if (frame::matchReal(mode, kVSync, m)) v.SetVSync(m);
        return 1.0;
    });
}

double TV_CALL ViewerRender(double viewerHandle) {
    return guard([&] {
        viewer(viewerHandle).Render();
        return 1.0;
    });
}

double TV_CALL ViewerRenderToFile(double viewerHandle, const char* fileName, double width, double height) {
    return guard([&] {
        TGLSceneViewer& v = viewer(viewerHandle);
        std::string name = frame::textIn(fileName);
        const int w = frame::toInt(width), h = frame::toInt(height);
        const float dpi = kScreenDpi * static_cast<float>(w) / static_cast<float>(v.Width() > 0 ? v.Width() : 1);
        TPicture picture = v.Buffer().renderToPicture(w, h, dpi);
        if (name.empty()) {
            auto chosen = os::askSavePictureName();
            if (!chosen) return 1.0;
            name = *chosen;
        }
        if (os::diskFileExists(name) && !os::confirmYesNo("Overwrite file " + name + "?")) return 1.0;
        savePicture(picture, name, TPictureFormat::bmp);
        return 1.0;
    });
}

double TV_CALL ViewerResize(double viewerHandle, double top, double left, double width, double height) {
    return guard([&] {
        TGLSceneViewer& v = viewer(viewerHandle);
        v.SetTop(frame::toInt(top));
        v.SetLeft(frame::toInt(left));
        v.SetWidth(frame::toInt(width));
        v.SetHeight(frame::toInt(height));
        return 1.0;
    });
}

double TV_CALL ViewerSetVisible(double viewerHandle, double visible) {
    return guard([&] {
        viewer(viewerHandle).SetVisible(frame::toFlag(visible));
        return 1.0;
    });
}

double TV_CALL ViewerGetPixelColor(double viewerHandle, double x, double y) {
    return guard([&] {
        return static_cast<double>(viewer(viewerHandle).Buffer().pixelColor(frame::toInt(x), frame::toInt(y)));
    });
}

double TV_CALL ViewerGetPixelDepth(double viewerHandle, double x, double y) {
    return guard([&] {
        return static_cast<double>(viewer(viewerHandle).Buffer().pixelDepth(frame::toInt(x), frame::toInt(y)));
    });
}

double TV_CALL ViewerSetLighting(double viewerHandle, double lighting) {
    return guard([&] {
        viewer(viewerHandle).Buffer().Lighting = frame::toFlag(lighting);
        return 1.0;
    });
}

double TV_CALL ViewerSetBackgroundColor(double viewerHandle, double color) {
    return guard([&] {
        viewer(viewerHandle).Buffer().BackgroundColor = frame::toInt(color);
        return 1.0;
    });
}

double TV_CALL ViewerSetAmbientColor(double viewerHandle, double color) {
    return guard([&] {
        viewer(viewerHandle).Buffer().AmbientColor = frame::toColour(color);
        return 1.0;
    });
}

double TV_CALL ViewerEnableFog(double viewerHandle, double fog) {
    return guard([&] {
        viewer(viewerHandle).Buffer().FogEnable = frame::toFlag(fog);
        return 1.0;
    });
}

double TV_CALL ViewerSetFogColor(double viewerHandle, double color) {
    return guard([&] {
        viewer(viewerHandle).Buffer().FogEnvironment.FogColor = frame::toColour(color);
        return 1.0;
    });
}

double TV_CALL ViewerSetFogDistance(double viewerHandle, double fogStart, double fogEnd) {
    return guard([&] {
        TGLFogEnvironment& fog = viewer(viewerHandle).Buffer().FogEnvironment;
        const float s = frame::toSingle(fogStart), e = frame::toSingle(fogEnd);
        requireFinite(s, "The fog start");
        requireFinite(e, "The fog end");
        fog.FogStart = s;
        fog.FogEnd = e;
        return 1.0;
    });
}

double TV_CALL ViewerScreenToWorld(double viewerHandle, double x, double y, double index) {
    return guard([&] {
        TGLSceneBuffer& b = viewer(viewerHandle).Buffer();
        const int px = frame::toInt(x), py = frame::toInt(y);
        const double bottomUp = double(b.viewportHeight()) - py;
        TAffineVector p = b.screenToWorld({static_cast<float>(px), static_cast<float>(bottomUp), 0});
        return frame::component(p, index, 3);
    });
}

double TV_CALL ViewerWorldToScreen(double viewerHandle, double x, double y, double z, double index) {
    return guard([&] {
        TAffineVector p = viewer(viewerHandle).Buffer().worldToScreen(vec(x, y, z));
        return frame::component(p, index, 3);
    });
}

double TV_CALL ViewerCopyToTexture(double viewerHandle, const char* materialName) {
    return guard([&] {
        TGLSceneViewer& v = viewer(viewerHandle);
        TGLTexture& texture = viewing::textureOfMaterial(frame::textIn(materialName));
        v.Buffer().copyToTexture(texture);
        return 1.0;
    });
}

double TV_CALL ViewerGetFramesPerSecond(double viewerHandle) {
    return guard([&] { return viewer(viewerHandle).Buffer().framesPerSecond(); });
}

double TV_CALL ViewerGetPickedObjectsList(double viewerHandle, double x1, double y1, double x2, double y2,
                                          double count, double index) {
    return guard([&] {
        TGLSceneBuffer& b = viewer(viewerHandle).Buffer();
        // In 64 bits: corners near the int32 limits must not overflow.
        const int64_t ax = frame::toInt(x1), ay = frame::toInt(y1), bx = frame::toInt(x2), by = frame::toInt(y2);
        const double cx = static_cast<double>((ax + bx) / 2);
        const double cy = static_cast<double>(b.viewportHeight()) - static_cast<double>((ay + by) / 2);
        const double w = static_cast<double>(ax > bx ? ax - bx : bx - ax);
        const double h = static_cast<double>(ay > by ? ay - by : by - ay);
        std::vector<TPickHit> hits = b.pick(cx, cy, w, h, frame::toInt(count));
        const int32_t i = frame::toInt(index);
        if (hits.empty() || i < 0 || static_cast<size_t>(i) >= hits.size()) return 0.0;
        return frame::handleOf(hits[static_cast<size_t>(i)].object);
    });
}

double TV_CALL ViewerGetPickedObject(double viewerHandle, double x, double y) {
    const double px = frame::toInt(x), py = frame::toInt(y);
    return ViewerGetPickedObjectsList(viewerHandle, px - 1, py - 1, px + 1, py + 1, 64, 0);
}

double TV_CALL ViewerScreenToVector(double viewerHandle, double x, double y, double index) {
    return guard([&] {
        TGLSceneViewer& v = viewer(viewerHandle);
        TAffineVector d = screenToVector(v, frame::toInt(x), frame::toInt(y));
        return frame::component(TVector{d, 0}, index, 4);
    });
}

double TV_CALL ViewerVectorToScreen(double viewerHandle, double x, double y, double z, double index) {
    return guard([&] {
        TGLSceneBuffer& b = viewer(viewerHandle).Buffer();
        TAffineVector p = b.worldToScreen(b.lastCameraPosition() + vec(x, y, z));
        return frame::component(p, index, 3);
    });
}

double TV_CALL ViewerPixelToDistance(double viewerHandle, double x, double y) {
    return guard([&] {
        TGLSceneViewer& v = viewer(viewerHandle);
        TGLCamera* cam = v.Camera();
        if (!cam) return 0.0;
        TGLSceneBuffer& b = v.Buffer();
        const int px = frame::toInt(x), py = frame::toInt(y);
        const double z = b.pixelDepth(px, py);
        const double d = cam->CameraStyle == TGLCameraStyle::csOrtho2D ? 2.0 : cam->DepthOfView();
        const double n = cam->NearPlane(), f = n + d;
        const double s = n * f / (f - z * d);
        const TAffineVector a = screenToVector(v, px, py);
        const TAffineVector c = screenToVector(v, b.viewportWidth() / 2, b.viewportHeight() / 2);
        const double la = length(a), lc = length(c);
        const double cosine = la > 0 && lc > 0 ? dot(a, c) / (la * lc) : 1.0;
        return s / cosine;
    });
}

double TV_CALL ViewerSetAntiAliasing(double viewerHandle, double mode) {
    return guard([&] {
        TGLSceneBuffer& b = viewer(viewerHandle).Buffer();
        TGLAntiAliasing m = b.AntiAliasing();
        if (frame::matchTruncated(mode, kAntiAliasing, m)) b.SetAntiAliasing(m);
        return 1.0;
    });
}

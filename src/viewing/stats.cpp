// Frame statistics: what a viewer's last frame cost, read without rendering
// (no paint request is delivered first, so the figures stay those of the
// frame the host last saw).
#include "platform/render/scene_viewer.h"
#include "src/frame/guard.h"
#include "src/frame/handles.h"
#include "torvane.h"

using namespace tv;
using tv::frame::guard;

namespace {

template <class Read>
double lastFrame(double viewer, Read read) {
    return guard([&] { return static_cast<double>(read(frame::get<TGLSceneViewer>(viewer).Buffer().lastFrameStats())); });
}

}  // namespace

double TV_CALL ViewerGetFrameTriangles(double viewer) {
    return lastFrame(viewer, [](const TRenderStats& s) { return s.draws.triangles; });
}

double TV_CALL ViewerGetFrameDrawCalls(double viewer) {
    return lastFrame(viewer, [](const TRenderStats& s) { return s.draws.drawCalls; });
}

double TV_CALL ViewerGetFrameObjectsDrawn(double viewer) {
    return lastFrame(viewer, [](const TRenderStats& s) { return s.objectsDrawn; });
}

double TV_CALL ViewerGetFrameObjectsCulled(double viewer) {
    return lastFrame(viewer, [](const TRenderStats& s) { return s.objectsCulled; });
}

double TV_CALL ViewerGetFrameWalkTime(double viewer) {
    return lastFrame(viewer, [](const TRenderStats& s) { return s.walkMs; });
}

double TV_CALL ViewerGetFrameDrawTime(double viewer) {
    return lastFrame(viewer, [](const TRenderStats& s) { return s.drawMs; });
}

double TV_CALL ViewerGetFramePresentTime(double viewer) {
    return lastFrame(viewer, [](const TRenderStats& s) { return s.presentMs; });
}

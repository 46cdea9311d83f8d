// Memory viewers: off-screen viewers that render the scene through a camera.
#include "platform/render/memory_viewer.h"
#include "src/engine/state.h"
#include "src/frame/args.h"
#include "src/frame/guard.h"
#include "src/frame/handles.h"
#include "torvane.h"

using namespace tv;
using tv::frame::guard;

double TV_CALL MemoryViewerCreate(double width, double height) {
    return guard([&] {
        const int w = frame::toInt(width), h = frame::toInt(height);
        auto* mv = new TGLMemoryViewer(&engine::scene());
        mv->Width = w > 0 ? w : 1;
        mv->Height = h > 0 ? h : 1;
        mv->Buffer().Lighting = false;
        return frame::handleOf(mv);
    });
}

double TV_CALL MemoryViewerSetCamera(double memoryViewer, double camera) {
    return guard([&] {
        TGLMemoryViewer& mv = frame::get<TGLMemoryViewer>(memoryViewer);
        mv.SetCamera(frame::getOrNull<TGLCamera>(camera));
        return 1.0;
    });
}

double TV_CALL MemoryViewerRender(double memoryViewer) {
    return guard([&] {
        frame::get<TGLMemoryViewer>(memoryViewer).Render();
        return 1.0;
    });
}

// Depth shadows and lightning, timed.
//
// Shadows: a 640 x 480 view of a ground with boxes on it, lit from above by
// a 512 x 512 caster, so that large areas lie in light and in shadow. Each
// round renders the frame without shadows, with the 16-in-1 layer and with
// the layer tested pixel by pixel (taking turns), and times the layer's
// computation alone, on the threads it may use and on one. Medians of the
// rounds, the ratios, and the share of pixels tested one by one.
//
// Lightning: one manager of 1,000 points stepped many times, in microseconds
// a step (the default wildness, and with vibration too).
//
// Run under a display or headless:
//     xvfb-run -a build/linux/bench/bench_effects [rounds [picture.png]]
// (the picture: the shadowed frame, to see what was timed)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "bench/bench_support.h"
#include "platform/effects/thor_fx.h"
#include "platform/images/picture.h"
#include "platform/os/gl_context.h"
#include "platform/os/processors.h"
#include "platform/render/gl.h"
#include "platform/render/projection.h"
#include "platform/scene/primitives/cube.h"
#include "platform/scene/scene.h"
#include "platform/shadows/shadow_layer.h"
#include "platform/shadows/zshadows.h"

using namespace tv;

namespace {

using bench::median;

double elapsedMs(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

TGLCube& box(TGLScene& scene, float w, float h, float d, const TAffineVector& at) {
    auto* c = new TGLCube(&scene);
    scene.Objects().AddChild(c);
    c->SetCubeWidth(w);
    c->SetCubeHeight(h);
    c->SetCubeDepth(d);
    c->SetPosition(at);
    return *c;
}

int shadows(int rounds, const char* picture) {
    if (!gl::ensureContext()) {
        std::printf("no OpenGL: %s\n", os::glUnavailableReason().c_str());
        return 1;
    }
    TGLScene scene;
    auto* origin = new TGLCube(&scene);  // an invisible target
    origin->Visible = false;
    scene.Objects().AddChild(origin);
    box(scene, 30, 0.2f, 30, {0, -1.1f, 0});
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) box(scene, 3.5f, 3.0f + 1.0f * j, 3.5f, {-7.0f + 7.0f * i, 0.5f + 0.5f * j, -7.0f + 7.0f * j});
    auto* camera = new TGLCamera(&scene);
    scene.Objects().AddChild(camera);
    camera->SetPosition({-4, 12, 18});
    camera->SetFocalLength(22);
    camera->SetDepthOfView(100);
    camera->SetTargetObject(origin);
    auto* sunCamera = new TGLCamera(&scene);
    scene.Objects().AddChild(sunCamera);
    sunCamera->SetPosition({20, 6, 6});
    sunCamera->SetFocalLength(20);
    sunCamera->SetTargetObject(origin);

    TGLSceneViewer viewer(nullptr);
    viewer.SetWidth(640);
    viewer.SetHeight(480);
    viewer.Buffer().setContext(os::GLContext::createOffscreen());
    viewer.Buffer().Lighting = false;
    viewer.SetCamera(camera);
    TGLMemoryViewer caster(nullptr);
    caster.Width = caster.Height = 512;
    caster.SetCamera(sunCamera);
    auto* z = new TGLZShadows(&scene);
    scene.Objects().AddChild(z);
    z->SetViewer(&viewer);
    z->SetCaster(&caster);
    z->SetWidth(640);
    z->SetHeight(480);
    z->CastShadow();
    z->Optimise = TOptimise::op16in1;
    viewer.Render();  // readers made, everything uploaded

    // A frame is done when the driver has finished it, not when the calls
    // returned.
    auto frame = [&] {
        viewer.Render();
        glFinish();
    };
    std::vector<uint32_t> depths(640 * 480);
    std::vector<double> readDepth;
    std::vector<double> plain, fast, exact, cast, layerFast, layerExact, layerFastOne, layerExactOne;
    size_t testedFast = 0, testedExact = 0;
    // The layer's work alone, on the depths of the last frame.
    auto layer = [&](bool sixteen, int threads, size_t* tested) {
        const TGLzBuffer* v = z->ViewerReader();
        const TGLzBuffer* c = z->CasterReader();
        TShadowLayerJob job;
        job.viewer = {nullptr, v->Width(), v->Height(), v->Depths().data()};
        job.caster = {z->CasterDepths().data(), c->Width(), c->Height()};
        TMatrix inv;
        invertMatrix(v->ViewProjection(), inv);
        job.viewerToCaster = inv * c->ViewProjection();
        job.settings.optimise16in1 = sixteen;
        std::vector<uint8_t> out(640 * 480);
        job.width = 640;
        job.height = 480;
        job.out = out.data();
        job.threads = threads;
        const size_t n = computeShadowLayer(job);
        if (tested) *tested = n;
    };
    for (int r = 0; r < rounds; ++r) {
        cast.push_back(elapsedMs([&] { z->CastShadow(); }));
        // Contenders take turns, starting with a different one each round.
        for (int k = 0; k < 3; ++k) {
            switch ((k + r) % 3) {
                case 0:
                    z->Visible = false;
                    plain.push_back(elapsedMs([&] { frame(); }));
                    z->Visible = true;
                    break;
                case 1:
                    z->Optimise = TOptimise::op16in1;
                    fast.push_back(elapsedMs([&] { frame(); }));
                    testedFast = z->TestedPixels();
                    break;
                default:
                    z->Optimise = TOptimise::opNone;
                    exact.push_back(elapsedMs([&] { frame(); }));
                    testedExact = z->TestedPixels();
                    break;
            }
        }
        z->Optimise = TOptimise::op16in1;
        viewer.Render();
        glFinish();
        readDepth.push_back(elapsedMs([&] { viewer.Buffer().readDepth(640, 480, depths.data()); }));
        layerFast.push_back(elapsedMs([&] { layer(true, 0, nullptr); }));
        layerExact.push_back(elapsedMs([&] { layer(false, 0, nullptr); }));
        layerFastOne.push_back(elapsedMs([&] { layer(true, 1, nullptr); }));
        layerExactOne.push_back(elapsedMs([&] { layer(false, 1, nullptr); }));
    }
    if (picture) {
        TPicture frame = viewer.Buffer().renderToPicture(640, 480, 96);
        savePicture(frame, picture, TPictureFormat::png);
    }
    size_t shadowed = 0;
    for (uint8_t b : z->Layer()) shadowed += b != 0;
    const double pixels = 640.0 * 480.0;
    std::printf("shadows at 640 x 480, caster 512 x 512, %d rounds, %d usable processors\n", rounds,
                os::usableProcessors());
    std::printf("  share of the layer in shadow: %.1f %%\n", 100.0 * shadowed / pixels);
    std::printf("  frame without shadows            %8.2f ms\n", median(plain));
    std::printf("  frame with 16-in-1 shadows       %8.2f ms  (+%.2f ms)\n", median(fast), median(fast) - median(plain));
    std::printf("  frame with per-pixel shadows     %8.2f ms  (+%.2f ms)\n", median(exact), median(exact) - median(plain));
    std::printf("  ZShadowsCast (caster render+read)%8.2f ms\n", median(cast));
    std::printf("  depth read of a 640 x 480 frame  %8.3f ms\n", median(readDepth));
    std::printf("  layer alone, 16-in-1             %8.3f ms threaded, %8.3f ms on one thread\n", median(layerFast),
                median(layerFastOne));
    std::printf("  layer alone, pixel by pixel      %8.3f ms threaded, %8.3f ms on one thread\n", median(layerExact),
                median(layerExactOne));
    std::printf("  pixels tested one by one: 16-in-1 %.1f %% (%zu), per pixel %.1f %% (%zu): %.1fx fewer\n",
                100.0 * testedFast / pixels, testedFast, 100.0 * testedExact / pixels, testedExact,
                double(testedExact) / double(std::max<size_t>(testedFast, 1)));
    std::printf("  16-in-1 layer cost / frame it darkens: %.2f\n", (median(fast) - median(plain)) / median(plain));
    return 0;
}

void lightning() {
    for (float vibrate : {0.0f, 0.1f}) {
        TGLThorFXManager m(nullptr);
        m.SetMaxpoints(1000);
        m.SetVibrate(vibrate);
        std::vector<double> perStep;
        constexpr int kSteps = 2000;
        for (int batch = 0; batch < 15; ++batch)
            perStep.push_back(elapsedMs([&] {
                                  for (int i = 0; i < kSteps; ++i) m.DoProgress({0, 0});
                              }) *
                              1000.0 / kSteps);
        std::printf("lightning, 1,000 points, wildness 1, vibrate %.1f: %.2f us a step (median of 15 x %d)\n",
                    vibrate, median(perStep), kSteps);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
    lightning();
    return shadows(rounds, argc > 2 ? argv[2] : nullptr);
}

// modelview: opens a model file the engine reads and shows it, or renders one
// picture of it without a window.
//
//   modelview MODEL                    a window: drag with the left button to
//                                      orbit, wheel or +/- to zoom, w wireframe,
//                                      l list, a next animation, r reset, s save
//                                      the view as PREFIX-N.bmp, q quit
//   modelview --shot OUT.bmp MODEL     one picture, no window (for scripts and
//                                      bug reports)
//   modelview --list MODEL             print mesh objects, face groups,
//                                      materials and triangle counts
// Options: --size WxH, --turn DEGREES, --pitch DEGREES (the first view),
// --wireframe, --frames N (close the window after N frames), --save PREFIX
// (where s saves; default "modelview").
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

#include "host_window.h"
#include "model_view.h"
#include "platform/os/native_window.h"
#include "platform/render/scene_viewer.h"

namespace {

struct Options {
    std::string model, shot, save = "modelview";
    bool list = false, wireframe = false;
    int width = 800, height = 600, frames = -1;
    float turn = 0, pitch = 0;
};

int usage() {
    std::fprintf(stderr,
                 "usage: modelview [--shot OUT.bmp | --list] [--size WxH] [--turn DEG] [--pitch DEG] [--wireframe]\n"
                 "                 [--frames N] [--save PREFIX] MODEL\n");
    return 2;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--shot" || a == "--save") {
            const char* v = value();
            if (!v) return false;
            (a == "--shot" ? o.shot : o.save) = v;
        } else if (a == "--list") {
            o.list = true;
        } else if (a == "--wireframe") {
            o.wireframe = true;
        } else if (a == "--size") {
            const char* v = value();
            if (!v || std::sscanf(v, "%dx%d", &o.width, &o.height) != 2 || o.width < 1 || o.height < 1 ||
                o.width > 8192 || o.height > 8192)
                return false;
        } else if (a == "--turn" || a == "--pitch" || a == "--frames") {
            const char* v = value();
            if (!v) return false;
            char* end = nullptr;
            const double d = std::strtod(v, &end);
            if (end == v || *end) return false;
            if (a == "--turn") o.turn = float(d);
            if (a == "--pitch") o.pitch = float(d);
            if (a == "--frames") o.frames = int(d);
        } else if (!a.empty() && a[0] == '-') {
            return false;
        } else if (o.model.empty()) {
            o.model = a;
        } else {
            return false;
        }
    }
    return !o.model.empty();
}

void nextAnimation(modelview::ModelView& view, size_t& current) {
    modelview::Animations* a = view.animations();
    if (!a || a->names().empty()) {
        std::printf("no animations to play: a %s plays none\n", view.kindName().c_str());
        return;
    }
    current = (current + 1) % a->names().size();
    a->play(current);
    std::printf("playing \"%s\"\n", a->names()[current].c_str());
}

int runWindow(modelview::ModelView& view, const Options& o) {
    auto window = modelview::HostWindow::open(o.width, o.height, "modelview - " + o.model);
    if (!window) {
        std::fprintf(stderr, "modelview: no display to open a window on (use --shot OUT.bmp)\n");
        return 1;
    }
    auto* viewer = new tv::TGLSceneViewer(&view.scene());
    viewer->SetWidth(window->width());
    viewer->SetHeight(window->height());
    viewer->Enabled = true;
    viewer->SetVisible(true);
    viewer->SetParentWindow(window->handle());
    viewer->SetCamera(&view.camera());
    view.fitView(window->width());
    viewer->Buffer().BackgroundColor = 0x302820;
    viewer->Buffer().AmbientColor = {0.25f, 0.25f, 0.25f, 1};
    std::printf("window 0x%llx\n", window->handle());
    size_t animation = size_t(-1);
    int saved = 0;
    auto last = std::chrono::steady_clock::now();
    for (int frame = 0; o.frames < 0 || frame < o.frames; ++frame) {
        const modelview::Input in = window->pump();
        if (in.closed) break;
        bool quit = false;
        for (char k : in.keys) {
            if (k == 'q' || k == 27) quit = true;
            if (k == 'w') view.setWireframe(!view.wireframe());
            if (k == 'l') std::printf("%s", view.describe().c_str());
            if (k == 'a') nextAnimation(view, animation);
            if (k == '+' || k == '=') view.zoom(0.9f);
            if (k == '-') view.zoom(1.1f);
            if (k == 's') {
                // What the window shows, at its size, as a picture.
                const std::string name = o.save + "-" + std::to_string(++saved) + ".bmp";
                tv::TPicture picture = viewer->Buffer().renderToPicture(window->width(), window->height(), tv::kScreenDpi);
                tv::savePicture(picture, name, tv::TPictureFormat::bmp);
                std::printf("saved %s\n", name.c_str());
            }
            if (k == 'r') {
                view.camera().SetPosition({1.4f, 1.1f, 2.6f});
                view.zoom(1);
            }
        }
        if (quit) break;
        if (in.resized) {
            viewer->SetWidth(window->width());
            viewer->SetHeight(window->height());
            view.fitView(window->width());
        }
        if (in.dragX || in.dragY) view.orbit(float(in.dragY) * 0.5f, float(in.dragX) * 0.5f);
        for (int n = 0; n < in.wheel; ++n) view.zoom(0.9f);
        for (int n = 0; n > in.wheel; --n) view.zoom(1.1f);
        const auto now = std::chrono::steady_clock::now();
        view.advance(std::chrono::duration<double>(now - last).count());
        last = now;
        tv::os::processWindowEvents();
        viewer->Render();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("%d frames, %.0f frames per second\n", viewer->Buffer().frameCount(),
                viewer->Buffer().framesPerSecond());
    delete viewer;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    // Line by line even into a pipe: scripts read what the window reports.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!parse(argc, argv, o) || (o.list && !o.shot.empty())) return usage();
    try {
        modelview::ModelView view;
        view.load(o.model);
        std::printf("%s", view.describe().c_str());
        if (o.list) return 0;
        view.setWireframe(o.wireframe);
        view.orbit(o.pitch, o.turn);
        if (!o.shot.empty()) {
            if (view.triangleCount() == 0) {
                std::fprintf(stderr, "modelview: %s holds no triangles to show\n", o.model.c_str());
                return 1;
            }
            tv::TPicture picture = view.shot(o.width, o.height);
            tv::savePicture(picture, o.shot, tv::TPictureFormat::bmp);
            std::printf("saved %s (%d x %d)\n", o.shot.c_str(), o.width, o.height);
            return 0;
        }
        return runWindow(view, o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "modelview: %s\n", e.what());
        return 1;
    }
}

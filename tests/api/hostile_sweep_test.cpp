// Every export, every argument position, every value a careless or hostile
// host may pass: the call returns, the sanitizers stay quiet, and a handle
// that names nothing fails with a message. The list of exports comes from
// the export table (export_calls.inc), so a new export is swept as soon as
// its row exists.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/host_window.h"
#include "torvane.h"

namespace fs = std::filesystem;

namespace {

using Thunk = void (*)(const double*, const char* const*, double&, const char*&);

struct Export {
    const char* name;
    std::vector<std::string> kinds;  // per argument: "text" or a numeric kind
    std::vector<std::string> names;
    char result;
    Thunk call;
};

std::vector<std::string> split(const char* s) {
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = s; *p; ++p) {
        if (*p == ',') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty() || !out.empty()) out.push_back(cur);
    return out;
}

const std::vector<Export>& exports() {
    static const std::vector<Export> all = [] {
        std::vector<Export> v;
#define TV_CALL_ROW(name, kinds, names, result, thunk) v.push_back({name, split(kinds), split(names), result, thunk});
#include "export_calls.inc"
#undef TV_CALL_ROW
        return v;
    }();
    return all;
}

bool isHandleKind(const std::string& k) { return k == "handle" || k == "parent"; }

// One live object of every kind a handle can name, plus a stale handle.
struct Fixture {
    std::vector<double> handles;
    double stale = 0;
    double cube = 0, dummy = 0, camera = 0, light = 0, library = 0, viewer = 0, freeform = 0, sphere = 0;

    // The ordinary value for a handle argument, by its name: an object of
    // the kind it expects, so that the calls get past the handle check.
    double ordinary(const std::string& export_, const std::string& arg) const {
        if (arg == "viewer") return viewer;
        if (arg == "camera") return camera;
        if (arg == "light") return light;
        if (arg == "library" || arg == "matlib" || arg == "lightmapLib") return library;
        if (arg == "sphere") return sphere;
        if (arg == "cube") return export_.rfind("Dummycube", 0) == 0 ? dummy : cube;
        if ((arg == "freeform" || arg == "target" || arg == "source") && export_.rfind("Freeform", 0) == 0)
            return freeform;
        return cube;
    }
};

Fixture build(double window) {
    Fixture f;
    // Handles of a destroyed engine are stale: never reused, never valid.
    EngineCreate();
    f.stale = CubeCreate(1, 1, 1, 0);
    EngineDestroy();
    EngineCreate();
    f.library = MaterialLibraryCreate();
    MaterialLibraryActivate(f.library);
    MaterialCreate("sweep", "");
    f.cube = CubeCreate(1, 1, 1, 0);
    f.camera = CameraCreate(0);
    f.light = LightCreate(1, 0);
    f.dummy = DummycubeCreate(0);
    f.sphere = SphereCreate(1, 8, 8, 0);
    f.viewer = ViewerCreate(0, 0, 32, 24, window);
    ViewerSetCamera(f.viewer, f.camera);
    ObjectSetPosition(f.camera, 0, 0, 5);
    const char* model = "/usr/share/assimp/models/OBJ/box.obj";
    if (fs::exists(model)) f.freeform = FreeformCreate(model, f.library, 0, 0);
    ObjectSetMaterial(f.cube, "sweep");
    f.handles = {f.cube, f.camera, f.light, f.dummy, f.library, f.viewer, f.sphere};
    if (f.freeform) f.handles.push_back(f.freeform);
    return f;
}

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Calls `e` once with ordinary arguments, then once for each hostile value
// at each position (the others ordinary); `after` runs after every call.
// Returns the number of calls.
template <class After>
size_t sweep(const Export& e, const Fixture& f, const std::vector<const char*>& texts, After after) {
    const std::string name = e.name;
    std::vector<double> numbers = {0, -1, kNan, kInf, -kInf, 1e300, 4294967296.0 + 5, f.stale};
    numbers.insert(numbers.end(), f.handles.begin(), f.handles.end());
    const size_t n = e.kinds.size();
    std::vector<double> reals(n, 1);
    std::vector<const char*> textArgs(n, "sweep");
    for (size_t i = 0; i < n; ++i)
        if (isHandleKind(e.kinds[i])) reals[i] = f.ordinary(name, e.names[i]);

    size_t calls = 0;
    auto run = [&](const std::string& what) {
        double real = 0;
        const char* text = nullptr;
        e.call(reals.data(), textArgs.data(), real, text);
        ++calls;
        if (e.result == 't') {
            EXPECT_NE(text, nullptr) << name << " " << what;
        }
        EXPECT_NE(EngineGetLastError(), nullptr);
        after();
        return real;
    };
    run("with ordinary arguments");
    for (size_t i = 0; i < n; ++i) {
        const std::vector<double> keepReals = reals;
        const std::vector<const char*> keepTexts = textArgs;
        if (e.kinds[i] == "text") {
            for (const char* t : texts) {
                textArgs[i] = t;
                run("text argument " + std::to_string(i));
            }
        } else {
            for (double v : numbers) {
                reals[i] = v;
                const double r = run("argument " + std::to_string(i) + " = " + std::to_string(v));
                // A handle that names nothing is a failure with a message.
                if (e.kinds[i] == "handle" && (v == f.stale || v == -1 || std::isnan(v))) {
                    EXPECT_EQ(r, 0.0) << name << " took handle " << v << " at argument " << i;
                    EXPECT_STRNE(EngineGetLastError(), "") << name << " argument " << i;
                }
            }
        }
        reals = keepReals;
        textArgs = keepTexts;
    }
    return calls;
}

// Files the calls write land in a folder of the sweep's own, and no dialog
// program can be found to ask anyone anything.
class HostileSweep : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("torvane-sweep-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        oldDir_ = fs::current_path();
        fs::current_path(dir_);
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        setenv("PATH", "", 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        fs::current_path(oldDir_);
        fs::remove_all(dir_);
    }
    const std::string big_ = std::string(100 * 1024, 'x');
    const std::vector<const char*> texts_ = {"", big_.c_str(), "%s%s%n%x%p", "..\\..\\%n", nullptr};

private:
    fs::path dir_, oldDir_;
    std::string oldPath_;
};

}  // namespace

TEST_F(HostileSweep, EveryExportEveryPositionEveryValue) {
    const auto started = std::chrono::steady_clock::now();
    size_t calls = 0;
    for (const Export& e : exports()) {
        const std::string name = e.name;
        if (name == "EngineCreate" || name == "EngineDestroy") continue;  // the fixture's own lifetime, below
        // A fresh scene for each export, so that one export's damage (a
        // freed object, a huge setting) does not hide the next one's faults.
        const Fixture f = build(0);
        calls += sweep(e, f, texts_, [] {});
        EngineDestroy();
    }
    // The lifetime exports, in every order a host may get wrong.
    EXPECT_EQ(EngineDestroy(), 0.0);
    EXPECT_STRNE(EngineGetLastError(), "");
    EXPECT_EQ(EngineCreate(), 1.0);
    EXPECT_EQ(EngineDestroy(), 1.0);
    EXPECT_EQ(EngineDestroy(), 0.0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("sweep: %zu exports, %zu calls in %.1f s\n", exports().size(), calls, seconds);
}

// The viewer and camera exports again with a viewer that really draws (in a
// host window): hostile sizes, pixels and picks reach OpenGL. The viewer is
// put back to 32 x 24 after every call, so no call renders a huge frame.
TEST_F(HostileSweep, ViewerAndCameraExportsWithOpenGL) {
    tv::test::HostWindow host(32, 24);
    if (!host.ok()) GTEST_SKIP() << "no X display";
    const auto started = std::chrono::steady_clock::now();
    const Fixture f = build(host.handle());
    ViewerRender(f.viewer);
    size_t calls = 0;
    for (const Export& e : exports()) {
        const std::string name = e.name;
        if (name.rfind("Viewer", 0) != 0 && name.rfind("Camera", 0) != 0) continue;
        calls += sweep(e, f, texts_, [&] {
            ViewerResize(f.viewer, 0, 0, 32, 24);
            ViewerSetCamera(f.viewer, f.camera);
        });
    }
    EngineDestroy();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("sweep with OpenGL: %zu calls in %.1f s\n", calls, seconds);
}

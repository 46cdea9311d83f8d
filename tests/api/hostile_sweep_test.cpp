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
    double cube = 0;
};

Fixture build() {
    Fixture f;
    // Handles of a destroyed engine are stale: never reused, never valid.
    EngineCreate();
    f.stale = CubeCreate(1, 1, 1, 0);
    EngineDestroy();
    EngineCreate();
    const double lib = MaterialLibraryCreate();
    MaterialLibraryActivate(lib);
    MaterialCreate("sweep", "");
    f.cube = CubeCreate(1, 1, 1, 0);
    const double camera = CameraCreate(0);
    f.handles = {f.cube, camera, LightCreate(1, 0), DummycubeCreate(0), lib, ViewerCreate(0, 0, 32, 24, 0)};
    const char* model = "/usr/share/assimp/models/OBJ/box.obj";
    if (fs::exists(model)) f.handles.push_back(FreeformCreate(model, lib, 0, 0));
    ObjectSetMaterial(f.cube, "sweep");
    return f;
}

}  // namespace

TEST(HostileSweep, EveryExportEveryPositionEveryValue) {
    // Files the calls write land in a folder of the sweep's own, and no
    // dialog program can be found to ask the user anything.
    const fs::path dir = fs::temp_directory_path() / ("torvane-sweep-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path oldDir = fs::current_path();
    fs::current_path(dir);
    const char* oldPathVar = std::getenv("PATH");
    const std::string oldPath = oldPathVar ? oldPathVar : "";
    setenv("PATH", "", 1);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::string big(100 * 1024, 'x');
    const std::vector<const char*> texts = {"", big.c_str(), "%s%s%n%x%p", "..\\..\\%n", nullptr};

    const auto started = std::chrono::steady_clock::now();
    size_t calls = 0;
    for (const Export& e : exports()) {
        const std::string name = e.name;
        if (name == "EngineCreate" || name == "EngineDestroy") continue;  // the fixture's own lifetime, below
        // A fresh scene for each export, so that one export's damage (a
        // freed object, a huge setting) does not hide the next one's faults.
        Fixture f = build();
        std::vector<double> numbers = {0, -1, nan, inf, -inf, 1e300, 4294967296.0 + 5, f.stale};
        numbers.insert(numbers.end(), f.handles.begin(), f.handles.end());

        const size_t n = e.kinds.size();
        // Ordinary values elsewhere: a live object where a handle goes.
        std::vector<double> reals(n, 1);
        std::vector<const char*> textArgs(n, "sweep");
        for (size_t i = 0; i < n; ++i)
            if (isHandleKind(e.kinds[i])) reals[i] = f.cube;

        auto run = [&](const std::string& what) {
            double real = 0;
            const char* text = nullptr;
            e.call(reals.data(), textArgs.data(), real, text);
            ++calls;
            if (e.result == 't') {
                EXPECT_NE(text, nullptr) << name << " " << what;
            }
            const char* message = EngineGetLastError();
            EXPECT_NE(message, nullptr);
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
        EngineDestroy();
    }
    // The lifetime exports, in every order a host may get wrong.
    EXPECT_EQ(EngineDestroy(), 0.0);
    EXPECT_EQ(EngineCreate(), 1.0);
    EXPECT_EQ(EngineDestroy(), 1.0);
    EXPECT_EQ(EngineDestroy(), 0.0);
    EXPECT_STRNE(EngineGetLastError(), "");

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("sweep: %zu exports, %zu calls in %.1f s\n", exports().size(), calls, seconds);
    setenv("PATH", oldPath.c_str(), 1);
    fs::current_path(oldDir);
    fs::remove_all(dir);
}

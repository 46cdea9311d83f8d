// A 32-bit Windows host, run under Wine: records a short real session
// (TORVANE_RECORD), then runs replay.exe on it. Every result must replay
// equal, the session must come out of the replay untouched (the replay
// inherits the variable), and a copy with one result changed, a real or a
// text, must be reported at that call.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host_support.h"

namespace {

const char kSession[] = "replay_host.tvr";

std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One record of a session: its export's name and where its result value
// starts ('r' + 8 bytes or 't' + length + bytes).
struct Record {
    std::string name;
    size_t result = 0;
};

uint32_t u32At(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + size_t(i)]);
    return v;
}

// Past the value at `at`, or npos if it runs off the end.
size_t skipValue(const std::string& b, size_t at) {
    if (at >= b.size()) return std::string::npos;
    if (b[at] == 'r') return at + 9 <= b.size() ? at + 9 : std::string::npos;
    if (b[at] == 'n') return at + 1;
    if (b[at] != 't' || at + 5 > b.size()) return std::string::npos;
    const size_t end = at + 5 + u32At(b, at + 1);
    return end <= b.size() ? end : std::string::npos;
}

// The session's records, or none if any is malformed.
std::vector<Record> records(const std::string& b) {
    std::vector<Record> out;
    size_t at = 7;
    while (at + 4 <= b.size()) {
        const size_t end = at + 4 + u32At(b, at);
        size_t p = at + 4;
        if (end > b.size() || p >= end) return {};
        Record r;
        const size_t nameLength = static_cast<unsigned char>(b[p]);
        r.name = b.substr(p + 1, nameLength);
        p += 1 + nameLength;
        if (p >= end) return {};
        const size_t count = static_cast<unsigned char>(b[p++]);
        for (size_t i = 0; i < count && p != std::string::npos; ++i) p = skipValue(b, p);
        r.result = p;
        if (p == std::string::npos || skipValue(b, p) != end) return {};
        out.push_back(r);
        at = end;
    }
    return at == b.size() ? out : std::vector<Record>{};
}

struct Run {
    DWORD exitCode = 255;
    std::string output;
};

// replay.exe on a session, its standard output and error read through a pipe.
// The picture the session writes is removed first, as it was before the
// session: a replay finding it there would ask whether to overwrite it.
Run replay(const std::string& session) {
    DeleteFileA("replay_host.bmp");
    Run run;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = start.hStdError = writeEnd;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    std::string command = std::string("\"") + TV_REPLAY_EXE + "\" " + session;
    const bool started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                                        &process);
    CloseHandle(writeEnd);
    if (started) {
        char buffer[4096];
        DWORD n = 0;
        // Read as it comes; a replay stuck (on a dialog, say) is ended after a minute.
        const DWORD started = GetTickCount();
        for (;;) {
            DWORD waiting = 0;
            if (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
                if (!ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) || n == 0) break;
                run.output.append(buffer, n);
            } else if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) {
                while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0 &&
                       ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0)
                    run.output.append(buffer, n);
                break;
            } else if (GetTickCount() - started > 60000) {
                TerminateProcess(process.hProcess, 255);
                run.output += "(replay.exe ended after a minute without finishing)\n";
                break;
            }
        }
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    } else {
        run.output = "replay.exe did not start, error " + std::to_string(GetLastError());
    }
    CloseHandle(readEnd);
    return run;
}

// Records the session. Results are checked only as far as the session must
// be a real one (a viewer that draws, picks, a failure with its message).
void recordSession() {
    auto create = host::call<host::R0>("EngineCreate");
    auto version = host::call<host::T0>("EngineGetVersion");
    auto viewerCreate = host::call<host::R5>("ViewerCreate");
    auto cameraCreate = host::call<host::R1>("CameraCreate");
    auto setPosition = host::call<host::R4>("ObjectSetPosition");
    auto setCamera = host::call<host::R2>("ViewerSetCamera");
    auto background = host::call<host::R2>("ViewerSetBackgroundColor");
    auto cube = host::call<host::R4>("CubeCreate");
    auto sphere = host::call<host::R4>("SphereCreate");
    auto light = host::call<host::R2>("LightCreate");
    auto render = host::call<host::R1>("ViewerRender");
    auto pixel = host::call<host::R3>("ViewerGetPixelColor");
    auto depth = host::call<host::R3>("ViewerGetPixelDepth");
    auto pick = host::call<host::R3>("ViewerGetPickedObject");
    auto fps = host::call<host::R1>("ViewerGetFramesPerSecond");
    auto triangles = host::call<host::R1>("ViewerGetFrameTriangles");
    auto toFile = host::call<double(__stdcall*)(double, const char*, double, double)>("ViewerRenderToFile");
    auto library = host::call<host::R0>("MaterialLibraryCreate");
    auto activate = host::call<host::R1>("MaterialLibraryActivate");
    auto material = host::call<host::RText2>("MaterialCreate");
    auto setMaterial = host::call<host::RHandleText>("ObjectSetMaterial");
    auto move = host::call<host::R2>("ObjectMove");
    auto destroy = host::call<host::R0>("EngineDestroy");
    if (!create || !version || !viewerCreate || !cameraCreate || !setPosition || !setCamera || !background || !cube ||
        !sphere || !light || !render || !pixel || !depth || !pick || !fps || !triangles || !toFile || !library ||
        !activate || !material || !setMaterial || !move || !destroy)
        return;

    const int w = 160, h = 120;
    HWND window = host::hostWindow(320, 240);
    host::check(create() == 1 && *version(), "EngineCreate and EngineGetVersion");
    const double viewer = viewerCreate(0, 0, w, h, host::windowHandle(window));
    const double camera = cameraCreate(0);
    setPosition(camera, 0, 0, 5);
    setCamera(viewer, camera);
    background(viewer, 16711680);
    setPosition(light(1, 0), 0, 2, 5);
    const double box = cube(1, 1, 1, 0);
    const double ball = sphere(0.5, 16, 8, 0);
    setPosition(ball, 1.5, 0, 0);
    host::check(viewer != 0 && box != 0 && ball != 0, "a viewer, a camera, a light, a cube and a sphere");
    host::check(render(viewer) == 1 && pixel(viewer, w / 2, h / 2) != 16711680 && depth(viewer, w / 2, h / 2) < 1,
                "the viewer draws the cube: " + host::lastError());
    host::check(pick(viewer, w / 2, h / 2) == box, "and picks it");
    fps(viewer);
    triangles(viewer);
    DeleteFileA("replay_host.bmp");
    host::check(toFile(viewer, "replay_host.bmp", 64, 48) == 1, "a picture file: " + host::lastError());
    activate(library());
    host::check(material("shot", "replay_host.bmp") == 1 && setMaterial(box, "shot") == 1,
                "the picture as the cube's texture: " + host::lastError());
    host::check(render(viewer) == 1 && pixel(viewer, w / 2, h / 2) != 0, "the textured cube is lit");
    host::check(move(9999, 1) == 0 && !host::lastError().empty(), "a bad handle fails with a message");
    host::check(destroy() == 1, "EngineDestroy");
    DestroyWindow(window);
}

}  // namespace

int main() {
    // Read by the library when it loads; the replay inherits it.
    std::remove(kSession);
    _putenv((std::string("TORVANE_RECORD=") + kSession).c_str());
    if (!host::loadEngine()) return 1;
    recordSession();

    const std::string session = readFile(kSession);
    const std::vector<Record> calls = records(session);
    host::check(session.rfind("TVREC1\n", 0) == 0 && calls.size() > 20,
                "the session holds its calls: " + std::to_string(calls.size()));
    if (calls.empty()) return host::finish();

    const DWORD started = GetTickCount();
    Run same = replay(kSession);
    std::printf("replay.exe %s (%lu ms):\n%s", kSession, static_cast<unsigned long>(GetTickCount() - started),
                same.output.c_str());
    host::check(same.exitCode == 0 && same.output.find(std::to_string(calls.size()) +
                                                       " calls replayed, every result equal") != std::string::npos,
                "every call replays with its recorded result");
    host::check(readFile(kSession) == session, "and the replay recorded nothing over the session");

    // One changed result at a time: a real (the colour of the textured cube)
    // and a text (the last error's message).
    size_t pixelCall = 0, errorCall = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].name == "ViewerGetPixelColor") pixelCall = i + 1;
        const size_t at = calls[i].result;
        if (calls[i].name == "EngineGetLastError" && session[at] == 't' && u32At(session, at + 1) > 0) errorCall = i + 1;
    }
    host::check(pixelCall != 0 && errorCall != 0, "the session holds a pixel read and a last error with text");
    if (!pixelCall || !errorCall) return host::finish();

    std::string tampered = session;
    const size_t colour = calls[pixelCall - 1].result;
    tampered[colour + 8] = static_cast<char>(tampered[colour + 8] ^ 0x01);  // the double's top byte
    writeFile("replay_host_real.tvr", tampered);
    // This time the inherited variable names the very session replayed (this
    // host's library read its own when it loaded).
    _putenv("TORVANE_RECORD=replay_host_real.tvr");
    Run real = replay("replay_host_real.tvr");
    std::printf("%s", real.output.c_str());
    host::check(real.exitCode == 1 && real.output.find("call " + std::to_string(pixelCall) + " differs: ViewerGetPixelColor") !=
                                          std::string::npos,
                "a changed real result is reported at call " + std::to_string(pixelCall));
    host::check(readFile("replay_host_real.tvr") == tampered, "and that session too is left as it was");

    tampered = session;
    const size_t message = calls[errorCall - 1].result + 5;
    tampered[message] = static_cast<char>(tampered[message] ^ 0x20);  // its first byte
    writeFile("replay_host_text.tvr", tampered);
    Run text = replay("replay_host_text.tvr");
    std::printf("%s", text.output.c_str());
    host::check(text.exitCode == 1 && text.output.find("call " + std::to_string(errorCall) + " differs: EngineGetLastError") !=
                                          std::string::npos,
                "a changed text result is reported at call " + std::to_string(errorCall));
    return host::finish();
}

// Dialogs through a dialog program when one is installed. Arguments go
// straight to the program as an argument vector: no shell ever sees a name.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/dialogs.h"

namespace tv::os {
namespace {

// The program's path on PATH, or "" when it is not installed.
std::string findProgram(const char* name) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string all = path;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string dir = all.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

// Runs the program, returns its exit status (-1 when it could not run) and
// what it wrote to its standard output.
int run(const std::string& program, const std::vector<std::string>& args, std::string& out) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return -1;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        close(pipefd[0]);
        close(pipefd[1]);
        return -1;
    }
    if (pid == 0) {
        dup2(pipefd[1], STDOUT_FILENO);
        close(pipefd[0]);
        close(pipefd[1]);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipefd[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0 && out.size() < 65536) out.append(buf, static_cast<size_t>(n));
    close(pipefd[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::optional<std::string> askSavePictureName() {
    std::string zenity = findProgram("zenity");
    if (zenity.empty() || !std::getenv("DISPLAY")) return std::nullopt;
    std::string out;
    if (run(zenity, {"--file-selection", "--save", "--title=Save picture", "--file-filter=*.bmp"}, out) != 0)
        return std::nullopt;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    if (out.empty()) return std::nullopt;
    return out;
}

bool confirmYesNo(const std::string& text) {
    std::string zenity = findProgram("zenity");
    if (zenity.empty() || !std::getenv("DISPLAY")) return false;
    std::string out;
    return run(zenity, {"--question", "--no-markup", "--text=" + text}, out) == 0;
}

// Linux hosts have no system message box; the text still reaches the host
// through its last-error text.
void showErrorBox(const std::string&) {}

}  // namespace tv::os

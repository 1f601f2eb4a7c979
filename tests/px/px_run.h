// Running programs from a test, above all the real PX binary: a fresh
// temporary directory that goes with all it holds, a program run with its
// output dropped or caught, the command line of a headless px run, and the
// exit status and trace that run leaves behind.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace pxtest {

inline constexpr const char* kPxBinary = PEMBRIX_BINARY_DIR "/px/px";

// A new directory under the system's temporary folder, named prefix plus
// six random characters; removed with everything in it, read-only entries
// included, when the object goes.
class TempDir {
public:
    explicit TempDir(const std::string& prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        }
        path_ = pattern;
    }
    ~TempDir() {
        namespace fs = std::filesystem;
        std::error_code ignored;
        for (auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The whole content of a file; empty when there is none.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts argv[0] with argv, each word passed unchanged, with the variables
// of `environment` set. Standard output is dropped; standard error goes to
// errorFile, or is dropped when none is given. The child's id, or -1. Safe
// to call from several threads: all is prepared before the fork, and the
// child only redirects and starts.
inline pid_t StartProgram(std::vector<std::string> argv, const std::filesystem::path& errorFile = {},
                          const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    const std::string errorPath = errorFile.empty() ? "/dev/null" : errorFile.string();
    std::vector<char*> raw;
    for (std::string& word : argv) raw.push_back(word.data());
    raw.push_back(nullptr);
    std::vector<std::string> variables;
    for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const auto& [name, value] : environment) replaced = replaced || text.rfind(name + "=", 0) == 0;
        if (!replaced) variables.push_back(text);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int out = open("/dev/null", O_WRONLY);
        const int error = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || error < 0) _exit(127);
        dup2(out, STDOUT_FILENO);
        dup2(error, STDERR_FILENO);
        execve(raw[0], raw.data(), envp.data());
        _exit(127);
    }
    return child;
}

// The exit status of a started program, or -1 when it did not exit on its
// own.
inline int FinishProgram(pid_t child) {
    if (child < 0) return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// StartProgram, then its exit status.
inline int RunProgram(std::vector<std::string> argv, const std::filesystem::path& errorFile = {},
                      const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    return FinishProgram(StartProgram(std::move(argv), errorFile, environment));
}

// One headless run of px: the folder that is drive C:, the key script, host
// options, the dumps written at the end, the trace file (none when empty)
// and the DOS arguments after "--".
struct HeadlessRun {
    std::filesystem::path root;
    std::string keys;
    std::vector<std::string> hostOptions = {};
    std::vector<std::filesystem::path> finals = {};
    std::filesystem::path trace = {};
    std::vector<std::string> arguments = {};
};

inline std::vector<std::string> HeadlessCommand(const HeadlessRun& run) {
    std::vector<std::string> argv = {kPxBinary, "--headless", "--root", run.root.string()};
    argv.insert(argv.end(), run.hostOptions.begin(), run.hostOptions.end());
    for (const std::filesystem::path& dump : run.finals) argv.insert(argv.end(), {"--final", dump.string()});
    if (!run.trace.empty()) argv.insert(argv.end(), {"--trace", run.trace.string()});
    argv.insert(argv.end(), {"--keys", run.keys, "--"});
    argv.insert(argv.end(), run.arguments.begin(), run.arguments.end());
    return argv;
}

struct HeadlessResult {
    int exitCode = -1;
    std::string trace;
};

// Runs px headless with output dropped and reads back the trace.
inline HeadlessResult RunHeadless(const HeadlessRun& run) {
    HeadlessResult result;
    result.exitCode = RunProgram(HeadlessCommand(run));
    if (!run.trace.empty()) result.trace = ReadFile(run.trace);
    return result;
}

}  // namespace pxtest

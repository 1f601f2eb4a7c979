// Running the real PX binary from a test: a fresh temporary directory that
// goes with all it holds, the command line of a headless run, and the exit
// status, dumps and trace the run leaves behind.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// Runs argv[0] with argv, each word passed unchanged, with the variables of
// `environment` set. Standard output is dropped; standard error goes to
// errorFile, or is dropped when none is given. The exit status, or -1 when
// the program did not exit on its own.
inline int RunProgram(std::vector<std::string> argv, const std::filesystem::path& errorFile = {},
                      const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    const std::string errorPath = errorFile.empty() ? "/dev/null" : errorFile.string();
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> raw;
        for (std::string& word : argv) raw.push_back(word.data());
        raw.push_back(nullptr);
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        std::freopen("/dev/null", "w", stdout);
        std::freopen(errorPath.c_str(), "w", stderr);
        execv(raw[0], raw.data());
        _exit(127);
    }
    if (child < 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

// Whole viewings through the real PX binary, headless, in a fresh
// temporary directory as drive C:, with a key script, a final cell dump
// and a trace.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pxtest {

struct RunResult {
    int exitCode = -1;
    std::vector<uint8_t> cells;  // the final display, 160 bytes a row
    std::string trace;
};

class ViewRun {
public:
    ViewRun() {
        root_ = std::filesystem::temp_directory_path() /
                ("px-view-" + std::to_string(::getpid()) + "-" + std::to_string(++counter_));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "art");
    }
    ~ViewRun() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(root_ / "art" / name, std::ios::binary) << bytes;
    }

    // Runs px with the switches after "--", the art folder as C:.
    RunResult Run(const std::string& keys, const std::string& switches,
                  const std::string& hostOptions = "") {
        const auto dump = root_ / "final.bin";
        const auto trace = root_ / "trace.txt";
        std::string command = std::string(PEMBRIX_BINARY_DIR "/px/px") + " --headless " + hostOptions + " --root " +
                              (root_ / "art").string() + " --keys '" + keys + "' --final " +
                              dump.string() + " --trace " + trace.string() + " -- " + switches +
                              " > /dev/null 2>&1";
        RunResult result;
        const int status = std::system(command.c_str());
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(dump, std::ios::binary);
        result.cells.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::ifstream t(trace);
        std::stringstream text;
        text << t.rdbuf();
        result.trace = text.str();
        return result;
    }

    bool Exists(const std::string& name) const { return std::filesystem::exists(root_ / "art" / name); }
    std::filesystem::path Path(const std::string& name) const { return root_ / name; }

private:
    std::filesystem::path root_;
    static inline int counter_ = 0;
};

}  // namespace pxtest

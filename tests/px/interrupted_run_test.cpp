// Runs ended from outside by SIGINT, SIGTERM or SIGHUP, as under a pipe or
// `timeout`: a headless viewing ends with 128 + signal and leaves no scratch
// file, and an interrupted export leaves neither its temporary directory
// nor a partial output file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/px/px_run.h"

namespace pxtest {
namespace {

namespace fs = std::filesystem;

// Starts argv with TMPDIR and the further variables set and its output
// dropped; the child's id.
pid_t Start(std::vector<std::string> argv, const fs::path& temporary,
            std::vector<std::pair<std::string, std::string>> variables = {}) {
    variables.emplace_back("TMPDIR", temporary.string());
    return StartProgram(std::move(argv), {}, variables);
}

// Waits until ready() holds, at most 60 s; false if the child ended first.
bool WaitFor(pid_t child, const std::function<bool()>& ready) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

bool Empty(const fs::path& folder) { return fs::is_empty(folder); }

// The viewing waits for its key, with SCROLL.DAT in place: headless a long
// while (the script's pause runs in virtual time, one millisecond a look),
// in a window (SDL's dummy driver) until the user acts.
TEST(InterruptedRun, ViewingEndsAndLeavesNoScratchFile) {
    for (const bool window : {false, true}) {
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            const std::string name = std::string(window ? "window " : "headless ") + std::to_string(signal);
            TempDir dir("px_interrupted_");
            const fs::path root = dir.Path() / "c";
            fs::create_directories(root);
            fs::create_directories(dir.Path() / "tmp");
            std::ofstream(root / "ART.ANS") << "Art\r\n";
            const std::vector<std::string> command =
                window ? std::vector<std::string>{kPxBinary, "--window", "--root", root.string(), "--",
                                                  "/V", "/L:1", "ART.ANS"}
                       : HeadlessCommand({.root = root, .keys = "wait:100000000", .arguments = {"/V", "/L:1", "ART.ANS"}});
            const pid_t child = Start(command, dir.Path() / "tmp",
                                      {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
            ASSERT_GT(child, 0);
            const bool viewing = WaitFor(child, [&] { return fs::exists(root / "SCROLL.DAT"); });
            kill(child, signal);
            EXPECT_TRUE(viewing) << name;
            EXPECT_EQ(FinishProgram(child), 128 + signal) << name;
            EXPECT_FALSE(fs::exists(root / "SCROLL.DAT")) << name;
            EXPECT_TRUE(fs::exists(root / "ART.ANS")) << name;
        }
    }
}

// A picture long enough that the export is still at work while its output
// is written (60,000 lines make a PNG of 960,000 rows): the partly written
// picture goes, the picture of an earlier export stays as it was, and
// nothing else was ever made, in TMPDIR or beside it.
TEST(InterruptedRun, ExportRemovesWhatItMade) {
    std::string art;
    for (int i = 1; i <= 60000; ++i) art += "\x1b[1;3" + std::to_string(i % 8) + "mLine " + std::to_string(i) + "\r\n";
    TempDir dir("px_interrupted_export_");
    const fs::path temporary = dir.Path() / "tmp";
    fs::create_directories(temporary);
    std::ofstream(dir.Path() / "long.ans", std::ios::binary) << art;
    const fs::path output = dir.Path() / "long.png";
    std::ofstream(output, std::ios::binary) << "an earlier picture";
    auto partial = [&] {
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            if (entry.path().filename().string().starts_with(".long.png.partial")) return true;
        }
        return false;
    };
    const pid_t child = Start({kPxBinary, "--export", (dir.Path() / "long.ans").string(), output.string()}, temporary);
    ASSERT_GT(child, 0);
    const bool writing = WaitFor(child, partial);
    const bool nothingElse = Empty(temporary) && std::distance(fs::directory_iterator(dir.Path()), {}) == 4;
    kill(child, SIGTERM);
    EXPECT_TRUE(writing);
    EXPECT_TRUE(nothingElse);
    EXPECT_EQ(FinishProgram(child), 128 + SIGTERM);
    EXPECT_TRUE(Empty(temporary));
    EXPECT_FALSE(partial());
    EXPECT_EQ(ReadFile(output), "an earlier picture");
    EXPECT_TRUE(fs::exists(dir.Path() / "long.ans"));
}

}  // namespace
}  // namespace pxtest

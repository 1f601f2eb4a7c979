// A host path that the programs cannot use ends them before they start, as
// a Linux tool ends: "PROGRAM: NAME: Permission denied" on standard error
// and exit status 1, for a file, a folder and a pack alike. Run as nobody,
// whom the modes keep out (root passes them all). Started from a desktop,
// with no terminal, a program that would open a window shows such a
// failure in a message box as well.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/archive_zip.h"

namespace {

namespace fs = std::filesystem;

const std::string kPx = PEMBRIX_BINARY_DIR "/px/px";
const std::string kReader = PEMBRIX_BINARY_DIR "/reader/reader";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// A shell command line's exit status; -1 when it did not exit.
int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class HostPathErrors : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "host_path_errors_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        if (geteuid() == 0) {
            if (Shell("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv to drop root";
            asNobody_ = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups -- ";
            fs::permissions(dir_, fs::perms::all);
            if (Shell(asNobody_ + "/usr/bin/test -x '" + kPx + "'") != 0) {
                GTEST_SKIP() << "the build tree is not reachable by nobody";
            }
        }
    }
    void TearDown() override {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(dir_, ignored)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(dir_, ignored);
    }

    // The program run from the test's folder with words after --headless:
    // its exit status, its standard error in err_.
    int Run(const std::string& program, const std::string& words) {
        const fs::path errors = dir_ / "stderr.txt";
        const int status = Shell("cd '" + dir_.string() + "' && " + asNobody_ + "'" + program +
                                 "' --headless --keys 'wait:100 Esc wait:100 Esc' " + words + " >/dev/null 2>'" +
                                 errors.string() + "'");
        err_ = ReadFile(errors);
        return status;
    }

    fs::path dir_;
    std::string asNobody_;
    std::string err_;
};

TEST_F(HostPathErrors, AFileFolderOrPackThatCannotBeReadEndsWithPermissionDenied) {
    std::ofstream(dir_ / "u.ans") << "Piece\r\n";
    fs::create_directories(dir_ / "closed");
    std::ofstream(dir_ / "closed" / "x.ans") << "Piece\r\n";
    fs::create_directories(dir_ / "unlisted");
    fs::create_directories(dir_ / "unsearchable");
    ASSERT_TRUE(archive_test::WriteZip(dir_ / "pack.zip", {{"A.ANS", "Piece\r\n"}}));
    fs::create_directories(dir_ / "issue");
    std::ofstream(dir_ / "issue" / "FENK-04.DAT") << "x";
    fs::create_directories(dir_ / "readable");
    std::ofstream(dir_ / "readable" / "ok.ans") << "Piece\r\n";

    // No one's: the file, the folders, the pack; a folder that may be
    // searched but not listed, and one that may be listed but not searched.
    for (const char* name : {"u.ans", "closed", "pack.zip", "issue/FENK-04.DAT"}) {
        fs::permissions(dir_ / name, fs::perms::none);
    }
    fs::permissions(dir_ / "unlisted", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(dir_ / "unsearchable", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir_ / "readable" / "ok.ans", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    struct Case {
        std::string program;
        std::string words;
        std::string named;
    };
    const Case cases[] = {
        {kPx, "u.ans", "u.ans"},
        {kPx, "closed", "closed"},
        {kPx, "closed/x.ans", "closed/x.ans"},
        {kPx, "unlisted", "unlisted"},
        {kPx, "unsearchable '*.*'", "unsearchable"},
        {kPx, "/V pack.zip", "pack.zip"},
        {kReader, "closed", "closed"},
        {kReader, "issue/FENK-04.DAT", "issue/FENK-04.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.words);
        const std::string name = fs::path(c.program).filename().string();
        EXPECT_EQ(Run(c.program, c.words), 1);
        EXPECT_EQ(err_, name + ": " + c.named + ": Permission denied\n");
    }
    // What can be read starts as before.
    EXPECT_EQ(Run(kPx, "readable/ok.ans"), 0) << err_;
    EXPECT_EQ(err_, "");
}

// Under Xvfb, as a desktop starts px (standard input and error no
// terminal): the failure is in a box titled "Pembrix" until its OK is
// pressed (Return); the run then ends with the failure's status. Headless
// nothing waits.
TEST(StartFailureBox, ShowsWhyAWindowedStartFailedUntilItIsClosed) {
    for (const char* tool : {"xvfb-run", "xwininfo", "xdotool"}) {
        if (Shell(std::string("command -v ") + tool + " >/dev/null 2>&1") != 0) {
            if (std::getenv("CI") != nullptr) FAIL() << tool << " is missing: scripts/setup installs it";
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    std::string pattern = (fs::temp_directory_path() / "start_failure_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path script = dir / "desktop.sh";
    const fs::path missing = dir / "missing.ans";
    std::ofstream(script) << "px='" << kPx << "'\n"
                          << "\"$px\" --headless '" << missing.string() << "' </dev/null 2>/dev/null\n"
                          << "echo headless $? >'" << (dir / "report").string() << "'\n"
                          << "\"$px\" '" << missing.string() << "' </dev/null 2>'" << (dir / "stderr").string() << "' &\n"
                          << "px_pid=$!\n"
                          << "for i in $(seq 100); do\n"
                          << "  box=$(xwininfo -root -tree | awk '/\"Pembrix\"/ { print $1; exit }')\n"
                          << "  [ -n \"$box\" ] && break\n"
                          << "  sleep 0.1\n"
                          << "done\n"
                          << "echo box \"$box\" >>'" << (dir / "report").string() << "'\n"
                          << "sleep 0.2\n"
                          << "kill -0 $px_pid && echo waiting >>'" << (dir / "report").string() << "'\n"
                          << "[ -n \"$box\" ] && xdotool key --window \"$box\" Return\n"
                          << "wait $px_pid\n"
                          << "echo status $? >>'" << (dir / "report").string() << "'\n";
    // xvfb-run's X server from a number of its own, apart from the other
    // window tests'.
    ASSERT_EQ(Shell("ASAN_OPTIONS=detect_leaks=0 timeout 60 xvfb-run -a -n 200 -s '-screen 0 800x600x24' sh '" +
                    script.string() + "' >/dev/null 2>&1"),
              0);
    const std::string report = ReadFile(dir / "report");
    EXPECT_EQ(report.rfind("headless 1\nbox 0x", 0), 0u) << report;
    EXPECT_NE(report.find("\nwaiting\nstatus 1\n"), std::string::npos) << report;
    EXPECT_EQ(ReadFile(dir / "stderr"), "px: " + missing.string() + ": No such file or directory\n");
    fs::remove_all(dir);
}

}  // namespace

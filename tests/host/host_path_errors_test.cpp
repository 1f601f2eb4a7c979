// A host path that the programs cannot use ends them before they start, as
// a Linux tool ends: "PROGRAM: NAME: Permission denied" on standard error
// and exit status 1, for a file, a folder and a pack alike. Run as nobody,
// whom the modes keep out (root passes them all).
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

}  // namespace

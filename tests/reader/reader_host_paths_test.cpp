// The built reader started as a Linux user starts it: from anywhere with
// its own data file, on a directory or on the data file itself, and with
// --help and --version.
#include <gtest/gtest.h>

#include <string>

#include "reader_fixture.h"

namespace reader_test {
namespace {

class ReaderHostPaths : public testing::Test {
protected:
    // reader in the working directory cwd with no --root: Escape at the menu
    // ends it with 255 once the title has gone.
    int Run(const fs::path& cwd, const std::string& words) {
        const std::string command = "cd '" + cwd.string() + "' && '" + kReaderBinary.string() +
                                    "' --headless --keys 'wait:4000 Esc' " + words + " >'" +
                                    (dir.path() / "out.txt").string() + "' 2>'" +
                                    (dir.path() / "err.txt").string() + "'";
        return ExitStatus(std::system(command.c_str()));
    }
    std::string Err() const { return ReadFile(dir.path() / "err.txt"); }
    std::string Out() const { return ReadFile(dir.path() / "out.txt"); }

    TempDir dir;
};

TEST_F(ReaderHostPaths, FindsItsOwnDataFileFromAnyDirectory) {
    EXPECT_EQ(Run(dir.path(), ""), 255) << Err();
}

TEST_F(ReaderHostPaths, DirectoryOrDataFileNamesDriveC) {
    const fs::path issue = dir.path() / "my issue";
    fs::create_directories(issue);
    fs::copy_file(kBuiltDataFile, issue / "fenk-04.dat");
    fs::copy_file(kBuiltDataFile, issue / "other.dat");
    fs::create_directories(dir.path() / "empty");
    struct Case {
        std::string words;
        int exitCode;
        std::string error;
    };
    const Case cases[] = {
        {"'my issue'", 255, ""},
        {"'my issue/fenk-04.dat'", 255, ""},
        {"'" + (issue / "fenk-04.dat").string() + "'", 255, ""},
        {"empty", 100, ""},
        {"'my issue/other.dat'", 2, "is not named FENK-04.DAT"},
        // A word that names nothing on the host is an error; a DOS file
        // specification goes to DOS, which reader ignores.
        {"nothing", 1, "reader: nothing: No such file or directory\n"},
        {"'C:\\'", 255, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(Run(dir.path(), c.words), c.exitCode) << Err();
        if (!c.error.empty()) {
            EXPECT_NE(Err().find(c.error), std::string::npos) << Err();
        }
    }
}

TEST_F(ReaderHostPaths, HelpAndVersion) {
    const std::string command = "'" + kReaderBinary.string() + "' --help >'" + (dir.path() / "out.txt").string() + "'";
    EXPECT_EQ(ExitStatus(std::system(command.c_str())), 0);
    EXPECT_EQ(Out().rfind("Usage: reader [host options] [--] [DIRECTORY | DATAFILE]\n", 0), 0u) << Out();
    EXPECT_NE(Out().find("FENK-04.DAT"), std::string::npos);
    const std::string version = "'" + kReaderBinary.string() + "' --version >'" + (dir.path() / "out.txt").string() + "'";
    EXPECT_EQ(ExitStatus(std::system(version.c_str())), 0);
    EXPECT_EQ(Out(), "reader (Pembrix) 3.0\n");
}

}  // namespace
}  // namespace reader_test

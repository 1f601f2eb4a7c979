// A file written under a temporary name: named only when kept, with the
// permissions the umask lets through, and nothing left behind by the urgent
// way out of a signal, which runs no destructor.
#include "host/common/partial_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/px/px_run.h"

namespace {

namespace fs = std::filesystem;

TEST(PartialFile, KeptWithTheUmasksPermissionsAndLeftByNoWayOut) {
    const pxtest::TempDir dir("partial_file_");
    const std::string target = (dir.Path() / "out.cast").string();

    const mode_t before = umask(027);
    {
        host::PartialFile file;
        std::string error;
        ASSERT_TRUE(file.Make(target, error)) << error;
        std::fputs("whole", file.file());
        EXPECT_FALSE(fs::exists(target));
        ASSERT_TRUE(file.Keep(error)) << error;
    }
    umask(before);
    struct stat kept {};
    ASSERT_EQ(stat(target.c_str(), &kept), 0);
    EXPECT_EQ(kept.st_mode & 0777, 0640u);

    // The watchdog's way out: the urgent clean-up, then _exit.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static host::PartialFile file;
        std::string error;
        if (!file.Make((dir.Path() / "stopped.png").string(), error)) _exit(2);
        std::fputs("part", file.file());
        std::fflush(file.file());
        host::RemovePartialFiles();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.Path())) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"out.cast"});
}

}  // namespace

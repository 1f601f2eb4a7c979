// The scratch file of a viewing never takes the place of a file the user
// already has under its name, and nothing of it stays behind.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/px/view_run.h"

namespace pxtest {
namespace {

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ScratchFile, AUsersOwnScrollDatIsKept) {
    ViewRun run;
    run.Write("ONE.ANS", "One\r\nTwo\r\n");
    run.Write("SCROLL.DAT", "the user's own notes");
    run.Write("SCROLL1.DAT", "more of them");
    const RunResult result = run.Run("snap:" + run.Path("view.txt").string() + " Enter",
                                     "/V /L:1 ONE.ANS");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(Contents(run.Path("view.txt")).find("Two"), std::string::npos)
        << "the picture is shown as usual";
    EXPECT_EQ(Contents(run.Path("art") / "SCROLL.DAT"), "the user's own notes");
    EXPECT_EQ(Contents(run.Path("art") / "SCROLL1.DAT"), "more of them");
    EXPECT_FALSE(run.Exists("SCROLL2.DAT"));
}

}  // namespace
}  // namespace pxtest

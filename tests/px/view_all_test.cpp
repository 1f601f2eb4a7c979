// The view-all mode: every listed file in turn, LoopCount passes (0: until
// Escape), then the exit screen. Each viewing ends with one beep.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "px/shell/file_list.h"
#include "px/shell/viewing.h"
#include "tests/px/shell_machine.h"
#include "tests/px/view_run.h"

namespace pxtest {
namespace {

int Beeps(const std::string& trace) {
    int count = 0;
    for (std::size_t at = trace.find(" beep 1000 "); at != std::string::npos;
         at = trace.find(" beep 1000 ", at + 1)) {
        ++count;
    }
    return count;
}

struct ViewAllCase {
    const char* name;
    std::string switches;
    std::string keys;
    int viewings;
};

void PrintTo(const ViewAllCase& c, std::ostream* os) { *os << c.name; }

class ViewAll : public ::testing::TestWithParam<ViewAllCase> {};

TEST_P(ViewAll, ViewsAndExits) {
    ViewRun run;
    run.Write("ONE.ANS", "One\r\n");
    run.Write("TWO.ANS", "Two\r\n");
    const RunResult result = run.Run(GetParam().keys, GetParam().switches + " *.ANS");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(Beeps(result.trace), GetParam().viewings);
}

INSTANTIATE_TEST_SUITE_P(
    Passes, ViewAll,
    ::testing::Values(ViewAllCase{"OnePass", "/V /L:1", "Enter Enter", 2},
                      ViewAllCase{"TwoPasses", "/V /L:2", "Enter Enter Enter Enter", 4},
                      ViewAllCase{"EscapeStopsThePass", "/V /L:2", "Esc", 1},
                      ViewAllCase{"UntilEscape", "/V", "Enter Enter Enter Esc", 4}),
    [](const auto& info) { return std::string(info.param.name); });

// Escape during an animated move leaves the viewer and stops the passes.
TEST(ViewAllMoves, EscapeDuringMoveStopsTheSequence) {
    ViewRun run;
    std::string art;
    for (int i = 1; i <= 100; ++i) art += "Line " + std::to_string(i) + "\r\n";
    run.Write("LONG.ANS", art);
    const RunResult result = run.Run("Home PgDn wait:100 !Esc", "/V /L:2 LONG.ANS");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(Beeps(result.trace), 1);
    EXPECT_FALSE(run.Exists("SCROLL.DAT"));
}

// A viewing stopped from outside (here the end of the script while the
// picture is paged) leaves no scratch file behind.
TEST(ViewAllMoves, StoppedFromOutsideLeavesNoScratchFile) {
    ViewRun run;
    run.Write("ONE.ANS", "One\r\n");
    const RunResult result = run.Run("", "/V /L:1 ONE.ANS");
    EXPECT_EQ(result.exitCode, 124);
    EXPECT_TRUE(run.Exists("ONE.ANS"));
    EXPECT_FALSE(run.Exists("SCROLL.DAT"));
}

}  // namespace
}  // namespace pxtest

namespace view_all_in_process {
namespace {

// The user presses Escape at the first look at the keyboard.
class EscapeOnce : public pc::Host {
public:
    void Idle() override { Poll(); }
    void Poll() override {
        if (++looks_ == 1) pc::KeyboardPush(pc::key::Escape);
    }

private:
    int looks_ = 0;
};

using ViewAllInProcess = px_test::PxMachine;

// Every listed file is gone by the time it is viewed, so no viewer reads a
// key: the Escape waiting after the pass still ends "until Escape". A run
// that never looks at the keyboard would loop for ever; the alarm ends the
// test process then.
TEST_F(ViewAllInProcess, EscapeEndsAPassOfVanishedFiles) {
    HostFile("A.ANS", "a");
    HostFile("B.ASC", "b");
    ASSERT_EQ(Parse({"/V", "*.*"}), std::nullopt);
    px::ScanFiles();
    ASSERT_EQ(px::BrowserState.FileCount, 2);
    std::filesystem::remove(root / "A.ANS");
    std::filesystem::remove(root / "B.ASC");
    EscapeOnce user;
    pc::AttachHost(&user);
    std::optional<int> exitCode;
    alarm(60);
    try {
        px::RunViewAll();
    } catch (const pc::ProgramExit& exit) {
        exitCode = exit.code;
    }
    alarm(0);
    pc::AttachHost(nullptr);
    EXPECT_EQ(exitCode, 0);
}

}  // namespace
}  // namespace view_all_in_process

// Whole viewings of one file with scrollback on (view-all, one pass): the
// scroll-in, the centring of short pictures, the paging keys and their
// animated moves, and the scratch file's life. The final display is
// compared with the rows it must show.
#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "px/core/state.h"
#include "px/view/text_view.h"
#include "tests/px/render_fixture.h"
#include "tests/px/view_run.h"

namespace pxtest {
namespace {

constexpr int kScriptEnded = 124;  // the script ran out while PX waited for input

std::string Lines(int count) {
    std::string art;
    for (int i = 1; i <= count; ++i) art += "Line " + std::to_string(i) + "\r\n";
    return art;
}

// The screen with picture lines first..last from the given 1-based row.
Grid Window(int firstRow, int firstLine, int lastLine) {
    Grid g;
    g.chars.assign(25, "");
    for (int line = firstLine, row = firstRow; line <= lastLine && row <= 25; ++line, ++row) {
        if (row >= 1) g.chars[row - 1] = "Line " + std::to_string(line);
    }
    return g;
}

struct Scenario {
    const char* name;
    int lines;
    std::string keys;
    Grid want;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class Paging : public ::testing::TestWithParam<Scenario> {};

TEST_P(Paging, ShowsTheseRows) {
    ViewRun run;
    run.Write("ART.ANS", Lines(GetParam().lines));
    const RunResult result = run.Run(GetParam().keys, "/V /L:1 ART.ANS");
    EXPECT_EQ(result.exitCode, kScriptEnded);
    ASSERT_EQ(result.cells.size(), 25u * 160u);
    EXPECT_EQ(CompareCells(result.cells.data(), 25, GetParam().want), "");
    EXPECT_NE(result.trace.find("beep 1000 "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, Paging,
    ::testing::Values(
        Scenario{"ScrollInEndsOnLastPage", 40, "", Window(1, 16, 40)},
        Scenario{"ExactlyOneScreen", 25, "Up PgUp Home", Window(1, 1, 25)},
        Scenario{"ShortPictureCentred", 10, "", Window(8, 1, 10)},
        Scenario{"CentredPictureDoesNotMove", 10, "Down PgDn End Up PgUp Home", Window(8, 1, 10)},
        Scenario{"OneLineShorterStaysOnRowTwo", 24, "Down End", Window(2, 1, 24)},
        Scenario{"HomeGoesToTop", 100, "Home", Window(1, 1, 25)},
        Scenario{"EndAfterHome", 100, "Home End", Window(1, 76, 100)},
        Scenario{"UpAndDown", 100, "Up Up Up Down", Window(1, 74, 98)},
        Scenario{"PageUpMovesOneScreenLessOne", 100, "PgUp", Window(1, 52, 76)},
        Scenario{"PageDownFromTop", 100, "Home PgDn", Window(1, 25, 49)},
        // A PgDn arriving during the move is its own key: the move goes on to
        // its full length and the key is used up.
        Scenario{"HeldPageDownKeepsOneMoveGoing", 100, "Home PgDn wait:100 !PgDn",
                 Window(1, 25, 49)},
        // Stopped on its way in, a short picture goes on to the centre with
        // one PgDn: the rest of the rise, then the centring.
        Scenario{"PageDownContinuesCentringAfterStop", 10, "wait:50 !Esc PgDn", Window(8, 1, 10)},
        // Toggles during the scroll-in do not stop it.
        Scenario{"ToggleDuringScrollIn", 40, "wait:100 !a wait:10 !a", Window(1, 16, 40)}),
    [](const auto& info) { return std::string(info.param.name); });

// The two looks at the input: during the scroll-in, and before each step
// of an animated move. A button result replaces a key result.
struct PollCase {
    const char* name;
    bool scrollIn;  // PollScrollIn, else PollViewerInput
    uint16_t key;   // 0: none typed
    int button;     // 0: none clicked
    uint16_t viewerKey;
    bool aborted;   // RenderAborted and AbortRequested
    bool ascii;
    bool grey;
};

void PrintTo(const PollCase& c, std::ostream* os) { *os << c.name; }

class ViewerPolls : public RenderFixture, public ::testing::WithParamInterface<PollCase> {};

TEST_P(ViewerPolls, GiveThisResult) {
    const PollCase& c = GetParam();
    Start();
    px::RenderAborted = false;
    px::AbortRequested = false;
    if (c.key != 0) pc::KeyboardPush(c.key);
    if (c.button != 0) pc::MouseHostClick(static_cast<pc::MouseButton>(c.button));
    if (c.scrollIn) {
        px::PollScrollIn();
    } else {
        px::PollViewerInput();
    }
    EXPECT_EQ(px::ViewerKey, c.viewerKey);
    EXPECT_EQ(px::RenderAborted, c.aborted);
    EXPECT_EQ(px::AbortRequested, c.aborted);
    EXPECT_EQ(px::Settings.AsciiOn, c.ascii);
    EXPECT_EQ(px::Settings.GreyOn, c.grey);
}

constexpr int kLeft = static_cast<int>(pc::MouseButton::Left);
constexpr int kRight = static_cast<int>(pc::MouseButton::Right);
constexpr int kMiddle = static_cast<int>(pc::MouseButton::Middle);
constexpr uint16_t kLeave = 0xFFFF;
const uint16_t kX = pc::key::Character('x');

INSTANTIATE_TEST_SUITE_P(
    Inputs, ViewerPolls,
    ::testing::Values(
        PollCase{"ScrollInNothing", true, 0, 0, 0, false, false, false},
        PollCase{"ScrollInEnterLeaves", true, pc::key::Enter, 0, kLeave, false, false, false},
        PollCase{"ScrollInEscapeLeavesWithoutStopping", true, pc::key::Escape, 0, kLeave, false, false, false},
        PollCase{"ScrollInAscii", true, pc::key::Character('a'), 0, 0, false, true, false},
        PollCase{"ScrollInOtherKey", true, kX, 0, 'x', false, false, false},
        PollCase{"ScrollInLeftButton", true, 0, kLeft, kLeave, false, false, false},
        PollCase{"ScrollInMiddleButtonReplacesKey", true, kX, kMiddle, 0, false, false, true},
        PollCase{"ScrollInRightButton", true, kX, kRight, kLeave, false, false, false},
        PollCase{"MoveNothing", false, 0, 0, 0, false, false, false},
        PollCase{"MoveEnterIsItsCode", false, pc::key::Enter, 0, 13, false, false, false},
        PollCase{"MoveEscapeStops", false, pc::key::Escape, 0, kLeave, true, false, false},
        PollCase{"MoveGrey", false, pc::key::Character('g'), 0, 0, false, false, true},
        PollCase{"MoveOtherKey", false, kX, 0, 'x', false, false, false},
        PollCase{"MoveLeftButtonNotLookedAt", false, 0, kLeft, 0, false, false, false},
        PollCase{"MoveRightButtonStopsAndReplacesKey", false, kX, kRight, kLeave, true, false, false},
        PollCase{"MoveMiddleButton", false, 0, kMiddle, 0, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// In 80x50 the window is 50 rows: the last page of a long picture, and a
// short one centred with line 1 on row 21.
TEST(PagingMoves, FiftyLineMode) {
    struct Case {
        int lines;
        int firstRow;
        int firstLine;
    };
    for (const Case& c : {Case{100, 1, 51}, Case{10, 21, 1}}) {
        ViewRun run;
        run.Write("ART.ANS", Lines(c.lines));
        const RunResult result = run.Run("", "/M:50 /V /L:1 ART.ANS");
        ASSERT_EQ(result.cells.size(), 50u * 160u);
        Grid want;
        want.chars.assign(50, "");
        for (int line = c.firstLine, row = c.firstRow; line <= c.lines && row <= 50; ++line, ++row) {
            want.chars[row - 1] = "Line " + std::to_string(line);
        }
        EXPECT_EQ(CompareCells(result.cells.data(), 50, want), "") << c.lines << " lines";
    }
}

// The top row of a final display shows "Line N": N, or 0 for another text.
int TopLineShown(const RunResult& result) {
    std::string row;
    for (int c = 0; c < 80; ++c) row += static_cast<char>(result.cells[c * 2]);
    if (row.rfind("Line ", 0) != 0) return 0;
    return std::atoi(row.c_str() + 5);
}

// Any other key stops an animated move and is not acted on: Home would go
// back to line 1.
TEST(PagingMoves, OtherKeyStopsMoveAndIsDropped) {
    ViewRun run;
    run.Write("ART.ANS", Lines(100));
    const RunResult result = run.Run("Home PgDn wait:100 !Home", "/V /L:1 ART.ANS");
    ASSERT_EQ(result.cells.size(), 25u * 160u);
    const int top = TopLineShown(result);
    EXPECT_GT(top, 1);
    EXPECT_LT(top, 25);
}

// Escape during the scroll-in only stops the animation: the picture stays
// part-risen, the beep follows, and the key loop still pages.
TEST(PagingMoves, EscapeDuringScrollInOnlyStopsAnimation) {
    ViewRun run;
    run.Write("ART.ANS", Lines(40));
    RunResult stopped = run.Run("wait:100 !Esc", "/V /L:1 ART.ANS");
    EXPECT_EQ(stopped.exitCode, kScriptEnded);
    ASSERT_EQ(stopped.cells.size(), 25u * 160u);
    EXPECT_EQ(TopLineShown(stopped), 0);  // line 1 has not reached the top row
    EXPECT_NE(stopped.trace.find("beep 1000 "), std::string::npos);

    RunResult continued = run.Run("wait:100 !Esc End", "/V /L:1 ART.ANS");
    EXPECT_EQ(CompareCells(continued.cells.data(), 25, Window(1, 16, 40)), "");
}

// A short picture stopped on its way in goes on to the centre with Down.
TEST(PagingMoves, DownContinuesCentringAfterStop) {
    ViewRun run;
    run.Write("ART.ANS", Lines(10));
    std::string keys = "wait:50 !Esc";
    for (int i = 0; i < 22; ++i) keys += " Down";
    const RunResult result = run.Run(keys, "/V /L:1 ART.ANS");
    EXPECT_EQ(CompareCells(result.cells.data(), 25, Window(8, 1, 10)), "");
}

// Enter leaves the viewing and the pass ends; Escape during the render
// stops everything. Neither leaves the scratch file behind.
TEST(PagingMoves, ScratchFileGoneAfterViewing) {
    for (const char* keys : {"Enter", "!Esc", "Esc"}) {
        ViewRun run;
        run.Write("ART.ANS", Lines(5000));
        const RunResult result = run.Run(keys, "/V /L:1 ART.ANS");
        EXPECT_EQ(result.exitCode, 0) << keys;
        EXPECT_FALSE(run.Exists("SCROLL.DAT")) << keys;
    }
}

// A line of exactly 80 characters followed by CR LF is followed by an
// empty line.
TEST(PagingMoves, FullLineWithCrLfGivesEmptyLine) {
    ViewRun run;
    run.Write("ART.ANS", std::string(80, 'x') + "\r\nY\r\n");
    const RunResult result = run.Run("", "/V /L:1 ART.ANS");
    // Three lines centred in 25 rows: line 1 on row 12.
    Grid want;
    want.chars.assign(25, "");
    want.chars[11] = std::string(80, 'x');
    want.chars[13] = "Y";
    EXPECT_EQ(CompareCells(result.cells.data(), 25, want), "");
}

}  // namespace
}  // namespace pxtest

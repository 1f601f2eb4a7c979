// The colour toggles while a picture is paged: the ASCII view keeps the
// true attributes of lines that enter the window, and grey scale pressed
// twice gives the DAC back.
#include <gtest/gtest.h>

#include "tests/px/render_fixture.h"
#include "tests/px/view_run.h"

namespace pxtest {
namespace {

// 30 lines "Line N" in light red on blue (attribute 1Ch).
std::string ColouredLines(int count) {
    // The sequence is sent once and no line resets it, so it colours them all: bold adds 8 to red
    // (4) for the foreground 0Ch, and background 44 is blue (1), which makes 1Ch.
    std::string art = Esc("~[1;31;44m");
    for (int i = 1; i <= count; ++i) art += "Line " + std::to_string(i) + "\r\n";
    return art;
}

// Rows are 1-based and are not clipped here, so the caller must keep firstRow + lastLine -
// firstLine within 25; ColouredWindow(8, 1, 10, ...) ends on row 17.
Grid ColouredWindow(int firstRow, int firstLine, int lastLine, uint8_t attribute) {
    Grid g;
    g.chars.assign(25, "");
    g.attrs.assign(25, "");
    g.legend = {{'c', attribute}};
    for (int line = firstLine, row = firstRow; line <= lastLine; ++line, ++row) {
        g.chars[row - 1] = "Line " + std::to_string(line);
        g.attrs[row - 1] = std::string(g.chars[row - 1].size(), attribute == 0x07 ? '.' : 'c');
    }
    return g;
}

struct ToggleCase {
    const char* name;
    int lines;
    std::string switches;
    std::string keys;
    Grid want;
};

void PrintTo(const ToggleCase& c, std::ostream* os) { *os << c.name; }

class AsciiView : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(AsciiView, ShowsTheseCells) {
    ViewRun run;
    run.Write("ART.ANS", ColouredLines(GetParam().lines));
    const RunResult result = run.Run(GetParam().keys, GetParam().switches + " /V /L:1 ART.ANS");
    // The comparison reads 25 rows of 160 bytes, so a missing or short dump has to end the test
    // first.
    ASSERT_EQ(result.cells.size(), 25u * 160u);
    EXPECT_EQ(CompareCells(result.cells.data(), 25, GetParam().want), "");
}

INSTANTIATE_TEST_SUITE_P(
    Toggles, AsciiView,
    ::testing::Values(
        ToggleCase{"OnShowsPlain", 30, "", "a", ColouredWindow(1, 6, 30, 0x07)},
        ToggleCase{"TwiceRestores", 30, "", "a a", ColouredWindow(1, 6, 30, 0x1C)},
        ToggleCase{"LinesPagedInWhileOnKeepColours", 30, "", "a Home a", ColouredWindow(1, 1, 25, 0x1C)},
        ToggleCase{"StartedOnScrollsInPlain", 30, "/A:ON", "", ColouredWindow(1, 6, 30, 0x07)},
        ToggleCase{"StartedOnThenOffAfterCentring", 10, "/A:ON", "a", ColouredWindow(8, 1, 10, 0x1C)}),
    [](const auto& info) { return std::string(info.param.name); });

// Each call is a separate run on the same art folder, so ART.ANS must be written beforehand.
std::vector<uint8_t> DacAfter(ViewRun& run, const std::string& keys) {
    const auto dac = run.Path("final.dac");
    const HeadlessResult result =
        RunHeadless({.root = run.Path("art"), .keys = keys, .finals = {dac}, .arguments = {"/V", "/L:1", "ART.ANS"}});
    EXPECT_NE(result.exitCode, -1);
    const std::string bytes = ReadFile(dac);
    return {bytes.begin(), bytes.end()};
}

TEST(GreyScale, TwiceGivesTheSameDac) {
    ViewRun run;
    run.Write("ART.ANS", ColouredLines(5));
    const std::vector<uint8_t> colour = DacAfter(run, "");
    const std::vector<uint8_t> grey = DacAfter(run, "g");
    const std::vector<uint8_t> back = DacAfter(run, "g g");
    // 256 registers of three bytes each.
    ASSERT_EQ(colour.size(), 768u);
    // Without this check, a "g" that did nothing would also pass the comparison of back with
    // colour.
    EXPECT_NE(grey, colour);
    EXPECT_EQ(grey[1 * 3], grey[1 * 3 + 1]);  // register 1 (blue) is grey now
    EXPECT_EQ(back, colour);
}

}  // namespace
}  // namespace pxtest

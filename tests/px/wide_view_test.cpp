// The 160-column view of BIN files: line counts, the short file, the
// window over the 160 columns with its paging keys, panning and ASCII view,
// and the 160-pixel band of the preview modes.
#include <gtest/gtest.h>

#include "px/core/state.h"
#include "px/render/render_buffer.h"
#include "px/view/scrollback.h"
#include "px/view/wide_view.h"
#include "tests/px/preview_fixture.h"

namespace pxtest {
namespace {

using pc::key::Down;
using pc::key::End;
using pc::key::Escape;
using pc::key::Home;
using pc::key::Left;
using pc::key::PageDown;
using pc::key::PageUp;
using pc::key::Right;
using pc::key::Up;
constexpr uint16_t kEnter = pc::key::Enter;

// Cell k of line n: character 33 + k (every column its own), attribute by
// line and column.
uint8_t CellChar(int /*line*/, int k) { return static_cast<uint8_t>(33 + k); }
uint8_t CellAttr(int line, int k) {
    return static_cast<uint8_t>(((line + k) % 15 + 1) | (((k / 20) % 8) << 4));
}

std::string NumberedColumns(int lines) {
    std::string bytes;
    for (int n = 1; n <= lines; ++n) {
        for (int k = 0; k < 160; ++k) {
            bytes += static_cast<char>(CellChar(n, k));
            bytes += static_cast<char>(CellAttr(n, k));
        }
    }
    return bytes;
}

// Empty when the 80x25 text screen shows lines top.. from column
// offset / 2 + 1, in their true attributes or, in the ASCII view, in 07h.
std::string CompareWindow(int lines, int top, int offset, bool ascii) {
    const uint8_t* screen = pc::TextMemory();
    for (int r = 0; r < 25; ++r) {
        const int line = top + r;
        for (int c = 0; c < 80; ++c) {
            const int k = offset / 2 + c;
            const bool inside = line >= 1 && line <= lines;
            const uint8_t wantChar = inside ? CellChar(line, k) : ' ';
            const uint8_t wantAttr = (inside && !ascii) ? CellAttr(line, k) : 0x07;
            const uint8_t gotChar = screen[r * 160 + c * 2];
            const uint8_t gotAttr = screen[r * 160 + c * 2 + 1];
            if (gotChar != wantChar || gotAttr != wantAttr) {
                return "row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) +
                       ": got " + CellText(gotChar, gotAttr) + ", want " +
                       CellText(wantChar, wantAttr);
            }
        }
    }
    return {};
}

class WideView : public PreviewFixture {};

TEST_F(WideView, LinesAreWholeRecords) {
    const struct {
        std::size_t bytes;
        uint16_t lines;
    } cases[] = {{0, 1}, {100, 1}, {319, 1}, {320, 1}, {640, 2}, {700, 2}, {959, 2}, {960, 3}};
    for (auto c : cases) {
        SCOPED_TRACE(c.bytes);
        Start();
        WriteArt(NumberedColumns(3).substr(0, c.bytes), "ART.BIN");
        EXPECT_FALSE(View("ART.BIN", {}));
        EXPECT_EQ(exitCode_, 124);
        EXPECT_EQ(px::LineCount, c.lines);
    }
}

// A file shorter than one record shows what it has, padded with blank
// cells, centred like any one-line picture (row 13 of 25).
TEST_F(WideView, ShortFileShowsItsPartialLine) {
    Start();
    std::string bytes;
    for (int k = 0; k < 50; ++k) bytes += "X\x1E";
    WriteArt(bytes, "ART.BIN");
    EXPECT_FALSE(View("ART.BIN", {}));
    EXPECT_EQ(exitCode_, 124);
    Grid want;
    want.chars.assign(12, "");
    want.chars.push_back(std::string(50, 'X'));
    want.attrs.assign(12, "");
    want.attrs.push_back(std::string(50, 'y'));
    want.legend = {{'y', 0x1E}};
    EXPECT_EQ(CompareCells(pc::TextMemory(), 25, want), "");
}

// A 60-line file in 80x25: the scroll-in ends on lines 36 to 60.
struct WindowCase {
    const char* name;
    std::vector<std::string> switches;
    std::deque<uint16_t> keys;
    int top;
    int offset;
    bool ascii;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class WideWindow : public WideView, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WideWindow, ShowsTheseCells) {
    const WindowCase& c = GetParam();
    Start(c.switches);
    WriteArt(NumberedColumns(60), "ART.BIN");
    EXPECT_FALSE(View("ART.BIN", c.keys));
    EXPECT_EQ(exitCode_, 124);
    EXPECT_EQ(px::TopLine, c.top);
    EXPECT_EQ(px::PanOffset, c.offset);
    EXPECT_EQ(CompareWindow(60, c.top, c.offset, c.ascii), "");
}

INSTANTIATE_TEST_SUITE_P(
    Wide, WideWindow,
    ::testing::Values(
        WindowCase{"ScrollInEndsOnTheLastPage", {}, {}, 36, 0, false},
        WindowCase{"UpGoesToTheTop", {}, {Up}, 1, 0, false},
        WindowCase{"DownGoesToTheBottom", {}, {Up, Down}, 36, 0, false},
        WindowCase{"PageUp", {}, {PageUp}, 12, 0, false},
        WindowCase{"PageDownFromTheTop", {}, {Home, PageDown}, 25, 0, false},
        WindowCase{"EndFromTheTop", {}, {Up, End}, 36, 0, false},
        WindowCase{"RightSlidesToTheSecondHalf", {}, {Right}, 36, 160, false},
        WindowCase{"LeftAtColumnOneDoesNothing", {}, {Left}, 36, 0, false},
        WindowCase{"LeftSlidesBack", {}, {Right, Left}, 36, 0, false},
        WindowCase{"RightTwiceStaysAtTheEnd", {}, {Right, Right}, 36, 160, false},
        WindowCase{"FiftyLinesPanned", {"/M:50"}, {Right}, 11, 160, false},
        WindowCase{"AsciiTurnsTheWindowGrey", {}, {'a'}, 36, 0, true},
        WindowCase{"AsciiTwiceRestores", {}, {'a', 'A'}, 36, 0, false},
        WindowCase{"AsciiPagedStillGrey", {}, {'a', Up, Right}, 1, 160, true},
        WindowCase{"AsciiOffAfterPaging", {}, {'a', Up, 'a'}, 1, 0, false},
        WindowCase{"AsciiOffAfterPanning", {}, {'a', Right, 'a'}, 36, 160, false},
        WindowCase{"AsciiOffAfterPanningAndPaging", {}, {'a', Right, Up, Down, Left, 'a'}, 36, 0, false},
        WindowCase{"StartedInAsciiScrollsInGrey", {"/A:ON"}, {}, 36, 0, true},
        WindowCase{"StartedInAsciiThenOff", {"/A:ON"}, {'a'}, 36, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Left pressed while Right slides stops the slide at once and is not acted
// on; a second Left slides back to column 1. Escape stops a slide too, and
// the paging goes on until Enter, with the sequence stopped.
TEST_F(WideView, KeyDuringTheSlideStopsIt) {
    Start();
    WriteArt(NumberedColumns(60), "ART.BIN");
    EXPECT_FALSE(View("ART.BIN", {Right}, BusyKey{1, 20, Left}));
    EXPECT_GT(px::PanOffset, 0);
    EXPECT_LT(px::PanOffset, 60);
    EXPECT_EQ(CompareWindow(60, 36, px::PanOffset, false), "");

    EXPECT_FALSE(View("ART.BIN", {Right, Left}, BusyKey{1, 20, Left}));
    EXPECT_EQ(px::PanOffset, 0);

    EXPECT_TRUE(View("ART.BIN", {Right, kEnter}, BusyKey{1, 20, Escape}));
    EXPECT_GT(px::PanOffset, 0);
    EXPECT_LT(px::PanOffset, 60);
    EXPECT_TRUE(px::AbortRequested);
}

// Every cell of line n a full block in colour 1 + n mod 15.
uint8_t LineColour(int line) { return static_cast<uint8_t>(1 + line % 15); }

std::string ColouredLines(int lines) {
    WideFileBuilder file;
    for (int n = 1; n <= lines; ++n) file.Line(219, LineColour(n));
    return file.bytes;
}

struct BandCase {
    const char* name;
    const char* mode;
    bool scrollback;
    int lines;
    std::deque<uint16_t> keys;
    int firstLine;
};

void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class WideBand : public WideView, public ::testing::WithParamInterface<BandCase> {};

TEST_P(WideBand, ShowsTheseLines) {
    const BandCase& c = GetParam();
    Start({std::string("/M:") + c.mode, c.scrollback ? "/B:ON" : "/B:OFF"});
    WriteArt(ColouredLines(c.lines), "ART.BIN");
    EXPECT_FALSE(View("ART.BIN", c.keys));
    EXPECT_EQ(exitCode_, 124);
    EXPECT_EQ(px::TopLine, static_cast<uint16_t>(c.firstLine));
    EXPECT_EQ(px::PanOffset, 0);
    const int rows = std::string(c.mode) == "VGA25" ? 2 : 1;
    for (int y = 0; y < 200; ++y) {
        const int line = c.firstLine + y / rows;
        const uint8_t want = (line >= 1 && line <= c.lines) ? LineColour(line) : 0;
        ASSERT_EQ(Pixel(80, y), want) << "pixel row " << y;
        ASSERT_EQ(Pixel(239, y), want) << "pixel row " << y;
        ASSERT_EQ(Pixel(79, y), 0) << "pixel row " << y;
        ASSERT_EQ(Pixel(240, y), 0) << "pixel row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Wide, WideBand,
    ::testing::Values(
        BandCase{"Vga50WithoutScrollbackEndsOnTheLast200", "VGA50", false, 300, {}, 101},
        BandCase{"Vga25WithoutScrollbackEndsOnTheLast100", "VGA25", false, 150, {}, 51},
        BandCase{"Vga50WithoutScrollbackShortFile", "VGA50", false, 20, {}, 1},
        BandCase{"Vga25ScrollInEndsOnTheLastPage", "VGA25", true, 150, {}, 51},
        BandCase{"Vga25UpGoesToTheTop", "VGA25", true, 150, {Up}, 1},
        BandCase{"Vga50DownGoesToTheBottom", "VGA50", true, 300, {Home, Down}, 101},
        BandCase{"Vga50PageUp", "VGA50", true, 300, {PageUp}, 1},
        BandCase{"Vga25ShortFileCentred", "VGA25", true, 10, {}, -44},
        BandCase{"Vga50RightDoesNothing", "VGA50", true, 300, {Right}, 101},
        BandCase{"Vga25LeftDoesNothing", "VGA25", true, 150, {Left}, 51}),
    [](const auto& info) { return std::string(info.param.name); });

// 178 in 1Fh on line 1 and 177 in 1Fh on the last line: with scrollback the
// whole file is read first, so the colours are ready when the band shows
// its last page; without, they come as the lines are drawn.
TEST_F(WideView, ShadesTakeRegistersInFileOrder) {
    for (const char* scrollback : {"/B:ON", "/B:OFF"}) {
        SCOPED_TRACE(scrollback);
        Start({"/M:VGA25", scrollback});
        WideFileBuilder file;
        file.Line(178, 0x1F);
        for (int n = 2; n < 150; ++n) file.Line(' ', 0x00);
        file.Line(177, 0x1F);
        WriteArt(file.bytes, "ART.BIN");
        EXPECT_FALSE(View("ART.BIN", {}));
        EXPECT_EQ(px::ShadeColour[0x1F][2], 16);
        EXPECT_EQ(px::ShadeColour[0x1F][1], 17);
        EXPECT_EQ(px::NextShadeRegister, 18);
        EXPECT_EQ(Pixel(80, 198), 17);
        EXPECT_EQ(Pixel(239, 199), 17);
        EXPECT_EQ(Dac(17), (Rgb{31, 31, 52}));
        EXPECT_EQ(Dac(16), (Rgb{42, 42, 56}));
    }
}

// Escape while the band is drawn ends the drawing; the prompt follows and
// the sequence stops.
TEST_F(WideView, EscapeStopsTheDrawing) {
    Start({"/M:VGA50", "/B:OFF"});
    WriteArt(ColouredLines(300), "ART.BIN");
    EXPECT_FALSE(View("ART.BIN", {}, BusyKey{0, 10, Escape}));
    EXPECT_EQ(exitCode_, 124);
    EXPECT_TRUE(px::AbortRequested);
    EXPECT_EQ(Pixel(80, 0), LineColour(1));
    EXPECT_EQ(Pixel(80, 20), 0);
}

}  // namespace
}  // namespace pxtest

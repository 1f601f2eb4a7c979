// The terminal screen's output: whole screens, changed cells, colours.
#include <gtest/gtest.h>

#include <string>

#include "host/terminal/terminal_capabilities.h"
#include "host/terminal/terminal_screen.h"

namespace {

using host::ColourDepth;
using host::Rgb;
using host::ScreenCell;
using host::ScreenGrid;
using host::TerminalScreen;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGrey{170, 170, 170};
constexpr Rgb kBlue{0, 0, 170};
constexpr Rgb kWhite{255, 255, 255};

// A grid of 3 x 2 cells:
//   AB█      grey on black, grey on black, white on blue
//   ░  C     blank rows of grey on black but C
ScreenGrid SmallGrid() {
    ScreenGrid grid;
    grid.columns = 3;
    grid.rows = 2;
    grid.cells = {
        {U'A', kGrey, kBlack}, {U'B', kGrey, kBlack}, {U'█', kWhite, kBlue},
        {U'░', kGrey, kBlack}, {U' ', kGrey, kBlack}, {U'C', kGrey, kBlack},
    };
    return grid;
}

// Escapes spelled out for readable failures.
std::string Visible(const std::string& bytes) {
    std::string out;
    for (char c : bytes) out += c == '\x1b' ? std::string("\\e") : std::string(1, c);
    return out;
}

TEST(FrontendTerminalScreen, FirstUpdateClearsAndWritesEveryCell) {
    TerminalScreen screen;
    EXPECT_EQ(Visible(screen.Update(SmallGrid())),
              "\\e[0m\\e[2J"
              "\\e[1;1H\\e[38;2;170;170;170;48;2;0;0;0mAB\\e[38;2;255;255;255;48;2;0;0;170m█"
              "\\e[2;1H\\e[38;2;170;170;170;48;2;0;0;0m░ C");
}

TEST(FrontendTerminalScreen, LaterUpdatesWriteOnlyChangedCells) {
    TerminalScreen screen;
    screen.Update(SmallGrid());
    EXPECT_EQ(screen.Update(SmallGrid()), "");

    // Row 1, column 2: a new character in the colours the terminal still
    // has from the last cell written; next to it a new background; row 2,
    // column 3: a new character and foreground.
    ScreenGrid grid = SmallGrid();
    grid.cells[1].glyph = U'x';
    grid.cells[2].background = kBlack;
    grid.cells[5] = {U'D', kBlue, kBlack};
    EXPECT_EQ(Visible(screen.Update(grid)),
              "\\e[1;2Hx\\e[38;2;255;255;255m█"
              "\\e[2;3H\\e[38;2;0;0;170mD");
}

TEST(FrontendTerminalScreen, ResizeOrInvalidateRedrawsEverything) {
    TerminalScreen screen;
    screen.Update(SmallGrid());
    screen.Invalidate();
    EXPECT_EQ(screen.Update(SmallGrid()).rfind("\x1b[0m\x1b[2J", 0), 0u);
    ScreenGrid narrow;
    narrow.columns = 1;
    narrow.rows = 1;
    narrow.cells = {{U'A', kGrey, kBlack}};
    EXPECT_EQ(Visible(screen.Update(narrow)), "\\e[0m\\e[2J\\e[1;1H\\e[38;2;170;170;170;48;2;0;0;0mA");
}

TEST(FrontendTerminalScreen, PaletteColoursAreTheNearestOfTheCubeOrTheGreys) {
    struct Case {
        Rgb colour;
        int index;
    };
    const Case cases[] = {
        {{0, 0, 0}, 16},      {{255, 255, 255}, 231}, {{255, 0, 0}, 196},
        {{0, 0, 170}, 19},    {{170, 170, 170}, 248}, {{85, 85, 85}, 240},
        {{170, 85, 0}, 130},  {{8, 8, 8}, 232},       {{95, 135, 175}, 67},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::NearestXtermColour(c.colour), c.index)
            << int(c.colour.r) << "," << int(c.colour.g) << "," << int(c.colour.b);
    }
    TerminalScreen screen(ColourDepth::Palette256);
    ScreenGrid grid;
    grid.columns = 1;
    grid.rows = 1;
    grid.cells = {{U'A', kWhite, kBlue}};
    EXPECT_EQ(Visible(screen.Update(grid)), "\\e[0m\\e[2J\\e[1;1H\\e[38;5;231;48;5;19mA");
}

TEST(FrontendTerminalScreen, LinesForTheNormalScreenStopAfterTheLastNonBlankRow) {
    ScreenGrid grid;
    grid.columns = 2;
    grid.rows = 3;
    grid.cells = {
        {U'H', kGrey, kBlack}, {U'i', kGrey, kBlack},
        {U' ', kGrey, kBlue},  {U' ', kGrey, kBlack},
        {U' ', kGrey, kBlack}, {U'Z', kBlack, kBlack},
    };
    EXPECT_EQ(Visible(host::GridAsLines(grid, ColourDepth::Palette256)),
              "\\e[38;5;248;48;5;16mHi\\e[0m\r\n"
              "\\e[38;5;248;48;5;19m \\e[48;5;16m \\e[0m\r\n");
}

// Ten rows, each a letter of its own across four columns.
ScreenGrid Lettered(char first) {
    ScreenGrid grid;
    grid.columns = 4;
    grid.rows = 10;
    for (int row = 0; row < grid.rows; ++row) {
        for (int column = 0; column < grid.columns; ++column) {
            grid.cells.push_back({static_cast<char32_t>(first + row), kGrey, kBlack});
        }
    }
    return grid;
}

// A picture moved up or down by one row (a scroll-in, paging back): the
// terminal's own scroll and the one row that came in; the scroll region
// only when the band is not the terminal's whole height.
TEST(FrontendTerminalScreen, AMovedBandIsTheTerminalsScrollAndTheRowThatCameIn) {
    const host::ScrollStrings scroll{true, "\n", "\x1bM"};
    struct Case {
        const char* name;
        char next;
        int terminalRows;
        const char* output;
    };
    const Case cases[] = {
        {"up, whole terminal", 'b', 10, "\\e[0m\\e[10;1H\n\\e[38;2;170;170;170;48;2;0;0;0mkkkk"},
        {"up, taller terminal", 'b', 30,
         "\\e[0m\\e[1;10r\\e[10;1H\n\\e[r\\e[10;1H\\e[38;2;170;170;170;48;2;0;0;0mkkkk"},
        {"down", '`', 10, "\\e[0m\\e[1;1H\\eM\\e[38;2;170;170;170;48;2;0;0;0m````"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalScreen screen(ColourDepth::TrueColour, scroll);
        screen.SetTerminalRows(c.terminalRows);
        screen.Update(Lettered('a'));
        EXPECT_EQ(Visible(screen.Update(Lettered(c.next))), c.output);
        EXPECT_EQ(screen.Update(Lettered(c.next)), "");
    }
    // Without a scroll region every row is written again.
    TerminalScreen plain(ColourDepth::TrueColour);
    plain.Update(Lettered('a'));
    const std::string rewritten = plain.Update(Lettered('b'));
    EXPECT_EQ(rewritten.find("\x1b[1;10r"), std::string::npos);
    EXPECT_NE(rewritten.find("bbbb"), std::string::npos);
    EXPECT_NE(rewritten.find("kkkk"), std::string::npos);
}

// Terminals of 16 and of 8 colours (the Linux console: bright foregrounds
// in bold, backgrounds of the dark eight), and none.
TEST(FrontendTerminalScreen, FewColoursAreTheNearestAnsiColours) {
    ScreenGrid grid;
    grid.columns = 2;
    grid.rows = 1;
    grid.cells = {{U'A', kWhite, kBlue}, {U'B', kGrey, {255, 85, 85}}};
    struct Case {
        ColourDepth depth;
        const char* output;
    };
    const Case cases[] = {
        {ColourDepth::Ansi16, "\\e[0m\\e[2J\\e[1;1H\\e[97;44mA\\e[37;101mB"},
        {ColourDepth::Ansi8, "\\e[0m\\e[2J\\e[1;1H\\e[1;37;44mA\\e[22;41mB"},
        {ColourDepth::Monochrome, "\\e[0m\\e[2J\\e[1;1HAB"},
    };
    for (const Case& c : cases) {
        TerminalScreen screen(c.depth);
        EXPECT_EQ(Visible(screen.Update(grid)), c.output) << static_cast<int>(c.depth);
    }
}

// What terminfo says: the Linux console gets eight colours, no alternate
// screen and the older mouse reports; an xterm all of it.
TEST(FrontendTerminalScreen, CapabilitiesComeFromTerminfo) {
    const host::TerminalCapabilities linux = host::CapabilitiesFromTerminfo("linux", "truecolor");
    EXPECT_EQ(linux.depth, ColourDepth::Ansi8);
    EXPECT_EQ(linux.enterScreen, "");
    EXPECT_EQ(linux.mouse, host::MouseReports::Normal);
    EXPECT_EQ(linux.MouseOn().find("1006"), std::string::npos);
    EXPECT_TRUE(linux.scrollRegion);

    const host::TerminalCapabilities xterm = host::CapabilitiesFromTerminfo("xterm-256color", nullptr);
    EXPECT_EQ(xterm.depth, ColourDepth::Palette256);
    EXPECT_NE(xterm.enterScreen.find("\x1b[?1049h"), std::string::npos);
    EXPECT_EQ(xterm.mouse, host::MouseReports::Sgr);
    EXPECT_EQ(host::CapabilitiesFromTerminfo("xterm-256color", "truecolor").depth, ColourDepth::TrueColour);

    const host::TerminalCapabilities dumb = host::CapabilitiesFromTerminfo("dumb", nullptr);
    EXPECT_EQ(dumb.depth, ColourDepth::Monochrome);
    EXPECT_FALSE(dumb.scrollRegion);
    EXPECT_EQ(dumb.mouse, host::MouseReports::None);
}

}  // namespace

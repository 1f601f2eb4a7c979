// The terminal screen's output: whole screens, changed cells, colours.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace

// The terminal screen's output: whole screens, changed cells, colours.
#include <gtest/gtest.h>

#include <cstdio>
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
    for (char c : bytes) {
        if (c == '\x1b') {
            out += "\\e";
        } else if (c > 0 && c < ' ' && c != '\n' && c != '\r') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

// Cleared with the attributes off; the clear puts the cursor home.
TEST(FrontendTerminalScreen, FirstUpdateClearsAndWritesEveryCell) {
    TerminalScreen screen;
    EXPECT_EQ(Visible(screen.Update(SmallGrid())),
              "\\e[0m\\e[H\\e[2J"
              "\\e[38;2;170;170;170;48;2;0;0;0mAB\\e[38;2;255;255;255;48;2;0;0;170m█"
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
    EXPECT_EQ(screen.Update(SmallGrid()).rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    ScreenGrid narrow;
    narrow.columns = 1;
    narrow.rows = 1;
    narrow.cells = {{U'A', kGrey, kBlack}};
    EXPECT_EQ(Visible(screen.Update(narrow)), "\\e[0m\\e[H\\e[2J\\e[38;2;170;170;170;48;2;0;0;0mA");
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
    EXPECT_EQ(Visible(screen.Update(grid)), "\\e[0m\\e[H\\e[2J\\e[38;5;231;48;5;19mA");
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
// only when the band is not the terminal's whole height, set back to the
// whole terminal after.
TEST(FrontendTerminalScreen, AMovedBandIsTheTerminalsScrollAndTheRowThatCameIn) {
    host::TerminalStrings strings;
    strings.scrollRegion = "\x1b[%i%p1%d;%p2%dr";
    struct Case {
        const char* name;
        char next;
        int terminalRows;
        const char* output;
    };
    const Case cases[] = {
        {"up, whole terminal", 'b', 10, "\\e[0m\\e[10;1H\n\\e[38;2;170;170;170;48;2;0;0;0mkkkk"},
        {"up, taller terminal", 'b', 30,
         "\\e[0m\\e[1;10r\\e[10;1H\n\\e[1;30r\\e[10;1H\\e[38;2;170;170;170;48;2;0;0;0mkkkk"},
        {"down", '`', 10, "\\e[0m\\e[1;1H\\eM\\e[38;2;170;170;170;48;2;0;0;0m````"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalScreen screen(ColourDepth::TrueColour, strings);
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
// in bold, backgrounds of the dark eight; bold is turned off with all the
// attributes), and none: bold for bright text, reverse video where the
// background is the brighter, so that light art stays light.
TEST(FrontendTerminalScreen, FewColoursAreTheNearestAnsiColoursAndNoneAreBoldAndReverse) {
    ScreenGrid grid;
    grid.columns = 4;
    grid.rows = 1;
    // White on blue, grey on bright red, black on grey, blue on black.
    grid.cells = {{U'A', kWhite, kBlue}, {U'B', kGrey, {255, 85, 85}}, {U'C', kBlack, kGrey}, {U'D', kBlue, kBlack}};
    struct Case {
        ColourDepth depth;
        const char* output;
    };
    const Case cases[] = {
        {ColourDepth::Ansi16, "\\e[0m\\e[H\\e[2J\\e[97;44mA\\e[37;101mB\\e[30;47mC\\e[34;40mD"},
        {ColourDepth::Ansi8, "\\e[0m\\e[H\\e[2J\\e[1;37;44mA\\e[0;37;41mB\\e[30;47mC\\e[34;40mD"},
        {ColourDepth::Monochrome, "\\e[0m\\e[H\\e[2J\\e[1mA\\e[0mB\\e[7mC\\e[0mD"},
    };
    for (const Case& c : cases) {
        TerminalScreen screen(c.depth);
        EXPECT_EQ(Visible(screen.Update(grid)), c.output) << static_cast<int>(c.depth);
    }
}

// Each terminal as its terminfo entry has it: the cursor placed, the
// screen cleared and the attributes set with the entry's own strings; a
// terminal that cannot place the cursor, or that terminfo does not know,
// cannot show a screen.
TEST(FrontendTerminalScreen, EachTerminalIsDrivenByItsTerminfoEntry) {
    struct Case {
        const char* term;
        bool placesCursor;
        ColourDepth depth;
        const char* position;  // row 3, column 5
        const char* alternateScreen;
        host::MouseReports mouse;
        // A screen of black on grey and bright white on black.
        const char* shown;
    };
    const Case cases[] = {
        {"xterm-256color", true, ColourDepth::Palette256, "\\e[3;5H", "\\e[?1049h\\e[22;0;0t", host::MouseReports::Sgr,
         "\\e(B\\e[m\\e[H\\e[2J\\e[38;5;16;48;5;248mA\\e[38;5;231;48;5;16mB"},
        {"screen-256color", true, ColourDepth::Palette256, "\\e[3;5H", "\\e[?1049h", host::MouseReports::Normal,
         "\\e[m\\x0f\\e[H\\e[J\\e[38;5;16;48;5;248mA\\e[38;5;231;48;5;16mB"},
        {"linux", true, ColourDepth::Ansi8, "\\e[3;5H", "", host::MouseReports::Normal,
         "\\e[m\\x0f\\e[H\\e[J\\e[30;47mA\\e[1;37;40mB"},
        {"vt100", true, ColourDepth::Monochrome, "\\e[3;5H", "", host::MouseReports::None,
         "\\e[m\\x0f\\e[H\\e[J\\e[7mA\\e[m\\x0f\\e[1mB"},
        {"xterm-mono", true, ColourDepth::Monochrome, "\\e[3;5H", "\\e7\\e[?47h", host::MouseReports::Normal,
         "\\e[m\\e[H\\e[2J\\e[7mA\\e[0;1mB"},
        {"dumb", false, ColourDepth::Monochrome, "", "", host::MouseReports::None, ""},
        {"no-such-terminal", false, ColourDepth::Palette256, "", "", host::MouseReports::Sgr, ""},
    };
    ScreenGrid grid;
    grid.columns = 2;
    grid.rows = 1;
    grid.cells = {{U'A', kBlack, kGrey}, {U'B', kWhite, kBlack}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        const host::TerminalCapabilities caps = host::CapabilitiesFromTerminfo(c.term, nullptr);
        EXPECT_EQ(caps.name, c.term);
        EXPECT_EQ(caps.placesCursor, c.placesCursor);
        if (!c.placesCursor) continue;
        EXPECT_EQ(caps.depth, c.depth);
        EXPECT_EQ(Visible(host::TerminfoString(caps.strings.cursorAddress, 2, 4)), c.position);
        EXPECT_EQ(Visible(caps.enterScreen), c.alternateScreen);
        EXPECT_EQ(caps.mouse, c.mouse);
        EXPECT_TRUE(caps.strings.CanScroll());
        TerminalScreen screen(caps.depth, caps.strings);
        EXPECT_EQ(Visible(screen.Update(grid)), c.shown);
    }
    EXPECT_EQ(host::CapabilitiesFromTerminfo("xterm-256color", "truecolor").depth, ColourDepth::TrueColour);
}

}  // namespace

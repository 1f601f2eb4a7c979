// The ANSI console driver: byte sequences against the cells they draw
// (characters and attributes), the cursor they leave, wrapping, scrolling
// and sequences split across writes.
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/video.h"
#include "tests/platform/core_machine.h"

namespace {

using core_test::CoreMachine;

// Adds nothing to CoreMachine but a suite name. PowerOn and trace, used by the tests below, are
// inherited from it.
class Console : public CoreMachine {};

// The characters of a rectangle from the top left corner, one string a row.
std::vector<std::string> Characters(int rows, int columns, int firstRow = 0) {
    std::vector<std::string> grid;
    // firstRow counts from zero, so Characters(2, 4, 23) reads rows 23 and 24, the last two of a
    // 25 row screen.
    for (int r = firstRow; r < firstRow + rows; ++r) {
        std::string line;
        // A row takes 160 bytes, 80 cells of two bytes each: the character at the even offset, its
        // attribute right after it.
        for (int c = 0; c < columns; ++c) line += static_cast<char>(pc::TextMemory()[r * 160 + c * 2]);
        grid.push_back(line);
    }
    return grid;
}

// The attributes of the same rectangle, two hex digits a cell.
std::vector<std::string> Attributes(int rows, int columns, int firstRow = 0) {
    std::vector<std::string> grid;
    for (int r = firstRow; r < firstRow + rows; ++r) {
        std::string line;
        for (int c = 0; c < columns; ++c) {
            // Two hex digits and the terminating zero. The high digit holds background and blink,
            // the low digit foreground and intensity, so 17 is grey on blue.
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", pc::TextMemory()[r * 160 + c * 2 + 1]);
            line += hex;
        }
        grid.push_back(line);
    }
    return grid;
}

// The number of strings in characters sets how many rows are compared. attributes needs as many
// rows, with eight digits in each for the four cells. Anything drawn outside that area goes
// unchecked, apart from its effect on the cursor.
struct CellCase {
    const char* name;
    std::string input;
    std::vector<std::string> characters;  // rows from the top, 4 columns
    std::vector<std::string> attributes;
    // Counted from zero, while the sequences count from one: "\x1b[2;3HX" draws at row 1, column 2
    // and leaves the cursor at 1, 3.
    int cursorRow;
    int cursorColumn;
};

// ANSI numbers colours with red as 1 and blue as 4, text attributes the other way round: 33;44 is
// yellow (3, stored as 6) on blue (4, stored as 1), giving 16. Reverse swaps only the three colour
// bits and leaves intensity with the foreground, so 1;32;44;7 turns 1A into 29. The literal
// "\x1b[1\x01" "A" is in two pieces because a hex escape would otherwise take the A as another
// digit.
const std::vector<CellCase> kCellCases = {
    {"plain text", "AB", {"AB  "}, {"07070707"}, 0, 2},
    {"bold red then reset", "\x1b[1;31mA\x1b[0mB", {"AB  "}, {"0C070707"}, 0, 2},
    {"ansi colour order", "\x1b[33;44mA\x1b[32;46mB\x1b[35;41mC", {"ABC "}, {"16324507"}, 0, 3},
    {"blink bold white on red", "\x1b[5;1;37;41mA", {"A   "}, {"CF070707"}, 0, 1},
    {"empty sgr resets", "\x1b[1;32mA\x1b[mB", {"AB  "}, {"0A070707"}, 0, 2},
    {"reverse swaps colours", "\x1b[1;32;44;7mA", {"A   "}, {"29070707"}, 0, 1},
    {"concealed takes the background", "\x1b[36;41;8mA", {"A   "}, {"44070707"}, 0, 1},
    {"unknown sgr values ignored", "\x1b[1;99;22mA", {"A   "}, {"0F070707"}, 0, 1},
    {"position H", "\x1b[2;3HX", {"    ", "  X "}, {"07070707", "07070707"}, 1, 3},
    {"position f", "\x1b[2;1fX", {"    ", "X   "}, {"07070707", "07070707"}, 1, 1},
    {"position defaults to home", "AB\x1b[HX", {"XB  "}, {"07070707"}, 0, 1},
    {"position zero counts as one", "AB\x1b[0;0HX", {"XB  "}, {"07070707"}, 0, 1},
    {"position clamped", "\x1b[99;99H", {"    "}, {"07070707"}, 24, 79},
    {"up and forward", "\x1b[3;1H\x1b[2A\x1b[2CX", {"  X "}, {"07070707"}, 0, 3},
    {"down and back", "ABC\x1b[B\x1b[DX", {"ABC ", "  X "}, {"07070707", "07070707"}, 1, 3},
    {"moves stop at the edges", "\x1b[9A\x1b[9DX\x1b[99B", {"X   "}, {"07070707"}, 24, 1},
    {"moves default to one", "\x1b[2;2H\x1b[A\x1b[DX", {"X   "}, {"07070707"}, 0, 1},
    {"save and restore", "AB\x1b[s\x1b[3;1HC\x1b[uD", {"ABD ", "    ", "C   "},
     {"07070707", "07070707", "07070707"}, 0, 3},
    {"restore without save stays", "AB\x1b[uC", {"ABC "}, {"07070707"}, 0, 3},
    {"clear screen in current colour", "XYZ\x1b[44m\x1b[2J", {"    "}, {"17171717"}, 0, 0},
    {"clear needs parameter two", "XY\x1b[JZ", {"XYZ "}, {"07070707"}, 0, 3},
    {"erase to end of line", "ABCD\x1b[3D\x1b[41m\x1b[K", {"A   "}, {"07474747"}, 0, 1},
    {"other sequences swallowed", "\x1b[=7hA\x1b[?7lB\x1b[6nC\x1b[0;59;\"dir;x\";13pD", {"ABCD"},
     {"07070707"}, 0, 4},
    {"escape without bracket dropped", "\x1bXY", {"XY  "}, {"07070707"}, 0, 2},
    {"escape breaks off a sequence", "\x1b[1;3\x1b[32mA", {"A   "}, {"02070707"}, 0, 1},
    {"other bytes break off a sequence", "\x1b[1\x01" "A", {"A   "}, {"07070707"}, 0, 1},
    {"carriage return", "AB\rC", {"CB  "}, {"07070707"}, 0, 1},
    {"line feed keeps the column", "AB\nC", {"AB  ", "  C "}, {"07070707", "07070707"}, 1, 3},
    {"backspace does not erase", "AB\b", {"AB  "}, {"07070707"}, 0, 1},
    {"tab to the next multiple of eight", "A\tB\tC", {"A   "}, {"07070707"}, 0, 17},
    {"other control bytes are glyphs", "\x01\x1a\x0c", {"\x01\x1a\x0c "}, {"07070707"}, 0, 3},
};

TEST_F(Console, SequencesDrawTheseCells) {
    for (const CellCase& c : kCellCases) {
        // Each case expects a blank screen, attribute 07, the cursor at home and no saved
        // position, so nothing may carry over from the case before.
        PowerOn(pc::MachineConfig{});
        // This goes in through DOS standard output, where the other tests call ConsoleWrite
        // directly.
        pc::DosWriteStdout(c.input);
        int rows = static_cast<int>(c.characters.size());
        EXPECT_EQ(Characters(rows, 4), c.characters) << c.name;
        EXPECT_EQ(Attributes(rows, 4), c.attributes) << c.name;
        EXPECT_EQ(pc::VideoCursorRow(), c.cursorRow) << c.name;
        EXPECT_EQ(pc::VideoCursorColumn(), c.cursorColumn) << c.name;
    }
}

TEST_F(Console, TenthTabFromTheRowStartWrapsToTheNextRow) {
    // Nine tab stops of eight columns reach column 72. The tenth would be column 80, past the last
    // column 79, so it becomes column 0 of the next row.
    pc::ConsoleWrite(std::string(9, '\t'));
    EXPECT_EQ(pc::VideoCursorColumn(), 72);
    pc::ConsoleWrite("\t");
    EXPECT_EQ(pc::VideoCursorRow(), 1);
    EXPECT_EQ(pc::VideoCursorColumn(), 0);
}

TEST_F(Console, EightyCharactersWrapToTheNextRowAtOnce) {
    pc::ConsoleWrite(std::string(80, 'A'));
    EXPECT_EQ(pc::VideoCursorRow(), 1);
    EXPECT_EQ(pc::VideoCursorColumn(), 0);
    // The cursor is already on row 1, so B lands there and the line feed moves on to row 2.
    pc::ConsoleWrite("B\r\n");
    // The parentheses around the vector keep the macro from splitting its argument at the comma
    // inside the braces.
    EXPECT_EQ(Characters(2, 2), (std::vector<std::string>{"AA", "B "}));
    EXPECT_EQ(pc::VideoCursorRow(), 2);
}

TEST_F(Console, LineFeedOnTheBottomRowScrollsInTheCurrentAttribute) {
    // LAST goes on row 24. The line feed then moves everything up one row: TOP is lost, SECOND
    // reaches row 0 and LAST row 23. The new bottom row is filled with 17, the colour set just
    // before, and the column stays at 4.
    pc::ConsoleWrite("TOP\r\nSECOND\x1b[25;1HLAST\x1b[44m\n");
    EXPECT_EQ(Characters(1, 6), std::vector<std::string>{"SECOND"});
    EXPECT_EQ(Characters(2, 4, 23), (std::vector<std::string>{"LAST", "    "}));
    EXPECT_EQ(Attributes(2, 4, 23), (std::vector<std::string>{"07070707", "17171717"}));
    EXPECT_EQ(pc::VideoCursorRow(), 24);
    EXPECT_EQ(pc::VideoCursorColumn(), 4);
}

// The DOS driver moves on as soon as the last column is written, so the
// bottom right cell scrolls the screen at once.
TEST_F(Console, WritingTheBottomRightCellScrollsAtOnceKeptOnPurpose) {
    pc::ConsoleWrite("\x1b[25;80HZ");
    // Z was written on row 24 and is found one row higher, with a blank left in its place.
    EXPECT_EQ(pc::TextMemory()[23 * 160 + 79 * 2], 'Z');
    EXPECT_EQ(pc::TextMemory()[24 * 160 + 79 * 2], ' ');
    EXPECT_EQ(pc::VideoCursorRow(), 24);
    EXPECT_EQ(pc::VideoCursorColumn(), 0);
}

TEST_F(Console, FiftyRowModeUsesAllRows) {
    pc::VideoLoadRomFont8x8();
    // Row 99 is clamped to the fiftieth row, index 49, where X is drawn. The line feed on that
    // same row scrolls X up to index 48; with a limit of 25 rows it would end up elsewhere.
    pc::ConsoleWrite("\x1b[99;1HX\x1b[50;1H\n");
    EXPECT_EQ(pc::TextMemory()[48 * 160], 'X');
    EXPECT_EQ(pc::VideoCursorRow(), 49);
}

TEST_F(Console, SequencesSplitAnywhereDrawTheSame) {
    // The quoted string holds a semicolon, so some splits fall inside the quotes, where the parser
    // must also remember its state between writes.
    const std::string input = "X\x1b[2;5H\x1b[1;32mY\x1b[0;59;\"a;b\"pZ\x1b[K";
    pc::ConsoleWrite(input);
    const std::vector<std::string> characters = Characters(2, 8);
    const std::vector<std::string> attributes = Attributes(2, 8);
    // Starting at 1 and stopping short of the size leaves at least one byte in both halves.
    for (size_t split = 1; split < input.size(); ++split) {
        PowerOn(pc::MachineConfig{});
        pc::ConsoleWrite(input.substr(0, split));
        pc::ConsoleWrite(input.substr(split));
        EXPECT_EQ(Characters(2, 8), characters) << "split at " << split;
        EXPECT_EQ(Attributes(2, 8), attributes) << "split at " << split;
    }
    // Comparing runs with each other would pass if all were wrong alike, so the expected text is
    // also spelled out.
    EXPECT_EQ(characters[1], "    YZ  ");
}

TEST_F(Console, StartsAtTheBiosCursorAndKeepsItsAttribute) {
    pc::ConsoleWrite("\x1b[31m");
    // The cursor is moved behind the console's back, and the next write must follow it while
    // keeping the red set earlier.
    pc::VideoSetCursorPos(5, 10);
    pc::ConsoleWrite("Q");
    EXPECT_EQ(pc::TextMemory()[5 * 160 + 10 * 2], 'Q');
    EXPECT_EQ(pc::TextMemory()[5 * 160 + 10 * 2 + 1], 0x04);
    EXPECT_EQ(pc::ConsoleAttribute(), 0x04);
    pc::ConsoleReset();
    EXPECT_EQ(pc::ConsoleAttribute(), 0x07);
    pc::ConsoleSetAttribute(0x1E);
    pc::ConsoleWrite("R");
    // Column 11 is the cell after Q: neither the reset nor the new attribute moved the cursor.
    EXPECT_EQ(pc::TextMemory()[5 * 160 + 11 * 2 + 1], 0x1E);
}

TEST_F(Console, ResetDropsAPendingSequence) {
    pc::ConsoleWrite("\x1b[3");
    pc::ConsoleReset();
    // Without the reset these bytes would complete "\x1b[31m" and leave a single red A. After it
    // they are three plain characters.
    pc::ConsoleWrite("1mA");
    EXPECT_EQ(Characters(1, 3), std::vector<std::string>{"1mA"});
}

TEST_F(Console, BellBeeps) {
    pc::ConsoleWrite("\a");
    // An assertion that stops the test, since the next line reads trace[0].
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_NE(trace[0].find("beep 800"), std::string::npos) << trace[0];
    EXPECT_EQ(pc::TextMemory()[0], ' ');
}

}  // namespace

// The pipe-code writer: texts against the cells they leave on row 1, and
// the cursor, scroll and backspace rules at the screen's edges.
#include "px/core/state.h"
#include "px/render/pipe_writer.h"

#include "platform/video.h"
#include "px/sys/services.h"
#include "tests/px/shell_machine.h"

namespace {

using px_test::PxMachine;

// Fixture for a screen of 25 rows by 80 columns. The writer's attribute outlives a call, so each
// test starts from 07h and a cleared screen.
class PipeWriter : public PxMachine {
protected:
    void SetUp() override {
        PxMachine::SetUp();
        px::ScreenLines = 25;
        // Offset of the last byte: 25 rows of 80 cells at 2 bytes each are 4000 bytes, numbered 0
        // to 3999. It has to change together with ScreenLines.
        px::ScreenLastOffset = 3999;
        px::PipeAttribute = 0x07;
        px::ClearTextScreen();
    }
};

// Attributes in the expected rows, one letter a cell.
uint8_t Legend(char c) {
    switch (c) {
        case '.': return 0x07;
        case 'y': return 0x0E;
        case 'w': return 0x7F;
        case 'b': return 0x12;
        // None of the table's texts sets FFh, so a mistyped legend letter fails its case instead
        // of matching by chance.
        default: return 0xFF;
    }
}

struct TextCase {
    const char* name;
    std::vector<std::string> texts;  // one call each
    // Trailing blanks count: "AB " also checks that nothing was written behind the B.
    std::string chars;               // row 1 from column 1
    // The test loops over this string's length, so a row shorter than chars leaves the remaining
    // attributes unchecked.
    std::string attrs;               // legend letters, one per character
};

// In "||12X" the first bar is printed in 07h and the second opens code 12, so the row is a bar in
// 07h and X in 12h. The strings holding character 0 carry an explicit length, as a plain literal
// would end there.
const TextCase kTextCases[] = {
    {"colour code", {"|0EABC"}, "ABC", "yyy"},
    {"bright white on grey", {"|7FX"}, "X", "w"},
    {"lower-case digit", {"|0eABC"}, "ABC", "yyy"},
    {"CS vanishes", {"A|CSB"}, "AB ", "..."},
    {"cs vanishes", {"A|csB"}, "AB ", "..."},
    {"not hexadecimal", {"|G1X"}, "|G1X", "...."},
    {"blank after bar", {"| 1X"}, "| 1X", "...."},
    {"letters upper-cased", {"|zz"}, "|ZZ", "..."},
    {"bar inside a code starts a new one", {"||12X"}, "|X", ".b"},
    {"ends in a bar", {"AB|"}, "AB|", "..."},
    {"ends in a bar and a digit", {"AB|5"}, "AB|5", "...."},
    {"speed option unchanged", {"[/S:1|2|3|4|5 ["}, "[/S:1|2|3|4|5 [", "..............."},
    {"bar split across calls", {"[/M:25|", "50|VGA25"}, "[/M:25|50|VGA25", "..............."},
    {"attribute kept between calls", {"|0EA", "B"}, "AB", "yy"},
    {"character 0 and 7 stored", {std::string("A\0\x07", 3)}, std::string("A\0\x07", 3), "..."},
};

TEST_F(PipeWriter, TextsGiveTheseCells) {
    for (const TextCase& c : kTextCases) {
        // The cases share one test, and some leave another attribute behind. The texts are
        // expected from column 1 of row 1 with no cursor call, so the clear must also home the
        // cursor.
        px::PipeAttribute = 0x07;
        px::ClearTextScreen();
        for (const std::string& text : c.texts) px::WritePipeText(text);
        std::string chars = RowChars(1, static_cast<int>(c.chars.size()));
        std::vector<uint8_t> attrs = RowAttrs(1, static_cast<int>(c.attrs.size()));
        EXPECT_EQ(chars, c.chars) << c.name;
        for (std::size_t i = 0; i < c.attrs.size(); ++i)
            EXPECT_EQ(attrs[i], Legend(c.attrs[i])) << c.name << ": cell " << i + 1;
    }
}

TEST_F(PipeWriter, CursorEndsBehindTheLastCharacter) {
    px::SetCursorPos(3, 5);
    // A and B take columns 5 and 6 of row 3; the LF code then goes to column 1 of row 4, where C
    // leaves the cursor in column 2.
    px::WritePipeText("|0EAB|LFC");
    EXPECT_EQ(RowChars(3, 6), "    AB");
    EXPECT_EQ(RowChars(4, 1), "C");
    EXPECT_EQ(px::WhereRow(), 4);
    EXPECT_EQ(px::WhereColumn(), 2);
}

TEST_F(PipeWriter, EmptyTextLeavesTheCursor) {
    px::SetCursorPos(7, 9);
    px::WritePipeText("");
    EXPECT_EQ(px::WhereRow(), 7);
    EXPECT_EQ(px::WhereColumn(), 9);
}

TEST_F(PipeWriter, EightyCharactersOnTheBottomRowScrollAtOnce) {
    px::SetCursorPos(1, 1);
    px::WritePipeText("TOP");
    px::SetCursorPos(25, 1);
    // The 80th X fills column 80 and scrolls immediately, without waiting for another character,
    // so the full row is already on row 24.
    px::WritePipeText(std::string(80, 'X'));
    EXPECT_EQ(RowChars(24), std::string(80, 'X'));
    EXPECT_EQ(RowChars(25), std::string(80, ' '));
    EXPECT_NE(RowChars(1, 3), "TOP");
    EXPECT_EQ(px::WhereRow(), 25);
    EXPECT_EQ(px::WhereColumn(), 1);
}

TEST_F(PipeWriter, LineFeedOnTheBottomRowKeepsTheColumn) {
    px::SetCursorPos(25, 1);
    // A raw line feed moves down only: C lands in column 3, whereas the LF code in the next test
    // returns to column 1.
    px::WritePipeText("AB\nC");
    EXPECT_EQ(RowChars(24, 3), "AB ");
    EXPECT_EQ(RowChars(25, 3), "  C");
}

TEST_F(PipeWriter, CodeLfOnTheBottomRowGoesToColumnOne) {
    px::SetCursorPos(25, 1);
    px::WritePipeText("AB|lfC");
    EXPECT_EQ(RowChars(24, 3), "AB ");
    EXPECT_EQ(RowChars(25, 3), "C  ");
    EXPECT_EQ(px::WhereRow(), 25);
    EXPECT_EQ(px::WhereColumn(), 2);
}

TEST_F(PipeWriter, CharacterAfterColumn80WrapsToTheNextRow) {
    px::SetCursorPos(1, 80);
    px::WritePipeText("AB");
    EXPECT_EQ(RowChars(1).back(), 'A');
    EXPECT_EQ(RowChars(2, 1), "B");
}

TEST_F(PipeWriter, Backspace) {
    px::SetCursorPos(1, 1);
    px::WritePipeText("\b");
    EXPECT_EQ(px::WhereColumn(), 1);
    EXPECT_EQ(px::WhereRow(), 1);

    px::SetCursorPos(2, 1);
    // The cursor stands in column 3 after B, steps back to 2, and C replaces B in the new
    // attribute 0Eh.
    px::WritePipeText("AB|0E\bC");
    EXPECT_EQ(RowChars(2, 2), "AC");
    EXPECT_EQ(RowAttrs(2, 2)[1], 0x0E);

    // In column 1 it goes back to the last column of the row above.
    px::SetCursorPos(3, 1);
    px::WritePipeText("\b");
    EXPECT_EQ(px::WhereRow(), 2);
    EXPECT_EQ(px::WhereColumn(), 80);
}

TEST_F(PipeWriter, CarriageReturnGoesToColumnOne) {
    px::SetCursorPos(5, 10);
    // A and B stay in columns 10 and 11, since the return moves the cursor without erasing;
    // substr(9) starts at column 10.
    px::WritePipeText("AB\rC");
    EXPECT_EQ(RowChars(5, 1), "C");
    EXPECT_EQ(RowChars(5, 11).substr(9), "AB");
}

TEST_F(PipeWriter, CursorFarBelowTheScreenStaysInsideTheTextBuffer) {
    // Set through the platform call, with a row far beyond the 25 in use. Where the letters land
    // is left unchecked; the test asks that the colour code still takes effect and that writing
    // works again from row 1.
    pc::VideoSetCursorPos(254, 79);
    px::WritePipeText("|1FAB\nC\bD");
    EXPECT_EQ(px::PipeAttribute, 0x1F);
    px::SetCursorPos(1, 1);
    px::WritePipeText("E");
    EXPECT_EQ(RowChars(1, 1), "E");
}

}  // namespace

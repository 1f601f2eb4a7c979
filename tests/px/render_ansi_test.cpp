// The interpreter's byte sequences against the cells they leave in the
// render window (scrollback off, 80x25). "~" stands for ESC.
#include <unistd.h>

#include "tests/px/render_fixture.h"

namespace pxtest {
namespace {

struct Case {
    const char* name;
    std::string input;  // "~" is ESC
    Grid want;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::map<char, uint8_t> kColours = {
    {'y', 0x1E}, {'b', 0x87}, {'r', 0x04}, {'k', 0x17}, {'h', 0x0F}, {'w', 0x0C}, {'g', 0x0A},
};

// A grid given by some of its 25 rows (0-based), the others blank.
Grid Rows(std::vector<std::pair<int, std::string>> rows) {
    Grid g;
    g.chars.assign(25, "");
    for (auto& [r, text] : rows) g.chars[r] = text;
    return g;
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        // Select graphic rendition.
        {"SgrBrightYellowOnBlue", "~[1;33;44mX", {{"X"}, {"y"}, kColours}},
        {"SgrResetForms", "~[31mA~[mB~[31m~[0mC~[31m~[;mD~[31m~[1;mE", {{"ABCDE"}, {"r...."}, kColours}},
        {"SgrBlinkKeptByBackground", "~[5m~[40mX", {{"X"}, {"b"}, kColours}},
        {"SgrUnknownCodesChangeNothing", "~[7m~[4mX", {{"X"}}},
        {"SgrRejectedTailIsText", "~[1;3xmY", {{"mY"}}},
        {"SgrSameTextActsOnTheColourBeforeIt", "~[31m~[1mA~[32m~[1mB~[1;mC~[1mD",
         {{"ABCD"}, {"wg.h"}, kColours}},
        {"SgrNumbersPastTheSignedRangeCountAsZero", "~[1;4294967327mX~[0000000031mY",
         {{"XY"}, {".r"}, kColours}},
        {"SgrLongParameterList", "~[0;0;0;0;0;0;0;0;1;31mX", {{"X"}, {"w"}, kColours}},
        // Cursor movement.
        {"ForwardStopsInLastColumn", "~[75C~[10CX", {{std::string(79, ' ') + "X"}}},
        {"BackStopsInFirstColumn", "~[2C~[5DX", {{"X"}}},
        {"UpStopsInTopRow", "~[3B~[99AX", {{"X"}}},
        {"DownStopsInBottomRowSameColumn", "~[3C~[99BX", Rows({{24, "   X"}})},
        {"ZeroCountDoesNotMove", "~[5C~[0CX", {{"     X"}}},
        {"MoveWithSemicolonRejected", "~[3;4Ab", {{"4Ab"}}},
        // Cursor position.
        {"HomeForms", "ABC~[HX~[;HY~[0;0HZ", {{"ZBC"}}},
        {"RowAndColumn", "~[3;5HX", {{"", "", "    X"}}},
        {"RowWithoutColumn", "~[2;HX", {{"", "X"}}},
        {"ColumnWithoutRow", "~[;4HX", {{"   X"}}},
        {"FurtherFieldsIgnored", "~[2;3;20HX", {{"", "  X"}}},
        // Save and restore.
        {"SaveRestoreOnce", "AB~[s~[3;3HC~[uD~[uE", {{"ABDE", "", "  C"}}},
        // Clearing.
        {"ClearWindowHomes", "ABC~[2JX", {{"X"}}},
        {"EraseJustCollectsUpToFinal", "AB~[JHello", {{"ABHello"}}},
        {"EraseZeroRejectedAtH", "~[0JHi", {{"Hi"}}},
        {"EraseCollectedTextLostAtOtherFinal", "~[Jxyzsabc", {{"abc"}}},
        {"EraseToEndOfRowInCurrentColour", "ABCD~[2D~[44m~[K",
         {{"AB"}, {".." + std::string(78, 'k')}, kColours}},
        {"EraseToEndOfRowWithParameterDoesNothing", "ABCD~[2D~[0K", {{"ABCD"}}},
        // Swallowed and abandoned sequences.
        {"SwallowedWithoutEffect", "~[6nA~[?7hB~[=13hC~[1;1RD", {{"ABCD"}}},
        {"EscAndOtherCharacterDropped", "~xAB", {{"AB"}}},
        {"TwoEscWriteGlyphAndLeaveSequence", "~~[1mA", {{"\x1b[1mA"}}},
        {"LimitExecutesWithoutEffect", "~[" + std::string(249, '1') + "X", {{"X"}}},
        {"LimitStartingWithKErases",
         "ABCDE~[3D~[k" + std::string(248, '1') + "X", {{"ABX"}}},
        // End of the file and of the picture.
        {"PendingSequenceRunsAtEndOfFile", "ABCD~[2D~[k5", {{"AB"}}},
        {"ShortPendingSequenceDropped", "AB~[", {{"AB"}}},
        {"ByteTwentySixEndsPicture", "AB\x1a" "CD", {{"AB"}}},
        // Control characters.
        {"BackspaceAtStartDoesNothing", "\x08" "AB", {{"AB"}}},
        {"BackspaceBlanksCharacterKeepsAttribute", "~[1;31mAB\x08", {{"A"}, {"ww"}, kColours}},
        {"LineFeedReturnsCarriage", "AB\nCD", {{"AB", "CD"}}},
        {"CarriageReturn", "AB\rC", {{"CB"}}},
        {"ControlBytesInsideSequence", "AB~[1\n;31mC", {{"AB", "C"}, {"..", "w"}, kColours}},
        {"FullLineThenCrLfGivesEmptyLine", std::string(80, 'x') + "\r\nY",
         {{std::string(80, 'x'), "", "Y"}}},
        {"LastCellOfBottomRowScrollsAtOnce", "~[99;99HXY",
         Rows({{23, std::string(79, ' ') + "X"}, {24, "Y"}})},
    };
    return cases;
}

class InterpreterCells : public RenderFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(InterpreterCells, LeavesTheseCells) {
    Start({"/B:OFF"});
    Render(Esc(GetParam().input));
    EXPECT_EQ(CompareCells(px::RenderBuffer.data(), 25, GetParam().want), "");
    // With scrollback off the screen shows the same cells.
    EXPECT_EQ(CompareCells(pc::TextMemory(), 25, GetParam().want), "");
}

INSTANTIATE_TEST_SUITE_P(Sequences, InterpreterCells, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// In the ASCII view the erase-to-end-of-row shows light grey on the screen
// but leaves its true colour in the render window, so the row shows its
// colour once a scroll redraws the screen from the window. Kept on purpose.
TEST_F(RenderFixture, AsciiViewErasedRowShowsItsColourAfterAScrollKeptOnPurpose) {
    Start({"/B:OFF", "/A:ON"});
    Render(Esc(std::string(24, '\n') + "~[44m~[K"));
    Grid erased = Rows({});
    erased.attrs.assign(25, "");
    EXPECT_EQ(CompareCells(pc::TextMemory(), 25, erased), "");  // plain before the scroll

    Render(Esc(std::string(24, '\n') + "~[44m~[K\n"));
    erased.attrs[23] = std::string(80, 'k');
    erased.legend = kColours;
    EXPECT_EQ(CompareCells(pc::TextMemory(), 25, erased), "");
}

// A sequence cut by the 2048-byte block boundary at every one of its
// characters works as if it were not cut; carriage returns fill the block.
TEST_F(RenderFixture, SequenceCutByBlockBoundary) {
    const std::string sequence = Esc("~[1;33;44m");
    for (std::size_t cut = 1; cut < sequence.size(); ++cut) {
        Start({"/B:OFF"});
        Render(std::string(2048 - cut, '\r') + sequence + "X");
        EXPECT_EQ(CompareCells(px::RenderBuffer.data(), 25, {{"X"}, {"y"}, kColours}), "")
            << "cut after " << cut << " characters";
    }
}

// A rejected sequence cut by the boundary brings its tail back as text, and
// a line feed inside it (not carried over) does not disturb the carry.
TEST_F(RenderFixture, RejectedSequenceCutByBlockBoundary) {
    Start({"/B:OFF"});
    Render(std::string(2044, '\r') + Esc("~[0\nJHi"));
    EXPECT_EQ(CompareCells(px::RenderBuffer.data(), 25, {{"", "Hi"}}), "");
}

}  // namespace
}  // namespace pxtest

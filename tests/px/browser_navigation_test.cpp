// The list window of the browser: paging by whole columns, the moves of
// the highlight, tagging with Space, the position bar, and viewing a file
// from the middle of the list.
#include <string>
#include <vector>

#include "browser_run.h"

namespace browser_test {
namespace {

using Navigation = BrowserRun;

// Each key is followed by a blank, so the result can be joined directly to the next key of a
// script.
std::string Repeat(const std::string& key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) keys += key + " ";
    return keys;
}

// With i counted from the top left file, a file stands in row 18 + i % 4 and pane i / 4. The list
// scrolls by whole panes of four files, and only when the highlight would leave the twelve cells.
TEST_F(Navigation, MovesAndPaging) {
    struct Case {
        int files;
        std::string keys;
        int row;
        int column;
        std::string highlighted;
        std::string topLeft;
    };
    // Right moves four files on and stops at the last one: from file 2 of 5 it lands on 5, not 6.
    // Left with no pane before it stays put, so file 3 remains file 3. With 13 files the twelfth
    // Down reaches file 13, which has no cell on the first page, so the top moves from 1 to 5.
    // With 450 files, End shows the panes starting at 441, 445 and 449, which puts 450 in row 19
    // of the third.
    const std::vector<Case> cases = {
        {5, "Down Down Down Down", 18, 34, "F0005 OST", "F0001 OST"},
        {5, "Right", 18, 34, "F0005 OST", "F0001 OST"},
        {5, "Down Right", 18, 34, "F0005 OST", "F0001 OST"},  // clamped to the last file
        {5, "Right Right Down", 18, 34, "F0005 OST", "F0001 OST"},
        {5, "Up Left Home", 18, 10, "F0001 OST", "F0001 OST"},
        {5, "Down Down Left", 20, 10, "F0003 OST", "F0001 OST"},
        {6, "Down Down Right", 19, 34, "F0006 OST", "F0001 OST"},
        {13, Repeat("Down", 11), 21, 58, "F0012 OST", "F0001 OST"},
        {13, Repeat("Down", 12), 18, 58, "F0013 OST", "F0005 OST"},
        {13, Repeat("Down", 12) + "Up", 21, 34, "F0012 OST", "F0005 OST"},
        {13, "End Left Left Up", 21, 10, "F0004 OST", "F0001 OST"},
        {13, "End Left Left Left", 18, 10, "F0001 OST", "F0001 OST"},
        {13, "Right Right Right", 18, 58, "F0013 OST", "F0005 OST"},
        {13, "End Down Right", 18, 58, "F0013 OST", "F0005 OST"},
        {3, "End", 20, 10, "F0003 OST", "F0001 OST"},
        {6, "End", 19, 34, "F0006 OST", "F0001 OST"},
        {9, "End", 18, 58, "F0009 OST", "F0001 OST"},
        {450, "End", 19, 58, "F0450 OST", "F0441 OST"},
        {450, "End Home", 18, 10, "F0001 OST", "F0001 OST"},
        {450, "End Up Up", 21, 34, "F0448 OST", "F0441 OST"},
    };
    int filesMade = 0;
    for (const Case& c : cases) {
        // NumberedFiles only adds files, so the folder is emptied when the count changes;
        // otherwise the case of 3 files would still see the 13 made before. Cases of equal count
        // stand together and share one set.
        if (c.files != filesMade) {
            fs::remove_all(dir / "c");
            NumberedFiles(c.files);
            filesMade = c.files;
        }
        Outcome run = Run(c.keys);
        // This check must come before the cells are read, since Screen indexes its bytes without
        // testing their number.
        ASSERT_TRUE(run.final.Valid()) << c.keys;
        Highlight found = FindHighlight(run.final);
        EXPECT_EQ(found.row, c.row) << c.files << " files, " << c.keys;
        EXPECT_EQ(found.column, c.column) << c.files << " files, " << c.keys;
        EXPECT_EQ(found.name, c.highlighted) << c.files << " files, " << c.keys;
        EXPECT_EQ(run.final.Cell(18, 10), c.topLeft) << c.files << " files, " << c.keys;
    }
}

TEST_F(Navigation, ThePageAfterTheLastFileShowsBlankCells) {
    NumberedFiles(13);
    Outcome run = Run("End");
    EXPECT_EQ(run.final.Cell(21, 34), "F0012 OST");
    EXPECT_EQ(run.final.Cell(18, 58), "F0013 OST");
    // Fourteen cells from column 57 take in the blanks on both sides of the name, so a leftover at
    // the edge of the highlight would show up too.
    for (int row = 19; row <= 21; ++row) EXPECT_EQ(run.final.Field(row, 57, 14), "") << row;
    ExpectMatchesFile(BrowserFields(run.final), "thirteen_files_end");
}

TEST_F(Navigation, TheHighlightCoversFourteenCells) {
    NumberedFiles(5);
    Outcome run = Run("Down");
    // Fourteen cells are the eight of the name, a blank, the three of the extension and one blank
    // at each end.
    for (int column = 9; column <= 22; ++column) EXPECT_EQ(run.final.Attr(19, column), 0x4F) << column;
    EXPECT_NE(run.final.Attr(19, 8), 0x4F);
    EXPECT_NE(run.final.Attr(19, 23), 0x4F);
    // The cell that the highlight has left must be grey over its full width, not just under the
    // name.
    for (int column = 9; column <= 22; ++column) EXPECT_EQ(run.final.Attr(18, column), 0x07) << column;
}

TEST_F(Navigation, SpaceTagsAndMovesOn) {
    NumberedFiles(5);
    struct Case {
        std::string keys;
        std::vector<std::string> states;  // rows 18 to 21, cells of columns 10, 34, 58
    };
    // Space flips the tag and then moves down. In the third case it tags file 1 and moves to 2, Up
    // returns to 1, and the second Space clears the tag and moves to 2 again. After End there is
    // no next file, so the highlight stays on file 5 and shows tag and bar together.
    const std::vector<Case> cases = {
        {"Down Space", {"...", "y..", "H..", "..."}},
        {"Down Space Up", {"...", "h..", "...", "..."}},
        {"Space Up Space", {"...", "H..", "...", "..."}},  // a second Space clears the tag
        {"End Space", {".b.", "...", "...", "..."}},       // the last file keeps the brown bar
        {"End Space Up", {".y.", "...", "...", "H.."}},
    };
    for (const Case& c : cases) {
        Outcome run = Run(c.keys);
        EXPECT_EQ(CellStates(run.final), c.states) << c.keys;
    }
    // The brown covers the name and extension only; the ends of the red bar stay.
    Outcome last = Run("End Space");
    // CellStates looks at the first character of a cell only, so the width of the brown part is
    // checked here, from column 34 to 45.
    for (int column = 34; column <= 45; ++column) EXPECT_EQ(last.final.Attr(18, column), 0x6E) << column;
    EXPECT_EQ(last.final.Attr(18, 33), 0x4F);
    EXPECT_EQ(last.final.Attr(18, 46), 0x4F);
}

TEST_F(Navigation, PositionBarBlocks) {
    struct Case {
        int files;
        std::string keys;
        int blocks;
    };
    // Forty-one times Right goes from file 1 to 165. File 166 gives 166 * 30 / 5000 = 0.996 and
    // file 167 gives 1.002, and since the length is rounded up, that is where the second block
    // appears.
    const std::vector<Case> cases = {
        {30, "", 1},
        {30, Repeat("Down", 14), 15},
        {30, "End", 30},
        {5000, Repeat("Right", 41) + "Down", 1},   // file 166
        {5000, Repeat("Right", 41) + "Down Down", 2},  // file 167
    };
    int filesMade = 0;
    for (const Case& c : cases) {
        if (c.files != filesMade) {
            fs::remove_all(dir / "c");
            NumberedFiles(c.files);
            filesMade = c.files;
        }
        Outcome run = Run(c.keys);
        std::string expected = std::string(c.blocks, '\xDB') + std::string(30 - c.blocks, '\xB2');
        EXPECT_EQ(run.final.Chars(12, 12, 30), expected) << c.files << " files, " << c.keys;
        EXPECT_EQ(run.final.Attr(12, 12), 0x0E);
        // A full bar has no cell left for the second colour, and column 42 lies outside the field.
        if (c.blocks < 30) {
            EXPECT_EQ(run.final.Attr(12, 12 + c.blocks), 0x07);
        }
    }
}

// After a view from the second column the browser comes back from its
// snapshot with the same page, highlight and tags; after a view of the first
// file it is drawn from scratch and looks the same.
TEST_F(Navigation, ViewingComesBackToTheSamePage) {
    NumberedFiles(13);
    File("F0007.OST", "seven\r\n");
    // The first script tags file 3, which moves the highlight to 4, and three more Downs reach
    // file 7 in the second pane. The empty one stays on file 1. Esc after Enter closes the viewer,
    // not the browser.
    for (const std::string& moves : {Repeat("Down", 2) + "Space " + Repeat("Down", 3), std::string()}) {
        const std::string before = SnapPath("before.bin");
        Outcome run = Run(moves + "snap:" + before + " Enter Esc");
        ASSERT_TRUE(run.final.Valid());
        // BrowserFields carries a state letter for each cell, so a lost tag or a shifted highlight
        // fails here as well as wrong text.
        EXPECT_EQ(BrowserFields(Snap("before.bin")), BrowserFields(run.final)) << moves;
    }
    Outcome seventh = Run(Repeat("Down", 6) + "Enter Esc");
    EXPECT_EQ(FindHighlight(seventh.final).name, "F0007 OST");
    // File 7 has index 6, so it belongs in pane 6 / 4 = 1, which starts at column 34.
    EXPECT_EQ(FindHighlight(seventh.final).column, 34);
    EXPECT_EQ(seventh.final.Field(15, 9, 36), "Ostrel extravaganza");
}

TEST_F(Navigation, EnterViewsTheHighlightedFile) {
    NumberedFiles(5);
    File("F0002.OST", "second file\r\n");
    Outcome run = Run("Down Enter");
    EXPECT_EQ(run.exitCode, 124);  // the viewer waits for its closing key
    bool shown = false;
    for (int row = 1; row <= 25; ++row) shown = shown || run.final.Field(row, 1, 20) == "second file";
    EXPECT_TRUE(shown) << "the viewer shows the second file";
}

TEST_F(Navigation, AnEmptyListShowsNoFilesAndIgnoresListKeys) {
    File("A.TXT", "not listed\r\n");
    // Each of these keys acts on a highlighted or tagged file when there is one. Here they must
    // neither open the viewer nor delete the unlisted A.TXT.
    Outcome run = Run("Down End Space Enter Alt-D");
    EXPECT_EQ(run.final.Chars(19, 36, 10), "No Files  ");
    EXPECT_EQ(run.final.Attr(19, 36), 0x07);
    EXPECT_EQ(FindHighlight(run.final).row, 0);
    EXPECT_TRUE(Exists("A.TXT"));
    // With no file highlighted the description stays empty, without even the text that a file
    // lacking a record gets.
    EXPECT_EQ(run.final.Field(15, 9, 36), "");
    ExpectMatchesFile(BrowserFields(run.final), "empty_list");
}

}  // namespace
}  // namespace browser_test

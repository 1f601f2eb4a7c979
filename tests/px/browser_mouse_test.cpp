// Mouse clicks in the browser: on names, on the highlight, on empty cells,
// on the labels of the status bars; the middle and right buttons.
#include <string>
#include <vector>

#include "browser_run.h"

namespace browser_test {
namespace {

using Mouse = BrowserRun;

// Rows 18 to 21 and three panes starting at columns 10, 34 and 58 give twelve cells, filled
// downwards, so with F0001 at the top left the cell at row 18, column 34 is file 5. A cell takes
// clicks from one column before its name to one after its extension, 9 to 22 in the first pane.
TEST_F(Mouse, ClicksInTheListWindow) {
    NumberedFiles(13);
    struct Case {
        std::string keys;
        int row;
        int column;
        std::string highlighted;
        std::string topLeft;
    };
    // A click is written column first, then row, the reverse of the two numbers after it. With 13
    // files End puts F0005 at the top left, so F0013 stands alone in the third pane and the cells
    // below it are empty.
    const std::vector<Case> cases = {
        {"click:36,18", 18, 34, "F0005 OST", "F0001 OST"},
        {"click:9,21", 21, 10, "F0004 OST", "F0001 OST"},   // one left of the name
        {"click:70,20", 20, 58, "F0011 OST", "F0001 OST"},  // one right of the extension
        {"click:8,20", 18, 10, "F0001 OST", "F0001 OST"},   // between the panes
        {"click:23,20", 18, 10, "F0001 OST", "F0001 OST"},
        {"click:71,19", 18, 10, "F0001 OST", "F0001 OST"},
        {"click:40,17", 18, 10, "F0001 OST", "F0001 OST"},  // the box above the list
        {"End click:10,19", 19, 10, "F0006 OST", "F0005 OST"},  // no scrolling
        {"End click:60,19", 18, 58, "F0013 OST", "F0005 OST"},  // an empty cell
        {"End click:60,21", 18, 58, "F0013 OST", "F0005 OST"},
        {"Down Down click:12,18", 18, 10, "F0001 OST", "F0001 OST"},
    };
    // Each case starts the program afresh on the same files. No click here may land on the cell
    // already highlighted, because that opens the viewer and the final screen would no longer hold
    // the list.
    for (const Case& c : cases) {
        Outcome run = Run(c.keys);
        Highlight found = FindHighlight(run.final);
        EXPECT_EQ(found.row, c.row) << c.keys;
        EXPECT_EQ(found.column, c.column) << c.keys;
        EXPECT_EQ(found.name, c.highlighted) << c.keys;
        EXPECT_EQ(run.final.Cell(18, 10), c.topLeft) << c.keys;
    }
    // The panel follows a click: the bar of file 11 of 13 has 26 blocks.
    Outcome run = Run("click:70,20");
    // The expected length is file * 30 / count rounded up: 11 * 30 / 13 is 25.4, hence 26.
    EXPECT_EQ(run.final.Chars(12, 12, 30), std::string(26, '\xDB') + std::string(4, '\xB2'));
}

// The first click moves the highlight to F0002, and the second hits the same cell at another
// column, so what counts is the cell and not the exact spot.
TEST_F(Mouse, AClickOnTheHighlightViewsTheFile) {
    NumberedFiles(5);
    File("F0002.OST", "clicked picture\r\n");
    Outcome run = Run("click:12,19 click:20,19");
    EXPECT_EQ(run.exitCode, 124);  // the viewer waits for its closing key
    bool shown = false;
    // The row on which the viewer puts the line is left open. The text must start in column 1 with
    // only blanks behind it up to column 20.
    for (int row = 1; row <= 25; ++row) shown = shown || run.final.Field(row, 1, 20) == "clicked picture";
    EXPECT_TRUE(shown);
}

TEST_F(Mouse, LabelsActAsTheirKeys) {
    NumberedFiles(2);
    // Here row and column say where the status field is read afterwards, not where the click goes.
    struct Case {
        std::string keys;
        int row;
        int column;
        std::string shown;
    };
    // Neighbouring cases pin the end of a label: column 25 of row 2 still changes the display
    // mode, column 26 does not. In the case with Esc, that key would end the program if the click
    // had not opened the mask input, so the exit code checked below proves that column 78 belongs
    // to the label.
    const std::vector<Case> cases = {
        {"click:20,2", 2, 20, "80x50"},
        {"click:3,2", 2, 20, "80x50"},
        {"click:25,2", 2, 20, "80x50"},
        {"click:26,2", 2, 20, "80x25"},
        {"click:28,1", 1, 43, "inactive"},
        {"click:51,1", 1, 43, "inactive"},
        {"click:52,1", 1, 43, " active "},
        {"click:39,2", 2, 38, "2"},
        {"click:40,2", 2, 38, "1"},
        {"click:77,2", 2, 69, " active "},
        {"click:78,2", 2, 69, "inactive"},
        {"click:3,25", 25, 16, "inactive"},
        {"click:25,25", 25, 16, " active "},
        {"click:26,25", 25, 40, " active "},
        {"click:48,25", 25, 40, " active "},
        {"click:49,25", 25, 40, "inactive"},
        {"click:67,25", 25, 59, " active "},
        {"click:68,25", 25, 59, "inactive"},
        {"click:60,1 \"*.kob\" Enter", 1, 68, "*.KOB     "},
        {"click:78,1 Esc", 1, 68, "default   "},
        {"click:76,24 \"c:\\x\" Enter", 24, 12, "C:\\X\\"},
        {"mclick:40,12", 25, 40, " active "},
        {"mclick:40,12 mclick:5,5", 25, 40, "inactive"},
    };
    for (const Case& c : cases) {
        Outcome run = Run(c.keys);
        const int width = c.row == 24 ? 5 : static_cast<int>(c.shown.size());
        // Chars keeps trailing blanks, so a value such as "*.KOB     " also proves that nothing of
        // the older, longer text is left behind it.
        EXPECT_EQ(run.final.Chars(c.row, c.column, width), c.shown) << c.keys;
        // 124 means that the keys ran out while the program was still waiting for input, so no
        // click ended it.
        EXPECT_EQ(run.exitCode, 124) << c.keys;
    }
}

TEST_F(Mouse, HelpLabelShowsTheKeyListAndComesBack) {
    NumberedFiles(13);
    const std::string before = SnapPath("before.bin");
    // End comes first so that the page to restore is a scrolled one. A browser that came back at
    // the start of the list would fail the comparison.
    Outcome run = Run("End snap:" + before + " click:5,1 snap:" + SnapPath("help.bin") + " x");
    Screen help = Snap("help.bin");
    EXPECT_EQ(help.Field(21, 25, 29), "- Press Any Key To Continue -");
    EXPECT_EQ(BrowserFields(run.final), BrowserFields(Snap("before.bin")));
}

TEST_F(Mouse, EscQuitAndTheRightButtonEndTheProgram) {
    NumberedFiles(2);
    for (const std::string keys : {"click:70,25", "click:77,25", "rclick:40,19", "F3 rclick:3,1"}) {
        Outcome run = Run(keys);
        EXPECT_EQ(run.exitCode, 0) << keys;
        EXPECT_NE(run.trace.find("exit 0"), std::string::npos) << keys;
    }
    // One cell to either side of the label, columns 69 and 78, the program must keep running.
    for (const std::string keys : {"click:69,25", "click:78,25"}) {
        EXPECT_EQ(Run(keys).exitCode, 124) << keys;
    }
}

TEST_F(Mouse, ClicksIntoAnEmptyListDoNothing) {
    Outcome run = Run("click:12,18 click:36,19 click:60,21 snap:" + SnapPath("after.bin"));
    EXPECT_EQ(run.exitCode, 124);
    EXPECT_EQ(run.final.Chars(19, 36, 10), "No Files  ");
    // Row 0 is what FindHighlight returns when it finds no red bar.
    EXPECT_EQ(FindHighlight(run.final).row, 0);
}

}  // namespace
}  // namespace browser_test

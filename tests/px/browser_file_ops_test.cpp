// Copy, move and delete from the browser, checked on the host's files:
// tagged files or the highlighted one, a target that exists, a cancelled
// prompt, and the prompt box itself.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "browser_run.h"

namespace browser_test {
namespace {

// The tests start from five small files and an empty folder, play a key script through Run, and
// then check the files on disk, the final screen, or both. Each file holds a different word, so
// the content found at a place tells which source it came from. ListedNames reads back the names
// on the screen, while CellStates gives one string per list row and one character per column, H
// for the highlight and y for a tag. Files outlast a Run within a test, so a second script begins
// with whatever the first one left.
class FileOps : public BrowserRun {
protected:
    // Five files F1.OST to F5.OST holding "one" to "five", and the folder OUT.
    void SetUp() override {
        BrowserRun::SetUp();
        const char* words[] = {"one", "two", "three", "four", "five"};
        for (int i = 0; i < 5; ++i) File("F" + std::to_string(i + 1) + ".OST", words[i]);
        fs::create_directories(dir / "c" / "OUT");
    }
    // Reads down each column before going to the next, which is the order of the list: F1 to F4
    // fill rows 18 to 21 at column 10, and F5 is at row 18, column 34. Blank cells are skipped, so
    // the size is the number of files shown, up to twelve.
    std::vector<std::string> ListedNames(const Screen& screen) {
        std::vector<std::string> names;
        for (int column : {10, 34, 58}) {
            for (int row = 18; row <= 21; ++row) {
                std::string cell = screen.Cell(row, column);
                if (!cell.empty()) names.push_back(cell);
            }
        }
        return names;
    }
};

// Files 2 and 5 tagged: Down Space (file 2, then on 3), Down Down Space.
const std::string kTagTwoAndFive = "Down Space Down Down Space Up Up Up Up";

TEST_F(FileOps, CopyTheHighlightedFileWhenNoneIsTagged) {
    // No Space is pressed, so the copy falls back to the highlighted file. The target is typed in
    // lower case and still reaches OUT.
    Outcome run = Run("Down Alt-C \"c:\\out\" Enter");
    EXPECT_EQ(Content("OUT/F2.OST"), "two");
    EXPECT_FALSE(Exists("OUT/F1.OST"));
    EXPECT_FALSE(Exists("OUT/F3.OST"));
    EXPECT_EQ(Content("F2.OST"), "two");
    EXPECT_EQ(FindHighlight(run.final).name, "F2 OST");
}

TEST_F(FileOps, CopyKeepsTagsAndTheList) {
    Outcome run = Run(kTagTwoAndFive + " Alt-C \"c:\\out\\\" Enter");
    EXPECT_EQ(Content("OUT/F2.OST"), "two");
    EXPECT_EQ(Content("OUT/F5.OST"), "five");
    EXPECT_FALSE(Exists("OUT/F1.OST"));
    EXPECT_EQ(ListedNames(run.final).size(), 5u);
    // File 2 is the second row of the first column, hence "y..", and file 5 tops the second
    // column, hence the y in "Hy.". The H is on file 1 because the script ends its tagging with
    // four Ups.
    EXPECT_EQ(CellStates(run.final), (std::vector<std::string>{"Hy.", "y..", "...", "..."}));
}

TEST_F(FileOps, MoveTaggedFilesAndScanAgain) {
    Outcome run = Run(kTagTwoAndFive + " Alt-M \"c:\\out\" Enter");
    EXPECT_EQ(Content("OUT/F2.OST"), "two");
    EXPECT_EQ(Content("OUT/F5.OST"), "five");
    EXPECT_FALSE(Exists("F2.OST"));
    EXPECT_FALSE(Exists("F5.OST"));
    EXPECT_EQ(ListedNames(run.final), (std::vector<std::string>{"F1 OST", "F3 OST", "F4 OST"}));
    // The new scan closes the gaps, drops the tags and puts the highlight on the first file.
    EXPECT_EQ(CellStates(run.final), (std::vector<std::string>{"H..", "...", "...", "..."}));
}

TEST_F(FileOps, MoveKeepsEverySourceWhoseCopyFailed) {
    // A file of that name already in the target makes this one copy fail. It must be neither
    // overwritten nor stop the rest: F5.OST still moves.
    File("OUT/F2.OST", "older two");
    Outcome run = Run(kTagTwoAndFive + " Alt-M \"c:\\out\" Enter");
    EXPECT_EQ(Content("F2.OST"), "two");
    EXPECT_EQ(Content("OUT/F2.OST"), "older two");
    EXPECT_FALSE(Exists("F5.OST"));
    EXPECT_EQ(Content("OUT/F5.OST"), "five");
    EXPECT_EQ(ListedNames(run.final), (std::vector<std::string>{"F1 OST", "F2 OST", "F3 OST", "F4 OST"}));
}

// Targets that cannot take the files: every source stays as it was.
TEST_F(FileOps, MoveToAnUnusableTargetLosesNothing) {
    // The first three name the folder the files already lie in, where removing the source after a
    // copy would lose the only file.
    for (const std::string target : {"c:\\", "\\", "c:\\.\\", "c:\\nowhere", "q:\\out"}) {
        // Space tags and steps down, so two of them tag F1.OST and F2.OST.
        Outcome run = Run("Space Space Alt-M \"" + target + "\" Enter");
        const char* words[] = {"one", "two", "three", "four", "five"};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(Content("F" + std::to_string(i + 1) + ".OST"), words[i]) << target;
        }
        EXPECT_EQ(ListedNames(run.final).size(), 5u) << target;
    }
    EXPECT_TRUE(fs::is_empty(dir / "c" / "OUT"));
}

TEST_F(FileOps, DeleteTaggedOrHighlighted) {
    // Tags files 1, 3 and 5: each Space steps on, to 2 and then to 4, and the second of the two
    // Downs has no effect because the highlight stops at file 5.
    Outcome tagged = Run("Space Down Space Down Down Space Alt-D");
    EXPECT_FALSE(Exists("F1.OST"));
    EXPECT_FALSE(Exists("F3.OST"));
    EXPECT_FALSE(Exists("F5.OST"));
    EXPECT_EQ(Content("F2.OST"), "two");
    EXPECT_EQ(Content("F4.OST"), "four");
    EXPECT_EQ(ListedNames(tagged.final), (std::vector<std::string>{"F2 OST", "F4 OST"}));
    EXPECT_EQ(CellStates(tagged.final), (std::vector<std::string>{"H..", "...", "...", "..."}));

    // F2.OST and F4.OST remain and neither is tagged, so Down reaches F4.OST and only that one
    // goes.
    Outcome single = Run("Down Alt-D");
    EXPECT_FALSE(Exists("F4.OST"));
    EXPECT_EQ(Content("F2.OST"), "two");
    EXPECT_EQ(ListedNames(single.final), (std::vector<std::string>{"F2 OST"}));
}

TEST_F(FileOps, EscapeInThePrompt) {
    const std::string before = SnapPath("before.bin");
    // The snap is taken after the tagging and before the prompt opens, so it is what the screen
    // must return to.
    Outcome copy = Run(kTagTwoAndFive + " snap:" + before + " Alt-C \"c:\\out\" Esc");
    EXPECT_TRUE(fs::is_empty(dir / "c" / "OUT"));
    EXPECT_EQ(AllChars(copy.final), AllChars(Snap("before.bin"))) << "the box is gone";
    EXPECT_EQ(CellStates(copy.final), CellStates(Snap("before.bin"))) << "the tags stay";
    EXPECT_EQ(CellStates(copy.final), (std::vector<std::string>{"Hy.", "y..", "...", "..."}));

    // A right click cancels here instead of Esc. Nothing is moved, yet the list is scanned again,
    // unlike after the cancelled copy.
    Outcome move = Run(kTagTwoAndFive + " Alt-M \"c:\\out\" rclick:40,12");
    EXPECT_TRUE(fs::is_empty(dir / "c" / "OUT"));
    EXPECT_EQ(ListedNames(move.final).size(), 5u);
    EXPECT_EQ(CellStates(move.final), (std::vector<std::string>{"H..", "...", "...", "..."}))
        << "the scan after a move clears the tags";
}

TEST_F(FileOps, ThePromptBox) {
    const std::string typed(55, 'z');
    Outcome run = Run("Alt-C \"" + typed + "\" snap:" + SnapPath("prompt.bin") + " Esc");
    Screen prompt = Snap("prompt.bin");
    // Of the 55 letters typed the field keeps 50, in upper case; the 51st cell read must still be
    // blank.
    EXPECT_EQ(prompt.Chars(13, 23, 51), std::string(50, 'Z') + " ");
    EXPECT_EQ(prompt.Attr(13, 23), 0x0F);
    EXPECT_EQ(prompt.Attr(13, 4), 0x07);
    EXPECT_EQ(prompt.Attr(12, 2), 0x08);
    for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(prompt.Attr(11, column), 0x08) << column;
        EXPECT_EQ(prompt.Attr(15, column), 0x08) << column;
    }
    // Rows 11 and 15 keep their characters, dimmed.
    EXPECT_EQ(prompt.Chars(11, 1, 80), run.final.Chars(11, 1, 80));
    EXPECT_EQ(prompt.Chars(15, 1, 80), run.final.Chars(15, 1, 80));
    // The box's block characters become their Unicode equivalents, so that the reference text can
    // be read; other bytes outside printable ASCII become a question mark.
    std::string rows;
    for (int row = 12; row <= 14; ++row) {
        rows += std::to_string(row) + "|";
        for (int column = 1; column <= 80; ++column) {
            switch (prompt.Char(row, column)) {
                case 0xDC: rows += "\u2584"; break;
                case 0xDB: rows += "\u2588"; break;
                case 0xDF: rows += "\u2580"; break;
                case 0xDE: rows += "\u2590"; break;
                case 0xDD: rows += "\u258C"; break;
                case 0xB2: rows += "\u2593"; break;
                default: {
                    uint8_t c = prompt.Char(row, column);
                    rows += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
                }
            }
        }
        rows += "|\n";
    }
    ExpectMatchesFile(rows, "target_prompt");
    EXPECT_EQ(run.final.Chars(13, 1, 80).find("enter destination"), std::string::npos);
}

TEST_F(FileOps, AReadOnlySourceGivesAReadOnlyCopy) {
    fs::permissions(dir / "c" / "F1.OST", fs::perms::owner_write | fs::perms::group_write |
                                              fs::perms::others_write,
                    fs::perm_options::remove);
    Run("Alt-C \"c:\\out\" Enter");
    EXPECT_EQ(Content("OUT/F1.OST"), "one");
    // The mode bits are read instead of trying a write, which would succeed for root whatever the
    // mode.
    EXPECT_EQ(fs::status(dir / "c" / "OUT" / "F1.OST").permissions() & fs::perms::owner_write,
              fs::perms::none);
}

}  // namespace
}  // namespace browser_test

// The status fields of the browser, the keys that change them, the typed
// mask and path with their line input, the clock, the size field and the
// information panel.
#include <string>
#include <vector>

#include "browser_run.h"

namespace browser_test {
namespace {

using Status = BrowserRun;

// Row and column count from 1, as in Screen.
struct FieldAt {
    int row;
    int column;
    int width;
};

// The widths cover the whole field, not just the value in it. The path takes columns 12 to 76 and
// the mask 68 to 77, each with its closing bracket in the next column.
constexpr FieldAt kDisplayMode{2, 20, 5};
constexpr FieldAt kScrollback{1, 43, 8};
constexpr FieldAt kSpeed{2, 38, 1};
constexpr FieldAt kFileMask{1, 68, 10};
constexpr FieldAt kSlideShow{2, 69, 8};
constexpr FieldAt kPath{24, 12, 65};
constexpr FieldAt kIce{25, 16, 8};
constexpr FieldAt kGrey{25, 40, 8};
constexpr FieldAt kAscii{25, 59, 8};

// Keeps trailing blanks, so the remains of a longer, older value make a comparison fail. Trimmed
// drops them, for fields whose fill does not matter.
std::string Shown(const Screen& screen, FieldAt field) {
    return screen.Chars(field.row, field.column, field.width);
}
std::string Trimmed(const Screen& screen, FieldAt field) {
    return screen.Field(field.row, field.column, field.width);
}

// Presses the key once per expected value after the first, snapping the
// screen before the first press and after each; every snap's field must
// show the next value, in the field's colour.
TEST_F(Status, KeysStepTheirFields) {
    struct Case {
        std::vector<std::string> arguments;
        std::string key;
        FieldAt field;
        std::vector<std::string> values;
    };
    // The first value is the one before any key, and a list that ends on its first value checks
    // that the key wraps round. A start speed of 7 shows as a blank, and the next F4 leads to 2.
    // Letter keys must work in both cases.
    const std::vector<Case> cases = {
        {{}, "F2", kDisplayMode, {"80x25", "80x50", "VGA25", "VGA50", "80x25"}},
        {{"/M:VGA50"}, "F2", kDisplayMode, {"VGA50", "80x25"}},
        {{}, "F4", kSpeed, {"1", "2", "3", "4", "5", "1"}},
        {{"/S:7"}, "F4", kSpeed, {" ", "2"}},
        {{}, "F3", kScrollback, {" active ", "inactive", " active "}},
        {{}, "F6", kSlideShow, {"inactive", " active ", "inactive"}},
        {{}, "I", kIce, {" active ", "inactive"}},
        {{}, "i", kIce, {" active ", "inactive"}},
        {{}, "G", kGrey, {"inactive", " active ", "inactive"}},
        {{}, "g", kGrey, {"inactive", " active "}},
        {{}, "A", kAscii, {"inactive", " active "}},
        {{}, "a", kAscii, {"inactive", " active ", "inactive"}},
    };
    NumberedFiles(2);
    for (const Case& c : cases) {
        std::string keys = "snap:" + SnapPath("step0.bin");
        // Two values make one press: a snap to step0.bin, the key, then a snap to step1.bin.
        for (std::size_t i = 1; i < c.values.size(); ++i) {
            keys += " " + c.key + " snap:" + SnapPath("step" + std::to_string(i) + ".bin");
        }
        Run(keys, c.arguments);
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            Screen screen = Snap("step" + std::to_string(i) + ".bin");
            ASSERT_TRUE(screen.Valid()) << c.key;
            EXPECT_EQ(Shown(screen, c.field), c.values[i]) << c.key << " pressed " << i << " times";
            EXPECT_EQ(screen.Attr(c.field.row, c.field.column), 0x7F) << c.key;
        }
    }
}

TEST_F(Status, StartFieldsFromTheCommandLine) {
    File("ART/X.ANS");
    // The one file argument is split: its directory goes to the path field and its mask to the
    // mask field.
    Outcome run = Run("", {"C:\\ART\\*.ANS", "/B:OFF", "/SS:ON", "/I:OFF", "/G:ON", "/A:ON", "/S:4",
                           "/M:50"});
    EXPECT_EQ(Shown(run.final, kDisplayMode), "80x50");
    EXPECT_EQ(Shown(run.final, kScrollback), "inactive");
    EXPECT_EQ(Shown(run.final, kSpeed), "4");
    EXPECT_EQ(Shown(run.final, kFileMask), "*.ANS     ");
    EXPECT_EQ(Shown(run.final, kSlideShow), " active ");
    EXPECT_EQ(Trimmed(run.final, kPath), "C:\\ART\\");
    EXPECT_EQ(Shown(run.final, kIce), "inactive");
    EXPECT_EQ(Shown(run.final, kGrey), " active ");
    EXPECT_EQ(Shown(run.final, kAscii), " active ");
    EXPECT_EQ(run.final.Cell(18, 10), "X ANS");
    // The path fills only seven cells, yet the whole field up to column 76 must have the field's
    // colour.
    for (int column = 12; column <= 76; ++column) EXPECT_EQ(run.final.Attr(24, column), 0x7F) << column;
}

// A path longer than its field is cut at the field's end: the bracket and
// the bottom bar stay.
TEST_F(Status, ALongPathStaysInItsField) {
    // 3 + 70 + 1 makes 74 characters, nine more than the field can show. The directory does not
    // exist, but its path must be shown all the same.
    const std::string longDir = "C:\\" + std::string(70, 'D') + "\\";
    Outcome run = Run("", {longDir});
    EXPECT_EQ(Shown(run.final, kPath), longDir.substr(0, 65));
    EXPECT_EQ(run.final.Char(24, 77), ']');
    EXPECT_EQ(Shown(run.final, kIce), " active ");
}

TEST_F(Status, FileMaskInput) {
    File("A.ANS");
    File("B.OST");
    File("C.OST");
    struct Case {
        std::string keys;  // the input typed after Space (file 1 tagged) and F5
        std::string duringInput;
        std::string field;
        std::vector<std::string> list;  // rows 18 to 20 of the first column
        std::vector<std::string> states;
    };
    // Enter and a left click accept the mask; Esc and the right button drop it. An accepted mask
    // builds a new list without tags, while a dropped or empty one leaves list, tag and highlight
    // as they were, which the y above the H shows. In the case with F2, the first Backspace finds
    // nothing to delete, Up, Left and F2 are ignored, and the second Backspace removes the "o"
    // before "ost" is typed. Of eleven letters the field takes ten.
    const std::vector<Case> cases = {
        {"\"*.ans\" Enter", "*.ANS", "*.ANS", {"A ANS", "", ""}, {"H..", "...", "...", "..."}},
        {"\"*.ans\" click:40,12", "*.ANS", "*.ANS", {"A ANS", "", ""}, {"H..", "...", "...", "..."}},
        {"\"*.ans\" Esc", "*.ANS", "default", {"B OST", "C OST", ""}, {"y..", "H..", "...", "..."}},
        {"\"*.ans\" rclick:40,12", "*.ANS", "default", {"B OST", "C OST", ""}, {"y..", "H..", "...", "..."}},
        {"Enter", "", "default", {"B OST", "C OST", ""}, {"y..", "H..", "...", "..."}},
        {"\"ab\" Backspace \"c\" Enter", "AC", "AC", {"", "", ""}, {"...", "...", "...", "..."}},
        {"Backspace \"*.o\" Up Left F2 Backspace \"ost\" Enter", "*.OST", "*.OST", {"B OST", "C OST", ""},
         {"H..", "...", "...", "..."}},
        {"\"abcdefghijk\" Enter", "ABCDEFGHIJ", "ABCDEFGHIJ", {"", "", ""}, {"...", "...", "...", "..."}},
    };
    for (const Case& c : cases) {
        // The snap is taken once the input has the keys before the last one.
        std::string typed = c.keys.substr(0, c.keys.rfind(' ') == std::string::npos ? 0 : c.keys.rfind(' '));
        // The script is cut at its last blank: "ab" Backspace "c" Enter gives the first three
        // parts as typed and Enter as last. A script of one key has nothing typed and is itself
        // the last key, so the final key must not contain a blank.
        std::string last = c.keys.substr(typed.empty() ? 0 : typed.size() + 1);
        Outcome run = Run("Space F5 " + typed + " snap:" + SnapPath("typing.json") + " snap:" +
                          SnapPath("typing.bin") + " " + last);
        Screen typing = Snap("typing.bin");
        EXPECT_EQ(Trimmed(typing, kFileMask), c.duringInput) << c.keys;
        EXPECT_EQ(typing.Char(1, 78), ']') << c.keys;
        // With nothing typed there is no character in the first cell whose colour could be
        // checked.
        if (!c.duringInput.empty()) {
            EXPECT_EQ(typing.Attr(1, 68), 0x7F) << c.keys;
        }
        // Snap only loads bytes, so it also serves for the .json dump, whose text is then searched
        // in cells.
        EXPECT_NE(Snap("typing.json").cells.find("\"visible\":true"), std::string::npos) << c.keys;
        EXPECT_EQ(Trimmed(run.final, kFileMask), c.field) << c.keys;
        // F2 pressed during the input must not reach the browser and step the display mode.
        EXPECT_EQ(Shown(run.final, kDisplayMode), "80x25") << c.keys;
        for (int row = 18; row <= 20; ++row) {
            EXPECT_EQ(run.final.Cell(row, 10), c.list[row - 18]) << c.keys << " row " << row;
        }
        // The notice stands in row 19 of the middle pane, so the cells of the first column cannot
        // show it.
        if (c.list[0].empty()) {
            EXPECT_EQ(run.final.Field(19, 36, 10), "No Files") << c.keys;
        }
        // Space tagged B.OST and moved to C.OST before the input began, so a kept list reads y
        // above H and a new one has H at the top.
        EXPECT_EQ(CellStates(run.final), c.states) << c.keys;
    }
}

TEST_F(Status, PathInput) {
    File("ART/X.OST", "x");
    File("ART/Y.OST", "y");
    File("Z.OST", "z");
    struct Case {
        std::string keys;
        std::string path;
        std::string firstCell;
    };
    // A missing closing backslash is added and one already typed is not doubled. A relative path
    // stays relative in the field. A directory that does not exist is accepted with an empty list,
    // and another path can be typed after it. Of 70 letters 63 are kept, which with the backslash
    // makes 64 and still fits the field.
    const std::vector<Case> cases = {
        {"F7 \"c:\\art\" Enter", "C:\\ART\\", "X OST"},
        {"F7 \"c:\\art\\\" Enter", "C:\\ART\\", "X OST"},
        {"F7 \"art\" Enter", "ART\\", "X OST"},
        {"F7 \"c:\\art\" Esc", "C:\\", "Z OST"},
        {"F7 \"c:\\none\" Enter", "C:\\NONE\\", ""},
        {"F7 \"c:\\none\" Enter F7 \"c:\\art\" Enter End", "C:\\ART\\", "X OST"},
        {"F7 \"" + std::string(70, 'x') + "\" Enter", std::string(63, 'X') + "\\", ""},  // 63 typed at most
    };
    for (const Case& c : cases) {
        Outcome run = Run(c.keys);
        EXPECT_EQ(Trimmed(run.final, kPath), c.path) << c.keys;
        EXPECT_EQ(run.final.Cell(18, 10), c.firstCell) << c.keys;
        EXPECT_EQ(run.final.Char(24, 77), ']') << c.keys;
    }
    Outcome end = Run("F7 \"c:\\art\" Enter End");
    EXPECT_EQ(FindHighlight(end.final).name, "Y OST");
    // Y.OST holds one byte, so the size must come from the directory just typed.
    EXPECT_EQ(end.final.Field(11, 61, 8), "1B");
}

TEST_F(Status, ClockAndDate) {
    NumberedFiles(1);
    struct Case {
        std::string clock;
        std::string keys;
        std::string time;
        std::string date;
    };
    // Midnight and noon both show as 12, told apart by am and pm. The month has no leading zero,
    // but the day has one, and 2000 shows as 00. In the last two cases the clock runs on for a
    // minute, once across midnight, where the date has to change along with the time.
    const std::vector<Case> cases = {
        {"1996-03-07 15:40:00", "", "3:40 pm", "3/07/96"},
        {"2000-12-25 00:05:00", "", "12:05 am", "12/25/00"},
        {"1999-01-01 12:00:00", "", "12:00 pm", "1/01/99"},
        {"1996-03-07 15:40:30", "wait:60000 Space", "3:41 pm", "3/07/96"},
        {"1999-12-31 23:59:30", "wait:60000 Space", "12:00 am", "1/01/00"},
    };
    for (const Case& c : cases) {
        // Run puts its own --clock first and appends this one, so the test relies on the later
        // option taking effect.
        Outcome run = Run(c.keys, {}, {"--clock", c.clock});
        EXPECT_EQ(run.final.Field(9, 61, 8), c.time) << c.clock << " " << c.keys;
        EXPECT_EQ(run.final.Field(10, 61, 8), c.date) << c.clock << " " << c.keys;
        EXPECT_EQ(run.final.Attr(9, 61), 0x0E);
        EXPECT_EQ(run.final.Attr(10, 68), 0x0E);
    }
}

TEST_F(Status, SizeField) {
    // 1023 and 1024 lie on either side of the change from bytes to k. 1535 still shows 1k, and a
    // full megabyte stays in k as 1024k.
    const std::vector<std::pair<std::size_t, std::string>> sizes = {
        {0, "0B"}, {1023, "1023B"}, {1024, "1k"}, {1535, "1k"}, {1048576, "1024k"},
    };
    std::string keys;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        File("S" + std::to_string(i) + ".OST", std::string(sizes[i].first, 'x'));
        // Each snap comes before its Down, so file i is highlighted in size i. This needs the list
        // to be in name order, which the digit in the name provides.
        keys += "snap:" + SnapPath("size" + std::to_string(i) + ".bin") + " Down ";
    }
    Run(keys);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        Screen screen = Snap("size" + std::to_string(i) + ".bin");
        // The blanks matter when a short value follows a longer one: after "1023B" the field must
        // read "1k" with nothing left behind it.
        EXPECT_EQ(screen.Chars(11, 61, 8), sizes[i].second + std::string(8 - sizes[i].second.size(), ' '))
            << sizes[i].first << " bytes";
        EXPECT_EQ(screen.Attr(11, 61), 0x0E);
    }
}

// 128 bytes: "SAUCE", the version, a 35-byte title, a 20-byte author and the
// remaining fields, all blank-filled.
std::string SauceRecord(const std::string& title, const std::string& author) {
    // The title may have at most 35 characters and the author 20. A longer one makes the unsigned
    // subtraction wrap round, and the string constructor throws.
    std::string record = "SAUCE00";
    record += title + std::string(35 - title.size(), ' ');
    record += author + std::string(20 - author.size(), ' ');
    // 7 + 35 + 20 bytes are filled so far, so 66 zero bytes bring the record to 128.
    record += std::string(128 - record.size(), '\0');
    return record;
}

TEST_F(Status, InfoPanelFollowsTheHighlight) {
    // The record has to be the last 128 bytes of the file. The byte 0x1A before it is the DOS
    // end-of-file mark, which keeps it apart from the text.
    File("A.OST", "art\r\n\x1A" + SauceRecord("Harbour at Dusk", "Mirelle"));
    File("B.OST", "no record");
    File("US-LOGO.OST", "also none");
    Outcome run = Run("snap:" + SnapPath("first.bin") + " Down snap:" + SnapPath("second.bin") +
                      " Down snap:" + SnapPath("third.bin") + " Up Up");
    Screen first = Snap("first.bin");
    // The 15 characters of the title are followed by blanks up to the field's 36, so neither the
    // filling of the record nor older text may show.
    EXPECT_EQ(first.Chars(15, 9, 36), "Harbour at Dusk" + std::string(21, ' '));
    EXPECT_EQ(first.Chars(15, 48, 20), "Mirelle" + std::string(13, ' '));
    for (int column = 9; column <= 44; ++column) EXPECT_EQ(first.Attr(15, column), 0x0E) << column;
    Screen second = Snap("second.bin");
    EXPECT_EQ(second.Field(15, 9, 36), "Ostrel extravaganza");
    EXPECT_EQ(second.Field(15, 48, 20), "i dunno");
    Screen third = Snap("third.bin");
    EXPECT_EQ(third.Field(15, 48, 20), "Multiple Artists");
    // Two steps back up the panel must show the first file's record again, with nothing left of
    // the texts shown in between.
    EXPECT_EQ(run.final.Chars(15, 9, 36), first.Chars(15, 9, 36));
    EXPECT_EQ(run.final.Chars(15, 48, 20), first.Chars(15, 48, 20));
    ExpectMatchesFile(BrowserFields(first), "sauce_panel");
}

}  // namespace
}  // namespace browser_test

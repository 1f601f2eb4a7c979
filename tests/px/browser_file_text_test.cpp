// Text that comes from a file (a SAUCE title and author, a description
// trailer) and text the user gives (the mask and the path) is drawn into its
// field literally: control bytes, bars and pipe codes are glyphs, nothing
// scrolls, moves or recolours, and no damage outlives the file.
#include <string>
#include <vector>

#include "browser_run.h"

namespace browser_test {
namespace {

using FileText = BrowserRun;

constexpr int kInfoRow = 15;
constexpr int kDescriptionColumn = 9;
constexpr int kDescriptionWidth = 36;
constexpr int kArtistColumn = 48;
constexpr int kArtistWidth = 20;

// 128 bytes: "SAUCE", the version, the 35-byte title and the 20-byte author
// exactly as given (padded with blanks), the rest zero.
std::string Sauce(const std::string& title, const std::string& author) {
    std::string record = "SAUCE00";
    record += title.substr(0, 35) + std::string(35 - std::min<std::size_t>(title.size(), 35), ' ');
    record += author.substr(0, 20) + std::string(20 - std::min<std::size_t>(author.size(), 20), ' ');
    record += std::string(128 - record.size(), '\0');
    return record;
}

// The last 51 bytes of a file: byte 26, 13 unread bytes, a length byte and
// 36 character bytes.
std::string Trailer(uint8_t length, const std::string& text) {
    std::string trailer = "\x1A" + std::string(13, 'x');
    trailer += static_cast<char>(length);
    trailer += text.substr(0, 36) + std::string(36 - std::min<std::size_t>(text.size(), 36), ' ');
    return trailer;
}

bool InField(int row, int column) {
    if (row != kInfoRow) return false;
    return (column >= kDescriptionColumn && column < kDescriptionColumn + kDescriptionWidth) ||
           (column >= kArtistColumn && column < kArtistColumn + kArtistWidth);
}

// The first cell where the two screens differ outside the information
// fields, as "row R column C", or "" when none does.
std::string FirstDifferenceOutsideFields(const Screen& actual, const Screen& expected) {
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            if (InField(row, column)) continue;
            if (actual.Char(row, column) != expected.Char(row, column) ||
                actual.Attr(row, column) != expected.Attr(row, column)) {
                return "row " + std::to_string(row) + " column " + std::to_string(column);
            }
        }
    }
    return "";
}

std::string FirstDifference(const Screen& actual, const Screen& expected) {
    if (actual.cells.substr(0, 4000) == expected.cells.substr(0, 4000)) return "";
    for (int i = 0; i < 4000; ++i) {
        if (actual.cells[i] != expected.cells[i]) {
            return "row " + std::to_string(i / 160 + 1) + " column " + std::to_string(i % 160 / 2 + 1);
        }
    }
    return "";
}

// A field shows exactly these bytes, one a cell, blank-padded, yellow.
void ExpectField(const Screen& screen, int column, int width, const std::string& bytes, const char* name) {
    const std::string want = bytes.substr(0, width) + std::string(width - std::min<int>(bytes.size(), width), ' ');
    for (int c = 0; c < width; ++c) {
        EXPECT_EQ(screen.Char(kInfoRow, column + c), static_cast<uint8_t>(want[c])) << name << " cell " << c + 1;
        EXPECT_EQ(screen.Attr(kInfoRow, column + c), 0x0E) << name << " cell " << c + 1;
    }
}

// A.ANS carries the record, B.ANS none. Snaps on A, after Down on B and
// after Up back on A, each compared with the same steps over a clean record.
TEST_F(FileText, HostileRecordsAreDrawnLiterally) {
    struct Case {
        const char* name;
        std::string tail;         // the end of A.ANS
        std::string description;  // what the description field must show
        std::string artist;
    };
    const std::string lineFeeds(35, '\n');
    const std::string backspaces(35, '\b');
    std::string controls;
    for (int c = 0; c < 32; ++c) controls += static_cast<char>(c);
    const std::string pipes = "|4F|LF|CS|0E|lf|F0|||7|";
    const std::vector<Case> cases = {
        {"PipeCodes", Sauce(pipes, "|LF|4F|08|CSx"), pipes + std::string(35 - pipes.size(), ' '),
         "|LF|4F|08|CSx"},
        {"LineFeeds", Sauce(lineFeeds, std::string(20, '\n')), lineFeeds, std::string(20, '\n')},
        {"Backspaces", Sauce(backspaces, std::string(20, '\b')), backspaces, std::string(20, '\b')},
        {"CarriageReturns", Sauce(std::string(35, '\r'), "\r\n\r\n"), std::string(35, '\r'), "\r\n\r\n"},
        {"ControlBytes", Sauce(controls.substr(0, 35), "\x1B[2J\x1B[31m\x07\x1A"), controls.substr(0, 32) + "   ",
         "\x1B[2J\x1B[31m\x07\x1A"},
        {"TrailerLineFeeds", Trailer(36, std::string(36, '\n')), std::string(36, '\n'), "i dunno"},
        {"TrailerPipeCodes", Trailer(12, "|4F|LFraw|CS"), "|4F|LFraw|CS", "i dunno"},
        {"TrailerLengthAbove36", Trailer(255, "|LF" + std::string(33, '\b')), "|LF" + std::string(33, '\b'),
         "i dunno"},
    };
    const std::string art(200, 'a');
    const std::string keys = "snap:" + SnapPath("on.bin") + " Down snap:" + SnapPath("off.bin") + " Up snap:" +
                             SnapPath("back.bin");
    File("B.ANS", "plain");
    File("A.ANS", art + Sauce("Clean title", "Clean author"));
    Run(keys, {"*.ANS"});
    const Screen cleanOn = Snap("on.bin");
    const Screen cleanOff = Snap("off.bin");
    ASSERT_TRUE(cleanOn.Valid() && cleanOff.Valid());
    ASSERT_EQ(cleanOn.Field(kInfoRow, kDescriptionColumn, kDescriptionWidth), "Clean title");

    for (const Case& c : cases) {
        // The same size as the clean file, so the size field agrees too.
        File("A.ANS", std::string(art.size() + 128 - c.tail.size(), 'a') + c.tail);
        Run(keys, {"*.ANS"});
        const Screen on = Snap("on.bin");
        const Screen off = Snap("off.bin");
        const Screen back = Snap("back.bin");
        ASSERT_TRUE(on.Valid() && off.Valid() && back.Valid()) << c.name;
        EXPECT_EQ(FirstDifferenceOutsideFields(on, cleanOn), "") << c.name << " on the file";
        ExpectField(on, kDescriptionColumn, kDescriptionWidth, c.description, c.name);
        ExpectField(on, kArtistColumn, kArtistWidth, c.artist, c.name);
        EXPECT_EQ(FirstDifference(off, cleanOff), "") << c.name << " after moving off the file";
        EXPECT_EQ(FirstDifference(back, on), "") << c.name << " after moving back";
    }
}

// A mask or path holding bars and pipe codes, from the command line or
// typed, shows as typed in its field and recolours nothing around it.
TEST_F(FileText, MaskAndPathAreDrawnLiterally) {
    File("A.OST");
    Outcome plain = Run("");
    ASSERT_TRUE(plain.final.Valid());
    Outcome mask = Run("", {"|4F|LF*.X"});
    EXPECT_EQ(mask.final.Chars(1, 68, 10), "|4F|LF*.X ");
    Outcome path = Run("", {"C:\\|4F|LF\\"});
    EXPECT_EQ(path.final.Chars(24, 12, 10), "C:\\|4F|LF\\");
    Outcome typed = Run("F5 \"|4f|lf\" Enter F7 \"|cs|07\" Enter");
    EXPECT_EQ(typed.final.Chars(1, 68, 10), "|4F|LF    ");
    EXPECT_EQ(typed.final.Chars(24, 12, 7), "|CS|07\\");
    for (const Outcome* run : {&mask, &path, &typed}) {
        for (int column = 1; column <= 80; ++column) {
            EXPECT_EQ(run->final.Attr(1, column), plain.final.Attr(1, column)) << "row 1 column " << column;
            EXPECT_EQ(run->final.Attr(24, column), plain.final.Attr(24, column)) << "row 24 column " << column;
        }
        EXPECT_EQ(run->final.Chars(2, 1, 80), plain.final.Chars(2, 1, 80));
        EXPECT_EQ(run->final.Chars(25, 1, 80), plain.final.Chars(25, 1, 80));
    }
}

// The command line reaches PX in code page 437: a mask typed in UTF-8 with
// an accented letter finds the file whose host name has it, and the field
// shows the letter's code page byte. A character the code page lacks stops
// the start with a message.
TEST_F(FileText, CommandLineIsInCodePage437) {
    File("\u00C4RGER.ANS", "x");
    File("BETA.ANS", "y");
    Outcome run = Run("", {"\u00C4*.ANS"});
    EXPECT_EQ(run.final.Chars(1, 68, 10), "\x8E*.ANS    ");
    EXPECT_EQ(run.final.Cell(18, 10), "\x8ERGER ANS");
    EXPECT_EQ(run.final.Cell(19, 10), "");

    const pxtest::HeadlessRun refused = {.root = dir / "c", .keys = "", .arguments = {"\u0151*.ANS"}};
    const int status = pxtest::RunProgram(pxtest::HeadlessCommand(refused), dir / "stderr.txt");
    EXPECT_EQ(status, 2);
    EXPECT_NE(pxtest::ReadFile(dir / "stderr.txt").find("code page 437"), std::string::npos);
}

}  // namespace
}  // namespace browser_test

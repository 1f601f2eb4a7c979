// File information: SAUCE record, description trailer and the built-in
// tables, the name texts, and the date and time texts.
#include "px/shell/file_info.h"

#include <set>

#include "px/shell/file_list.h"
#include "tests/px/shell_machine.h"

namespace {

using px_test::PxMachine;
namespace fs = std::filesystem;

// A 128-byte SAUCE record with the given title (35 bytes) and author (20).
std::string Sauce(std::string title, std::string author) {
    // The fields take 7 + 35 + 20 = 62 bytes, so the title starts at offset 7, the author at 42,
    // and zeros fill the rest up to 128. The title is padded with blanks and the author with zero
    // bytes, which lets a test tell which padding came through.
    std::string record = "SAUCE00";
    title.resize(35, ' ');
    author.resize(20, '\0');
    record += title + author;
    record.resize(128, '\0');
    return record;
}

// The last 51 bytes of a file with a description trailer.
std::string Trailer(const std::string& description, uint8_t length) {
    // The parts add up to 1 + 13 + 1 + 36 = 51 bytes: the marker at offset 0, the length byte at
    // 14 and the text from 15. The text is filled up with dots, so reading past the length would
    // show in the description.
    std::string trailer(1, '\x1A');
    trailer += std::string(13, 'x');
    trailer += static_cast<char>(length);
    std::string text = description;
    text.resize(36, '.');
    return trailer + text;
}

// Tests write host files first and then call Identify, which restarts the machine, scans and
// leaves the result in the px globals that Artist and Description copy out.
class FileInfo : public PxMachine {
protected:
    // Identifies the named file of drive C:'s root, as the browser does.
    void Identify(const std::string& name) {
        // The mask must be given, because the default masks leave out names such as ART.ANS. Parse
        // also powers the machine on again, so nothing identified earlier carries over.
        ASSERT_EQ(Parse({"*.*"}), std::nullopt);
        px::ScanFiles();
        // A scan that finds files leaves the index at 1. Clearing it makes 0 mean "not listed",
        // since list entries count from 1.
        px::BrowserState.CurrentIndex = 0;
        for (uint16_t i = 1; i <= px::BrowserState.FileCount; ++i)
            if (px::FileListName(i) == name) px::BrowserState.CurrentIndex = i;
        // A failure here returns from this helper only; the calling test goes on to its own
        // expectations.
        ASSERT_NE(px::BrowserState.CurrentIndex, 0) << name;
        // The file goes away after the scan, so its name is still listed when IdentifyFile comes
        // to read it.
        if (removeBeforeIdentify) fs::remove(root / name);
        px::IdentifyFile();
    }
    // The copy is made from the view with its length, so zero bytes inside the field survive and
    // can be compared.
    std::string Artist() const { return std::string(px::FileArtist.view()); }
    std::string Description() const { return std::string(px::FileDescription.view()); }
    bool removeBeforeIdentify = false;
};

TEST_F(FileInfo, SauceFieldsAreTakenWholeWithTheirBlanks) {
    HostFile("ART.ANS", std::string(300, 'a') + Sauce("Twelve chars", "Someone"));
    Identify("ART.ANS");
    // 12 characters and 23 blanks make the full 35-byte title; the author below is 7 characters
    // and 13 zero bytes, 20 in all.
    EXPECT_EQ(Description(), "Twelve chars" + std::string(23, ' '));
    EXPECT_EQ(Artist(), "Someone" + std::string(13, '\0'));
    EXPECT_EQ(px::SauceRecord[0], 'S');
    EXPECT_EQ(px::SauceRecord[7], 'T');
}

TEST_F(FileInfo, SauceComesBeforeATrailer) {
    std::string record = Sauce("Title", "Author");
    // Offset 77 lies in the zero padding behind the author, which ends at 61, so both SAUCE fields
    // stay intact while the marker stands where a trailer would begin.
    record[128 - 51] = '\x1A';  // the last 51 bytes also look like a trailer
    HostFile("US-BOTH.ANS", std::string(100, 'a') + record);
    Identify("US-BOTH.ANS");
    EXPECT_EQ(Artist().substr(0, 6), "Author");
    EXPECT_EQ(Description().substr(0, 5), "Title");
}

TEST_F(FileInfo, ExecutablesKeepTheirSauceAuthor) {
    HostFile("TOOL.EXE", std::string(200, 'M') + Sauce("A tool", "Maker"));
    Identify("TOOL.EXE");
    EXPECT_EQ(Artist().substr(0, 5), "Maker");
    // The extension's text replaces the title "A tool", while the author still comes from the
    // record.
    EXPECT_EQ(Description(), "executable file");
}

TEST_F(FileInfo, TrailerAlwaysGivesTheUnknownArtist) {
    HostFile("US-LOGO.ANS", std::string(80, 'a') + Trailer("Logo for the board", 18));
    Identify("US-LOGO.ANS");
    // The code "US-" would give "Multiple Artists" from the table, so this shows that a trailer
    // keeps the artist table from being used.
    EXPECT_EQ(Artist(), "i dunno");
    EXPECT_EQ(Description(), "Logo for the board");

    // This file is exactly the 51 trailer bytes, with nothing in front of them.
    HostFile("LONG.ANS", Trailer("", 200));  // a length above 36 counts as 36
    Identify("LONG.ANS");
    EXPECT_EQ(Description(), std::string(36, '.'));
}

struct TableCase {
    const char* name;
    const char* content;
    const char* artist;
    const char* description;
};

TEST_F(FileInfo, TablesWhenTheFileCarriesNoRecord) {
    // The artist is found by the first three characters of the name, the description by the
    // extension. "US-LOGO.ANS" matches the code "US-", but "US.ANS" has a dot in third place and
    // "US" is too short, so both stay unknown. "QLMRAIN.KOB" matches a code of three letters.
    const TableCase cases[] = {
        {"US-LOGO.ANS", "plain", "Multiple Artists", "general ansi"},
        {"README", "plain", "i dunno", "i dunno"},
        {"US.ANS", "plain", "i dunno", "general ansi"},
        {"US", "plain", "i dunno", "i dunno"},
        {"QLMRAIN.KOB", "plain", "Quillmarrow", "Kobalt Crew pack"},
        {"DK_CAT.PCX", "plain", "Duskfall", "PCX image file"},
        {"AX-WIDE.BIN", "plain", "Axolotl", "160-column ansi"},
        {"AX-SHORT.OST", "SAUCE too short", "Axolotl", "Ostrel extravaganza"},
        {"EMPTY.ASC", "", "i dunno", "ascIi fun stuff"},
        {"US-RUN.COM", "plain", "Multiple Artists", "executable file"},
    };
    for (const TableCase& c : cases) {
        HostFile(c.name, c.content);
        Identify(c.name);
        EXPECT_EQ(Artist(), c.artist) << c.name;
        EXPECT_EQ(Description(), c.description) << c.name;
        fs::remove(root / c.name);
    }
}

TEST_F(FileInfo, ShortAndUnreadableFilesFallThroughToTheTables) {
    // 127 bytes that start like a SAUCE record; 50 bytes that start like a
    // trailer.
    HostFile("US-A.ANS", Sauce("x", "y").substr(0, 127));
    // One byte short of a record, so the artist comes from the code "US-" and not from the author
    // "y".
    Identify("US-A.ANS");
    EXPECT_EQ(Artist(), "Multiple Artists");
    HostFile("US-B.ANS", Trailer("x", 1).substr(0, 50));
    // One byte short of a trailer, though the marker is still its first byte.
    Identify("US-B.ANS");
    EXPECT_EQ(Description(), "general ansi");

    // The flag stays set for the rest of this test; the next test gets a fixture of its own.
    removeBeforeIdentify = true;
    HostFile("US-GONE.ANS", std::string(100, 'a') + Sauce("Title", "Author"));
    Identify("US-GONE.ANS");
    EXPECT_EQ(Artist(), "Multiple Artists");
    EXPECT_EQ(Description(), "general ansi");
}

TEST_F(FileInfo, TablesHoldDistinctCodesOfTheirForms) {
    std::set<std::string_view> codes;
    int dash = 0, underscore = 0, letters = 0;
    for (const px::ArtistRow& row : px::ArtistTable) {
        codes.insert(row.code);
        // This must stop the test on failure, because the form is read from the third character
        // below.
        ASSERT_EQ(row.code.size(), 3u);
        EXPECT_LE(row.artist.size(), 18u);
        if (row.code[2] == '-') ++dash;
        else if (row.code[2] == '_') ++underscore;
        else ++letters;
    }
    // The set drops duplicates, so this counts distinct codes. With no code repeated, one
    // underscore leaves 26 for the other two forms, and more dashes than letters means at least 14
    // dashes.
    EXPECT_EQ(codes.size(), 27u);
    EXPECT_EQ(underscore, 1);
    EXPECT_GT(dash, letters);
    EXPECT_GE(letters, 2);
    std::set<std::string_view> extensions;
    for (const px::TypeRow& row : px::TypeTable) {
        extensions.insert(row.extension);
        EXPECT_LE(row.description.size(), 19u);
    }
    EXPECT_EQ(extensions.size(), 12u);
    EXPECT_TRUE(extensions.contains("KOB"));
}

TEST(FileNames, ExtensionAndBaseName) {
    // The name splits at its first dot, so "A.B.C" gives "B.C", and the extension is cut to three
    // characters. Names with a dot come back in upper case, while "readme" without one keeps its
    // case.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"README", "", "README"},
        {"readme", "", "readme"},
        {"A.PCXX", "PCX", "A"},
        {"art.ans", "ANS", "ART"},
        {"A.B.C", "B.C", "A"},
        {".ANS", "ANS", ""},
        {"X.", "", "X"},
    };
    for (auto [name, extension, base] : cases) {
        EXPECT_EQ(px::FileExtension(name).view(), extension) << name;
        EXPECT_EQ(px::FileBaseName(name).view(), base) << name;
    }
}

class Clock : public PxMachine {};

TEST_F(Clock, DateAndTimeTexts) {
    // Hours 0 and 12 both show as 12, and 13 becomes 1 pm. The month and hour have no leading
    // zero, the day and minute do; the year keeps two digits, so 2000 gives "00". Seconds are
    // dropped, not rounded: 13:07:59 is "1:07 pm".
    const std::tuple<pc::DateTime, const char*, const char*> cases[] = {
        {{1995, 3, 7, 0, 0, 0}, "3/07/95", "12:00 am"},
        {{2000, 12, 25, 12, 0, 0}, "12/25/00", "12:00 pm"},
        {{1996, 10, 1, 13, 7, 59}, "10/01/96", "1:07 pm"},
        {{1999, 1, 31, 0, 5, 0}, "1/31/99", "12:05 am"},
        {{2001, 6, 9, 15, 40, 0}, "6/09/01", "3:40 pm"},
        {{1996, 7, 4, 11, 59, 0}, "7/04/96", "11:59 am"},
        {{1996, 7, 4, 23, 59, 0}, "7/04/96", "11:59 pm"},
    };
    for (const auto& [clock, date, time] : cases) {
        // The clock is part of the configuration, so it must be set before the power-on that reads
        // it.
        config.startClock = clock;
        PowerOn();
        EXPECT_EQ(px::FormatDate().view(), date) << date;
        EXPECT_EQ(px::FormatTime().view(), time) << time;
    }
}

}  // namespace

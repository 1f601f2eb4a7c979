// The issue assembler: a small valid issue comes out as the data file and
// the generated screens, and every source fault is refused with a message
// and no output.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "reader/article_table.h"
#include "reader_fixture.h"

namespace reader_test {
namespace {

// The assembler runs here as a separate process on an issue written into a temporary directory,
// and its exit code, error text and two output files are then examined. WriteValidIssue builds
// sources that fit the article table, and Assemble runs the program and collects the results. One
// test checks the output of the valid issue byte by byte; the other spoils a fresh copy in one
// place per case and expects a refusal. The search texts of the faults depend on the exact wording
// the helpers write.
const fs::path kAssembler = PEMBRIX_BINARY_DIR "/reader/assemble_issue";

// A screen source: all blanks in light grey except cell (1, 1), a light
// shade in yellow on blinking red (attribute CEh).
std::string ScreenSource() {
    std::string text = "# a test screen\nchars:\n";
    text += "░" + std::string(79, ' ') + "\n";
    for (int r = 1; r < 25; ++r) text += std::string(80, ' ') + "\n";
    text += "fg:\n";
    text += "E" + std::string(79, '7') + "\n";
    for (int r = 1; r < 25; ++r) text += std::string(80, '7') + "\n";
    text += "bg:\n";
    text += "C" + std::string(79, '0') + "\n";
    for (int r = 1; r < 25; ++r) text += std::string(80, '0') + "\n";
    return text;
}

std::string Times(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

std::string MenuLine(int number) {
    const std::string title = "Article " + std::to_string(number);
    // The dots fill the line to 33 characters: "Article 1" has 9, then come 20 dots and the 4 of "
    // Who". Article 10 gets 19 dots.
    return title + std::string(33 - title.size() - 4, '.') + " Who";
}

std::string ArticleName(int index) {
    char name[40] = {};
    // The number in the name counts from 1, so index 0 with key INTRO gives 01-INTRO.ans.txt. The
    // temporary string gives %s a terminated text and lives until the call returns.
    std::snprintf(name, sizeof name, "%02d-%s.ans.txt", index + 1,
                  std::string(reader::ArticleSections[index].Key).c_str());
    return name;
}

// Every article "KEY line N", the first line of INTRO with a colour, an
// accented letter, a shade and a backslash.
void WriteValidIssue(const fs::path& issue) {
    std::string menu;
    for (int i = 0; i < reader::kArticleCount; ++i) {
        menu += MenuLine(i + 1) + "\n";
        std::string article;
        const auto& section = reader::ArticleSections[i];
        for (int line = 1; line <= section.LineCount; ++line) {
            if (i == 0 && line == 1) {
                // In the source file this reads \e[1;33m, the two glyphs and two backslashes. The
                // assembler has to turn \e into ESC and the doubled backslash into one.
                article += "\\e[1;33mé░\\\\\n";
            } else {
                article += std::string(section.Key) + " line " + std::to_string(line) + "\n";
            }
        }
        WriteFile(issue / "articles" / ArticleName(i), article);
    }
    WriteFile(issue / "menu.txt", menu);
    for (const char* name : {"title", "menu", "header", "end"}) {
        WriteFile(issue / "screens" / (std::string(name) + ".scr"), ScreenSource());
    }
}

struct Assembly {
    int exitCode = -1;
    std::string message;
    bool wroteOutput = false;
    std::string data;
    std::string source;
};

Assembly Assemble(const fs::path& dir) {
    const fs::path dat = dir / "out" / "FENK-04.DAT";
    const fs::path cpp = dir / "out" / "issue_data.cpp";
    fs::create_directories(dir / "out");
    // The single quotes keep each path one argument for the shell, and the error output goes to a
    // file so that the message can be compared.
    const std::string command = "'" + kAssembler.string() + "' '" + (dir / "issue").string() +
                                "' '" + dat.string() + "' '" + cpp.string() + "' 2>'" +
                                (dir / "stderr.txt").string() + "'";
    Assembly result;
    result.exitCode = ExitStatus(std::system(command.c_str()));
    result.message = ReadFile(dir / "stderr.txt");
    // Either file alone counts as output, so a refusal that leaves just one of them behind is
    // noticed too.
    result.wroteOutput = fs::exists(dat) || fs::exists(cpp);
    result.data = ReadFile(dat);
    result.source = ReadFile(cpp);
    return result;
}

TEST(ReaderAssembler, ValidIssueBecomesSectionsEndMarkAndSauce) {
    TempDir dir;
    WriteValidIssue(dir.path() / "issue");
    const Assembly out = Assemble(dir.path());
    ASSERT_EQ(out.exitCode, 0) << out.message;

    // Sections in table order, each with exactly its lines.
    std::size_t at = 0;
    for (int i = 0; i < reader::kArticleCount; ++i) {
        const auto& section = reader::ArticleSections[i];
        const std::string marker = "***-[" + std::string(section.Key) + "];\r\n";
        // The marker must stand exactly at the running offset, which also rules out stray bytes
        // between two sections.
        ASSERT_EQ(out.data.compare(at, marker.size(), marker), 0) << section.Key;
        const std::size_t end = out.data.find("***-[END];\r\n", at);
        ASSERT_NE(end, std::string::npos);
        int lines = 0;
        for (std::size_t p = at + marker.size(); p < end; ++p) lines += out.data[p] == '\n';
        EXPECT_EQ(lines, section.LineCount) << section.Key;
        // The end marker with its CR LF is 12 bytes long, so this is the start of the next section
        // or, after the last one, of the end mark.
        at = end + 12;
    }
    // The first INTRO line: ESC, CP437 é (82h) and light shade (B0h), one backslash.
    const std::string firstLine = "\x1b[1;33m\x82\xb0\\\r\n";
    // Offset 14 is just past "***-[INTRO];" and its CR LF.
    EXPECT_EQ(out.data.substr(14, firstLine.size()), firstLine);

    // After the sections come one byte 1Ah and the 128 bytes of the SAUCE record. The size is
    // asserted first because the checks below index into that tail.
    ASSERT_EQ(out.data.size(), at + 1 + 128);
    EXPECT_EQ(out.data[at], '\x1a');
    const std::string sauce = out.data.substr(at + 1);
    EXPECT_EQ(sauce.substr(0, 7), "SAUCE00");
    EXPECT_EQ(sauce[94], 1);  // character
    EXPECT_EQ(sauce[95], 1);  // ANSi
    EXPECT_EQ(sauce[96], 80);
    // The record stores the file size low byte first, and it covers the sections without the end
    // mark. Two bytes are compared, so this holds for data below 65536 bytes.
    EXPECT_EQ(static_cast<uint8_t>(sauce[90]) | static_cast<uint8_t>(sauce[91]) << 8, at);

    // Each screen: the description 80, 25, 4000, then light shade in CEh.
    EXPECT_NE(out.source.find("0x50, 0x00, 0x19, 0x00, 0xA0, 0x0F, 0xB0, 0xCE, 0x20, 0x07,"),
              std::string::npos);
    EXPECT_NE(out.source.find('"' + MenuLine(1) + '"'), std::string::npos);
}

struct Fault {
    const char* name;
    std::function<void(const fs::path& issue)> spoil;
    // A part of the expected error text; the rest of the message may differ.
    const char* message;
};

void Replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = ReadFile(file);
    const std::size_t at = text.find(from);
    // A search text that no longer occurs fails the test here; otherwise the issue would stay
    // valid and the case would test nothing. The assertion leaves only this function, with the
    // file unchanged.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    WriteFile(file, text);
}

// These names are fixed while WriteValidIssue takes its names from the article table, so INTRO
// must stay the first article and FONTS the seventh.
const fs::path kIntro = fs::path("articles") / "01-INTRO.ans.txt";
const fs::path kFonts = fs::path("articles") / "07-FONTS.ans.txt";

TEST(ReaderAssembler, RefusesFaultySources) {
    // Each case breaks one rule and keeps the others where it can. The overlong line repeats a
    // colour sequence and an x 32 times: ESC and six more bytes plus the x make 8, so 256 bytes,
    // yet only 32 visible characters.
    const std::vector<Fault> faults = {
        {"menu line of 32 characters",
         [](const fs::path& i) { Replace(i / "menu.txt", "Article 2.", "Article 2"); },
         "menu.txt:2: menu text has 32 characters, expected 33"},
        {"menu of 12 lines",
         [](const fs::path& i) { Replace(i / "menu.txt", MenuLine(13) + "\n", ""); },
         "has 12 lines, expected 13"},
        {"character without a CP437 form",
         [](const fs::path& i) { Replace(i / kIntro, "INTRO line 3", "INTRO line € 3"); },
         "01-INTRO.ans.txt:3: character U+20AC has no code page 437 form"},
        {"article one line short",
         [](const fs::path& i) { Replace(i / kFonts, "FONTS line 204\n", ""); },
         "has 203 lines, the article FONTS has 204"},
        {"article one line long",
         [](const fs::path& i) { Replace(i / kFonts, "FONTS line 204\n", "FONTS line 204\nmore\n"); },
         "has 205 lines, the article FONTS has 204"},
        {"arrow that is the end-of-file mark",
         [](const fs::path& i) { Replace(i / kIntro, "INTRO line 2", "INTRO → 2"); },
         "01-INTRO.ans.txt:2: holds a glyph the console would act on (code 26)"},
        {"cursor move",
         [](const fs::path& i) { Replace(i / kIntro, "INTRO line 2", "\\e[2AINTRO line 2"); },
         "only colour sequences"},
        {"lone backslash",
         [](const fs::path& i) { Replace(i / kIntro, "INTRO line 2", "C:\\ART"); },
         "a backslash must be written"},
        {"80 visible characters",
         [](const fs::path& i) {
             // The colour sequences don't count as visible, so this line has exactly 80
             // characters, one over the limit, while its byte length stays well under 255.
             Replace(i / kIntro, "INTRO line 2", "\\e[0m" + std::string(80, 'x') + "\\e[0m");
         },
         "01-INTRO.ans.txt:2: 80 visible characters, at most 79"},
        {"line longer than the reader reads",
         [](const fs::path& i) { Replace(i / kIntro, "INTRO line 2", Times("\\e[1;31mx", 32)); },
         "01-INTRO.ans.txt:2: 256 bytes in the data file, at most 255"},
        {"marker line in an article",
         [](const fs::path& i) { Replace(i / kIntro, "INTRO line 2", "***-[END];"); },
         "looks like a section marker"},
        {"missing article",
         [](const fs::path& i) { fs::remove(i / kFonts); },
         "07-FONTS.ans.txt: cannot be read"},
        {"screen row of 79 characters",
         [](const fs::path& i) { Replace(i / "screens" / "menu.scr", "░" + std::string(79, ' '), "░" + std::string(78, ' ')); },
         "menu.scr:3: row has 79 characters, expected 80"},
        {"screen glyph without a CP437 form",
         [](const fs::path& i) { Replace(i / "screens" / "end.scr", "░", "€"); },
         "end.scr:3: character U+20AC"},
        {"background that is not a hex digit",
         [](const fs::path& i) { Replace(i / "screens" / "title.scr", "C000", "G000"); },
         "title.scr:55: not a hex digit in column 1"},
        {"screen without its fg block",
         [](const fs::path& i) { Replace(i / "screens" / "header.scr", "fg:\n", "fg\n"); },
         "expected a line holding only \"fg:\""},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // A new directory for each case keeps one fault, or output from an earlier run, from
        // reaching the next.
        TempDir dir;
        WriteValidIssue(dir.path() / "issue");
        fault.spoil(dir.path() / "issue");
        const Assembly out = Assemble(dir.path());
        EXPECT_NE(out.exitCode, 0);
        EXPECT_NE(out.message.find(fault.message), std::string::npos) << out.message;
        EXPECT_FALSE(out.wroteOutput);
    }
}

}  // namespace
}  // namespace reader_test

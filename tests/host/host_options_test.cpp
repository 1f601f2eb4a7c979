// Host options and the DOS command line that follows them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/common/dumps.h"
#include "host/common/host_path.h"
#include "host/common/option_table.h"
#include "host/common/options.h"

namespace {

// Feeds argument lists to the host option parser and checks the options, the DOS command line and
// the error text that come back. Most tests are tables of rows: each row goes through Parse, which
// returns a fresh Parsed with verdict, error and options together, so no row sees what another
// left. Tests that need real paths build a folder or file under the temp directory, named with the
// process id, and remove it at the end. Bad usage shows as ok being false, while a word that names
// no usable host path leaves ok true and is reported in options.hostPathError.
struct Parsed {
    bool ok = false;
    std::string error;
    host::Options options;
};

Parsed Parse(std::vector<std::string> args) {
    // The program name goes in before any pointer is taken: inserting later could move the strings
    // and leave argv pointing at freed or shifted text. Taking args by value is what allows this
    // insertion and the writable char pointers.
    args.insert(args.begin(), "/usr/bin/px");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    // C promises main a null pointer at argv[argc], so the list ends the same way here. It is not
    // counted: the size passed below is that of args.
    argv.push_back(nullptr);
    Parsed parsed;
    parsed.ok = host::ParseOptions(static_cast<int>(args.size()), argv.data(), parsed.options,
                                   parsed.error);
    return parsed;
}

using Words = std::vector<std::string>;

// Once the first DOS word or a double dash is met, later words are not read as host options, even
// when they look like one: "/V --headless" keeps both words for DOS.
TEST(HostOptions, DosCommandLineStartsAtTheFirstNonOptionOrAfterDoubleDash) {
    struct Case {
        Words args;
        Words commandLine;
    };
    // In the row with "--keys", Esc is consumed as the option's value, and the blanks and tab
    // inside the next word split it, so "  a  b\tc " and "d" give four words. In "-- --" the first
    // dash pair ends the host options and the second is a DOS word. A hex escape swallows every
    // hex digit after it, so a new row must not put a letter A to F or a digit straight after one.
    const Case cases[] = {
        {{}, {}},
        {{"--headless", "/V", "*.ANS"}, {"/V", "*.ANS"}},
        {{"--headless", "--", "--keys", "x"}, {"--keys", "x"}},
        {{"/V", "--headless"}, {"/V", "--headless"}},
        {{"--keys", "Esc", "  a  b\tc ", "d"}, {"a", "b", "c", "d"}},
        {{"--", "--"}, {"--"}},
        {{"-x"}, {"-x"}},
        // UTF-8 from the shell, code page 437 for DOS.
        {{"\u00C4*.ANS", "C:\\\u00C9T\u00C9\\", "\u2554\u2550\u00A0"}, {"\x8E*.ANS", "C:\\\x90T\x90\\", "\xC9\xCD\xFF"}},
    };
    for (const Case& c : cases) {
        Parsed parsed = Parse(c.args);
        // A failed ASSERT leaves the whole test, so the rows after it do not run; the EXPECT below
        // reports and goes on to the next row.
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.options.machine.commandLine, c.commandLine)
            << "args: " << ::testing::PrintToString(c.args);
    }
}

// Mixes both spellings of a value, "--disk-free 3" and "--free-memory=120", and gives --final
// twice to show that repeated dumps are kept in the order given. The drive letter is given as "d"
// and must arrive as 'D'.
TEST(HostOptions, MachineSettings) {
    Parsed parsed = Parse({"--headless", "--root", "/tmp/art", "--drive", "d=/tmp/d",
                           "--cd", "C:\\ART", "--clock", "1996-02-29 23:59:58",
                           "--free-memory=120", "--disk-free", "3", "--no-mouse", "--all-notes",
                           "--final", "a.txt", "--final", "b.png", "--trace", "t.log"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const host::Options& o = parsed.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.machine.rootDirectory, "/tmp/art");
    // An ASSERT, because the next two lines index element 0, which would be undefined on an empty
    // list.
    ASSERT_EQ(o.machine.extraDrives.size(), 1u);
    EXPECT_EQ(o.machine.extraDrives[0].first, 'D');
    EXPECT_EQ(o.machine.extraDrives[0].second, "/tmp/d");
    EXPECT_EQ(o.machine.startDirectory, "C:\\ART");
    EXPECT_EQ(o.machine.startClock.year, 1996);
    EXPECT_EQ(o.machine.startClock.month, 2);
    EXPECT_EQ(o.machine.startClock.day, 29);
    EXPECT_EQ(o.machine.startClock.hour, 23);
    EXPECT_EQ(o.machine.startClock.minute, 59);
    EXPECT_EQ(o.machine.startClock.second, 58);
    EXPECT_EQ(o.machine.freeMemoryKb, 120u);
    // The option counts kilobytes and the setting bytes: 3 becomes 3072. Free memory stays in
    // kilobytes.
    EXPECT_EQ(o.machine.diskFreeBytes, 3 * 1024);
    EXPECT_FALSE(o.machine.mousePresent);
    EXPECT_TRUE(o.allNotes);
    EXPECT_EQ(o.finalDumps, (Words{"a.txt", "b.png"}));
    EXPECT_EQ(o.traceFile, "t.log");
}

TEST(HostOptions, Defaults) {
    Parsed parsed = Parse({});
    ASSERT_TRUE(parsed.ok);
    const pc::MachineConfig& m = parsed.options.machine;
    EXPECT_FALSE(parsed.options.headless);
    EXPECT_TRUE(m.virtualTime);
    EXPECT_EQ(m.startDirectory, "C:\\");
    EXPECT_EQ(m.freeMemoryKb, 600u);
    // -1 is what the setting holds when no --disk-free was given, so it can be told from a real
    // size of 0.
    EXPECT_EQ(m.diskFreeBytes, -1);
    EXPECT_TRUE(m.mousePresent);
    EXPECT_FALSE(parsed.options.allNotes);
    EXPECT_FALSE(m.rootDirectory.empty());
    // The host's time now.
    EXPECT_GE(m.startClock.year, 2000);
}

TEST(HostOptions, BadUsageNamesTheProblem) {
    // In an empty folder of its own, where no name of the rows exists.
    namespace fs = std::filesystem;
    // Kept so that the test can go back. The loops below use only EXPECT, which does not return
    // early; an ASSERT there could skip the return and leave later tests running in this folder.
    const fs::path before = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("host_usage_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The rows with a relative "x" and an absolute here + "/x" name the same file only while this
    // is the current directory, so the change must come before any Parse.
    fs::current_path(dir);
    const std::string here = dir.string();
    struct Case {
        Words args;
        std::string inError;
    };
    // The clock rows fail on a day February 1996 lacks (it had 29), on a month and day of one
    // digit, and on hour 24. A recording "x" has its picture in "x.png", so a --final of that name
    // is refused however either path is spelled. The row with "sub/.." names a folder that does
    // not exist, so the comparison must not depend on finding it.
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--root"}, "needs a value"},
        {{"--clock", "1996-02-30 10:00:00"}, "--clock"},
        {{"--clock", "1996-1-1 10:00:00"}, "--clock"},
        {{"--clock", "1996-01-01 24:00:00"}, "--clock"},
        {{"--free-memory", "12k"}, "--free-memory"},
        {{"--free-memory", "-5"}, "--free-memory"},
        {{"--disk-free", ""}, "--disk-free"},
        {{"--drive", "DD=/x"}, "--drive"},
        {{"--drive", "1=/x"}, "--drive"},
        {{"--script", "/nonexistent/keys.txt"}, "/nonexistent/keys.txt"},
        // One picture for a dump and a recording.
        {{"--record", "/tmp/run", "--final", "/tmp/run.png"}, "--record /tmp/run"},
        {{"--record", "./x", "--final", "x.png"}, "--final x.png is the picture --record ./x"},
        {{"--record", "x", "--final", "./x.png"}, "--final ./x.png is the picture --record x"},
        {{"--record", "x", "--final", here + "/x.png"}, "is the picture --record x"},
        {{"--record", here + "/sub/../x", "--final", "x.png"}, "is the picture --record"},
        // Characters code page 437 lacks, and a byte that is not UTF-8.
        {{"\u0151*.ANS"}, "code page 437"},
        {{"/V", "\u20AC"}, "code page 437"},
        {{"\xC4*.ANS"}, "code page 437"},
    };
    for (const Case& c : cases) {
        Parsed parsed = Parse(c.args);
        EXPECT_FALSE(parsed.ok) << ::testing::PrintToString(c.args);
        // Only a part of the message is looked for, so its other wording may change without
        // touching the rows.
        EXPECT_NE(parsed.error.find(c.inError), std::string::npos)
            << ::testing::PrintToString(c.args) << " gave: " << parsed.error;
    }
    // Another file beside the recording, or of the same name elsewhere.
    for (const Words& args : {Words{"--record", "x", "--final", "y.png"}, Words{"--record", "x", "--final", "sub/x.png"},
                              Words{"--record", "sub/x", "--final", here + "/x.png"}}) {
        Parsed parsed = Parse(args);
        EXPECT_TRUE(parsed.ok) << ::testing::PrintToString(args) << " gave: " << parsed.error;
    }
    // Leave the folder before deleting it: a process whose current directory is gone gets an error
    // from current_path(), which a later test calls.
    fs::current_path(before);
    fs::remove_all(dir);
}

// Both flags are only recorded and parsing carries on, so they can be given together and a DOS
// word may follow them.
TEST(HostOptions, HelpAndVersionAreHostOptions) {
    Parsed parsed = Parse({"--help", "--version", "/V"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_TRUE(parsed.options.help);
    EXPECT_TRUE(parsed.options.version);
    parsed = Parse({"--", "--help"});
    ASSERT_TRUE(parsed.ok);
    EXPECT_FALSE(parsed.options.help);
    EXPECT_EQ(parsed.options.machine.commandLine, Words{"--help"});
}

TEST(HostOptions, SwitchWordsAreTheFormsOfPxSwitches) {
    // A single letter or a question mark may stand alone; a value needs a colon, so "/M:VGA50" is
    // a switch and "/M5" is not. What follows the colon is free, even a path as in "/M:/home/art".
    for (const char* word : {"/V", "-v", "/P", "/?", "-?", "/M:VGA50", "-m:50", "/SEC:12", "/SS:ON", "/L:", "/X",
                             "/M:/home/art"}) {
        EXPECT_TRUE(host::IsSwitchWord(word)) << word;
    }
    // These must be refused because the first word that is no switch is tried as a host path: were
    // "/tmp" taken for a switch, that folder could not be opened by name. A colon alone is not
    // enough, as "/home/art:1" shows.
    for (const char* word : {"/tmp", "-art", "/", "-", "//", "/1", "/M5", "/?x", "/?:", "*.ANS", "C:\\ART\\", "art",
                             "/home/art:1"}) {
        EXPECT_FALSE(host::IsSwitchWord(word)) << word;
    }
}

// Drive C: from a host directory or file among the DOS words; the rest of
// the words stay the DOS command line.
TEST(HostOptions, FirstNonSwitchWordNamingAHostPathBecomesDriveC) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("host_path_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "my art");
    std::ofstream(dir / "my art" / "piece one.ans") << "x";
    // The link lies outside "my art", so the expected root tells whether it was followed:
    // unfollowed, drive C: would be the folder of the link itself.
    fs::create_symlink(dir / "my art" / "piece one.ans", dir / "link.ans");
    // The expected paths are made canonical because the parser's are compared with them as text,
    // and the temp directory may itself be reached through a link.
    const std::string art = fs::canonical(dir / "my art").string();
    const std::string piece = fs::canonical(dir / "my art" / "piece one.ans").string();
    // A word left to DOS is split at its blanks.
    auto dosWords = [](Words before, const std::string& word) {
        // The folder name holds a blank, so a path ending in "my art" that is left to DOS arrives
        // as two words, the second being "art". Words in before stay ahead of them.
        for (const std::string& part : host::SplitCommandTail(word)) before.push_back(part);
        return before;
    };
    struct Case {
        Words args;
        host::HostPathKind kind;
        std::string root;  // "" for the default, the current directory
        Words commandLine;
    };
    const Case cases[] = {
        {{art}, host::HostPathKind::Directory, art, {}},
        {{art + "/"}, host::HostPathKind::Directory, art, {}},
        {{art + "/./"}, host::HostPathKind::Directory, art, {}},
        {{"--headless", art, "*.*"}, host::HostPathKind::Directory, art, {"*.*"}},
        {{"/V", "-M:50", art, "/L:2"}, host::HostPathKind::Directory, art, {"/V", "-M:50", "/L:2"}},
        {{"--", art}, host::HostPathKind::Directory, art, {}},
        {{piece}, host::HostPathKind::File, art, {}},
        {{art + "/../my art/piece one.ans", "/S:3"}, host::HostPathKind::File, art, {"/S:3"}},
        // A link is followed to the directory of its file.
        {{(dir / "link.ans").string()}, host::HostPathKind::File, art, {}},
        {{"*.ANS"}, host::HostPathKind::None, "", {"*.ANS"}},
        {{art + "/nothing.ans"}, host::HostPathKind::None, "", dosWords({}, art + "/nothing.ans")},
        // Only the first word that is no switch is looked at.
        {{"*.ANS", art}, host::HostPathKind::None, "", dosWords({"*.ANS"}, art)},
        // --root names drive C:, so every word is a DOS word.
        {{"--root", "/tmp", art}, host::HostPathKind::None, "/tmp", dosWords({}, art)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Parsed parsed = Parse(c.args);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.options.hostPath.kind, c.kind);
        // An empty root in a row stands for no drive C: from the words or --root; the machine then
        // gets the current directory, which this test leaves unchanged.
        if (!c.root.empty()) {
            EXPECT_EQ(parsed.options.machine.rootDirectory, c.root);
        } else {
            EXPECT_EQ(parsed.options.machine.rootDirectory, fs::current_path().string());
        }
        // The link's row also expects the path of the real file here, not that of the link.
        if (c.kind == host::HostPathKind::File) {
            EXPECT_EQ(parsed.options.hostPath.path, fs::path(piece));
        }
        EXPECT_EQ(parsed.options.machine.commandLine, c.commandLine);
    }
    fs::remove_all(dir);
}

// The first word that is no switch, when it is no DOS file specification
// either, is a host path, and one that names nothing there is an error;
// a wildcard, a drive letter, a backslash or --root keep a word's DOS
// meaning.
TEST(HostOptions, AWordThatCanOnlyBeAHostPathMustNameOne) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("host_missing_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "art");
    std::ofstream(dir / "art" / "piece.ans") << "x";
    const std::string art = (dir / "art").string();
    const std::string piece = (dir / "art" / "piece.ans").string();
    struct Case {
        Words args;
        std::string error;  // "" for none
    };
    // "-art" counts as a path because a dash with several letters and no colon is not a switch.
    // The three messages part three cases: nothing there, a file used as a folder, and something
    // that exists but is neither file nor folder, such as "/dev/null". An empty word is no error.
    const Case cases[] = {
        {{"nonexistent"}, "nonexistent: No such file or directory"},
        {{"--headless", "/V", "-M:50", "nonexistent", "/L:2"}, "nonexistent: No such file or directory"},
        {{"--", "nonexistent"}, "nonexistent: No such file or directory"},
        {{"-art"}, "-art: No such file or directory"},
        {{"my art"}, "my art: No such file or directory"},
        {{art + "/nothing.ans"}, art + "/nothing.ans: No such file or directory"},
        {{piece + "/inside"}, piece + "/inside: Not a directory"},
        {{"/dev/null"}, "/dev/null: Not a regular file or directory"},
        // DOS file specifications.
        {{"*.ANS"}, ""},
        {{"PIECE?.ANS"}, ""},
        {{"C:\\ART\\"}, ""},
        {{"ART\\*.*"}, ""},
        {{"c:piece.ans"}, ""},
        {{"D:"}, ""},
        // Switches are not host paths, and only the first other word counts.
        {{"/X", "-v"}, ""},
        {{"*.ANS", "nonexistent"}, ""},
        {{""}, ""},
        {{art}, ""},
        {{piece}, ""},
        // --root names drive C:: every word is a DOS word.
        {{"--root", art, "nonexistent"}, ""},
        {{"--root=" + art, "--", "nothing.ans"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Parsed parsed = Parse(c.args);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.options.hostPathError, c.error);
        // The kind is checked only for failing rows, since it differs among the others: art is a
        // directory, piece a file, and "*.ANS" is no host path.
        if (!c.error.empty()) {
            EXPECT_EQ(parsed.options.hostPath.kind, host::HostPathKind::None);
        }
    }
    fs::remove_all(dir);
}

TEST(HostOptions, DashHIsHelpAmongTheHostOptionsOnly) {
    struct Case {
        Words args;
        bool help;
        Words commandLine;
    };
    // The letter's case counts: "-H" goes to DOS as a word. Having the form of a switch, it is not
    // looked up as a host path either, so hostPathError stays empty.
    const Case cases[] = {
        {{"-h"}, true, {}},
        {{"--headless", "-h", "--no-mouse"}, true, {}},
        {{"--", "-h"}, false, {"-h"}},
        {{"/V", "-h"}, false, {"/V", "-h"}},
        {{"-H"}, false, {"-H"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Parsed parsed = Parse(c.args);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.options.help, c.help);
        EXPECT_EQ(parsed.options.machine.commandLine, c.commandLine);
        EXPECT_EQ(parsed.options.hostPathError, "");
    }
}

// An art pack among the DOS words becomes the first drive from D: that
// --drive left free, beside drive C: on its directory; the file
// specification is taken on the pack's drive.
TEST(HostOptions, ArtPackBecomesADriveBesideItsDirectory) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("host_pack_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // One byte is enough: the word must be classed as an archive without the file holding a
    // readable one.
    std::ofstream(dir / "Pack.ZIP") << "x";
    const std::string folder = fs::canonical(dir).string();
    const std::string pack = (fs::canonical(dir) / "Pack.ZIP").string();
    struct Case {
        Words args;
        char letter;
        Words commandLine;
    };
    // With no file specification the pack's drive gets "*.*". A relative one is put at that
    // drive's root, so "GROUP\*.ANS" becomes "D:\GROUP\*.ANS", while one that starts with a
    // backslash or names a drive is passed on unchanged. Switches keep their places around it.
    const Case cases[] = {
        {{pack}, 'D', {"D:\\*.*"}},
        {{pack, "*.ANS"}, 'D', {"D:\\*.ANS"}},
        {{"/V", pack, "GROUP\\*.ANS", "/L:2"}, 'D', {"/V", "D:\\GROUP\\*.ANS", "/L:2"}},
        {{pack, "\\*.ANS"}, 'D', {"\\*.ANS"}},
        {{pack, "C:*.ANS"}, 'D', {"C:*.ANS"}},
        {{"--drive", "D=/tmp", "--drive", "F=/tmp", pack}, 'G', {"G:\\*.*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Parsed parsed = Parse(c.args);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.options.hostPath.kind, host::HostPathKind::Archive);
        EXPECT_EQ(parsed.options.machine.rootDirectory, folder);
        // Guards the back() below, which is undefined on an empty list. The pack's drive is
        // expected last, behind those from --drive.
        ASSERT_FALSE(parsed.options.machine.extraDrives.empty());
        EXPECT_EQ(parsed.options.machine.extraDrives.back(), std::make_pair(c.letter, pack));
        EXPECT_EQ(parsed.options.machine.commandLine, c.commandLine);
    }
    fs::remove_all(dir);
}

// 2000 is a leap year because 400 divides it; 2100 is not, as 100 divides it and 400 does not. The
// outer years follow DOS file dates, which count from 1980 in seven bits: 1980 + 127 = 2107.
TEST(HostOptions, ClockAcceptsLeapDaysOnlyInLeapYears) {
    pc::DateTime clock;
    EXPECT_TRUE(host::ParseClock("2000-02-29 00:00:00", clock));
    EXPECT_FALSE(host::ParseClock("2100-02-29 00:00:00", clock));
    EXPECT_FALSE(host::ParseClock("1979-12-31 23:59:59", clock));
    EXPECT_TRUE(host::ParseClock("2107-12-31 23:59:59", clock));
}

// A name without a slash comes back whole.
TEST(HostOptions, ProgramNameIsTheLastPathComponent) {
    EXPECT_EQ(host::ProgramName("/work/build/px/px"), "px");
    EXPECT_EQ(host::ProgramName("reader"), "reader");
}

}  // namespace

namespace {

// Every host option of the option table is one the parser takes, with a
// value of its kind where it takes one, in both of its forms.
TEST(HostOptions, TheParserTakesEveryHostOptionOfTheTable) {
    namespace fs = std::filesystem;
    // A real file, because the parser refuses a --script that does not exist; its content is a key
    // name that --keys takes too.
    const fs::path script = fs::temp_directory_path() / ("table_script_" + std::to_string(::getpid()));
    std::ofstream(script) << "Esc\n";
    for (const host::OptionRow& row : host::OptionTable()) {
        if (row.scope != host::OptionScope::Host) continue;
        SCOPED_TRACE(row.name);
        std::string value;
        // An empty value marks a flag for the checks below, so a new kind needs a case here or its
        // options would be tested as flags. Text uses "1" so that options wanting a number accept
        // it too. For Choice, a list without a blank makes find return npos, and substr then takes
        // all of it.
        switch (row.kind) {
        case host::ValueKind::None: break;
        case host::ValueKind::Text: value = "1"; break;
        case host::ValueKind::Choice: value = std::string(row.choices.substr(0, row.choices.find(' '))); break;
        case host::ValueKind::Directory: value = fs::temp_directory_path().string(); break;
        case host::ValueKind::File: value = script.string(); break;
        case host::ValueKind::DriveAndPath: value = "D=" + fs::temp_directory_path().string(); break;
        case host::ValueKind::Clock: value = "1996-03-07 15:40:00"; break;
        }
        const Words given = value.empty() ? Words{std::string(row.name)} : Words{std::string(row.name), value};
        Parsed parsed = Parse(given);
        EXPECT_TRUE(parsed.ok) << parsed.error;
        EXPECT_TRUE(parsed.options.machine.commandLine.empty());
        if (value.empty()) {
            // A flag takes no value.
            EXPECT_FALSE(Parse({std::string(row.name) + "=1"}).ok);
            if (!row.alias.empty()) {
                EXPECT_TRUE(Parse({std::string(row.alias)}).ok);
            }
        } else {
            parsed = Parse({std::string(row.name) + "=" + value});
            EXPECT_TRUE(parsed.ok) << parsed.error;
            // An option that needs a value must be refused when it comes last with nothing after
            // it.
            EXPECT_FALSE(Parse({std::string(row.name)}).ok);
        }
    }
    fs::remove(script);
}

// The --final row offers and names the endings the dumps are written for.
TEST(HostOptions, TheFinalRowNamesTheDumpsEndings) {
    const host::OptionRow* row = host::FindOption(host::OptionScope::Host, "--final");
    // An ASSERT, since row is dereferenced below.
    ASSERT_NE(row, nullptr);
    std::string endings;
    // The blank goes before each ending but the first, giving the same blank-separated form as
    // choices; the comparison below is exact, so the order of kDumpEndings counts too.
    for (const host::DumpEnding& ending : host::kDumpEndings) endings += (endings.empty() ? "" : " ") + std::string(ending.ending);
    EXPECT_EQ(row->choices, endings);
    EXPECT_NE(row->help.find(host::DumpEndingsText()), std::string_view::npos) << row->help;
}

}  // namespace

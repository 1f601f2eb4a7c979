// 8.3 names of host entries, path forms, case-insensitive lookup, hidden and
// read-only entries, and the confinement of paths to the drive's directory.
#include <unistd.h>

#include "tests/platform/dos_fixture.h"

namespace {

using dos_test::DosMachine;
namespace fs = std::filesystem;

// Checks how host names turn into 8.3 names, how paths find their entries again, and that no path
// or link gets out of the drive's directory. The tests lay out host files, list them with Find and
// then open, create or delete them by the short names, often telling files apart by their content.
// Short names depend on earlier listings and deletes in the same run, so the order of calls
// matters; PowerOn starts a new run. The mask below adds hidden, system and directory entries to a
// search, which otherwise leaves them out.
constexpr uint8_t kEverything = pc::attr::Hidden | pc::attr::System | pc::attr::Directory;

TEST_F(DosMachine, HostNamesShowAsStableEightThreeForms) {
    HostFile("readme.txt", "lower");
    HostFile("README.TXT", "upper");
    HostFile("Long File Name.ansi", "first long");
    HostFile("longfilename.ans", "second long");
    HostFile("archive.tar.gz");
    HostFile("a+b c.txt");
    HostFile(".profile");
    HostDirectory("Pictures");
    // Sorted by host name: upper case before lower case, dot-file first.
    const std::vector<std::string> expected = {"PROFIL~1", "LONGFI~1.ANS", "PICTURES", "README.TXT",
                                               "ABC~1.TXT", "ARCHIV~1.GZ", "LONGFI~2.ANS", "README~1.TXT"};
    // A name that already fits is only upper-cased. One that loses characters or clashes with
    // another gets up to six letters and a number: a+b c.txt drops the plus sign and the space and
    // becomes ABC~1.TXT.
    EXPECT_EQ(Find("*.*", kEverything), expected);
    // A second listing must not number the names anew.
    EXPECT_EQ(Find("*.*", kEverything), expected);

    // The numbers follow the sort order: the host name with the capital L comes first and so gets
    // ~1.
    EXPECT_EQ(ReadAll("LONGFI~1.ANS"), "first long");
    EXPECT_EQ(ReadAll("c:\\longfi~2.ans"), "second long");
    EXPECT_EQ(ReadAll("README.TXT"), "upper");
    EXPECT_EQ(ReadAll("readme~1.txt"), "lower");
}

// A short name belongs to its file for the run: deletes, additions and
// outside changes between two listings never hand it to another file.
TEST_F(DosMachine, ShortNamesStayWithTheirFilesWhileSiblingsComeAndGo) {
    // Each file holds its own host name, so reading it through a short name shows which file that
    // name stands for.
    for (const char* name : {"longfilename1.ans", "longfilename2.ans", "longfilename3.ans", "A.ANS", "a.Ans",
                             "a.ans"})
        HostFile(name, name);
    // Host order is A.ANS, a.Ans, a.ans, so the last two become A~1 and A~2.
    EXPECT_EQ(Find("*.ANS", 0), (std::vector<std::string>{"A.ANS", "A~1.ANS", "A~2.ANS", "LONGFI~1.ANS",
                                                           "LONGFI~2.ANS", "LONGFI~3.ANS"}));
    EXPECT_EQ(pc::DosDelete("LONGFI~1.ANS"), 0);
    EXPECT_EQ(pc::DosDelete("A.ANS"), 0);
    // This file goes and comes back on the host without DOS being told.
    fs::remove(root / "longfilename3.ans");
    HostFile("longfilename0.ans", "newcomer");
    HostFile("longfilename3.ans", "back again");
    // The newcomer gets ~4, since 1 to 3 were already given out, yet it is listed before ~2
    // because the order is that of the host names. The file that came back has its ~3 again.
    EXPECT_EQ(Find("*.ANS", 0),
              (std::vector<std::string>{"A~1.ANS", "A~2.ANS", "LONGFI~4.ANS", "LONGFI~2.ANS", "LONGFI~3.ANS"}));
    EXPECT_EQ(ReadAll("LONGFI~2.ANS"), "longfilename2.ans");
    EXPECT_EQ(ReadAll("A~2.ANS"), "a.ans");
    // The names of deleted files find nothing, although similar files are there.
    EXPECT_EQ(ReadAll("LONGFI~1.ANS"), "<error 2>");
    EXPECT_EQ(ReadAll("A.ANS"), "<error 2>");
    EXPECT_EQ(ReadAll("LONGFI~4.ANS"), "newcomer");

    // A new run starts again from the sorted host names.
    PowerOn();
    // With A.ANS gone, a.Ans is the first to claim that name, and longfilename0.ans now gets ~1.
    EXPECT_EQ(Find("*.ANS", 0), (std::vector<std::string>{"A.ANS", "A~1.ANS", "LONGFI~1.ANS", "LONGFI~2.ANS",
                                                           "LONGFI~3.ANS"}));
    EXPECT_EQ(ReadAll("A.ANS"), "a.Ans");
    EXPECT_EQ(ReadAll("LONGFI~1.ANS"), "newcomer");
}

// A file DOS creates under a name is known by that name, even one that a
// vanished file had.
TEST_F(DosMachine, CreatedFilesAreKnownByTheNameTheyWereCreatedUnder) {
    HostFile("longfilename1.ans", "long");
    ASSERT_EQ(Find("*.ANS", 0), (std::vector<std::string>{"LONGFI~1.ANS"}));
    EXPECT_EQ(pc::DosDelete("LONGFI~1.ANS"), 0);
    // Numbering does not hand a used name to another file, but a program may create a file under
    // it. The host file then has exactly this name.
    pc::DosResult created = pc::DosCreateNew("LONGFI~1.ANS", 0);
    ASSERT_TRUE(created.ok());
    pc::DosWrite(static_cast<uint16_t>(created.value), "new", 3);
    pc::DosClose(static_cast<uint16_t>(created.value));
    EXPECT_EQ(ReadAll("LONGFI~1.ANS"), "new");
    EXPECT_EQ(HostContent("LONGFI~1.ANS"), "new");
}

TEST_F(DosMachine, MultiDotNamesTakeTheirLastExtension) {
    HostFile("piece.final.ans", "multi");
    HostFile(".hidden.nfo");
    // The inner dot is dropped and only the last part is the extension: PIECEFINAL is cut to
    // PIECEF and gets a number.
    EXPECT_EQ(Find("*.ANS", 0), (std::vector<std::string>{"PIECEF~1.ANS"}));
    // A leading dot makes an entry hidden, so it shows up only with the wider mask.
    EXPECT_EQ(Find("*.*", kEverything), (std::vector<std::string>{"HIDDEN~1.NFO", "PIECEF~1.ANS"}));
    EXPECT_EQ(ReadAll("PIECEF~1.ANS"), "multi");
}

// The long-name services: the host name of an entry, and a create under a
// long name that refuses every existing host entry of that name.
TEST_F(DosMachine, LongNamesAreReadAndCreatedAsTheHostHasThem) {
    HostFile("Long File Name.ansi", "long");
    HostDirectory("OUT");
    std::string longName;
    ASSERT_TRUE(pc::DosGetLongName("LONGFI~1.ANS", longName).ok());
    EXPECT_EQ(longName, "Long File Name.ansi");
    EXPECT_EQ(pc::DosGetLongName("MISSING.ANS", longName).error, 2);

    std::string shortName;
    // The call creates the file under its long name and hands back the short one. Numbers are
    // counted for each directory, so it is ~1 here although the root has a LONGFI~1.ANS too.
    pc::DosResult created = pc::DosCreateNewLongName("OUT\\Long File Name.ansi", 0, shortName);
    ASSERT_TRUE(created.ok());
    EXPECT_EQ(shortName, "LONGFI~1.ANS");
    pc::DosClose(static_cast<uint16_t>(created.value));
    EXPECT_TRUE(fs::exists(root / "OUT" / "Long File Name.ansi"));
    EXPECT_EQ(Find("OUT\\*.*", 0), (std::vector<std::string>{"LONGFI~1.ANS"}));
    EXPECT_EQ(pc::DosCreateNewLongName("OUT\\Long File Name.ansi", 0, shortName).error, 80);
    // Refused are a leading dot, an empty name, the parent directory and a name with a control
    // character.
    for (const char* refused : {"OUT\\.hidden", "OUT\\", "OUT\\..", "OUT\\a\x01b"})
        EXPECT_NE(pc::DosCreateNewLongName(refused, 0, shortName).error, 0) << refused;
}

TEST_F(DosMachine, AccentedHostNamesShowInCodePage437AndBack) {
    HostFile("caf\u00e9.txt", "accent");
    HostFile("\u65e5\u672c.txt", "no such letters");
    // Code 82h is é in code page 437; it stays in lower case while the plain letters are raised. A
    // name with no letter in the code page becomes an underscore and a number.
    EXPECT_EQ(Find("*.*", 0), (std::vector<std::string>{"CAF\x82.TXT", "_~1.TXT"}));
    EXPECT_EQ(ReadAll("caf\x82.txt"), "accent");

    // 8Eh is Ä, which reaches the host as U+00C4.
    pc::DosResult created = pc::DosCreate("\x8e.TXT", 0);
    ASSERT_TRUE(created.ok());
    pc::DosClose(static_cast<uint16_t>(created.value));
    EXPECT_TRUE(std::filesystem::exists(root / "\u00c4.TXT"));
    // An empty string means that the file was opened and is empty, since a failure would give an
    // error text.
    EXPECT_EQ(ReadAll("\x8e.TXT"), "");
    EXPECT_TRUE(pc::DosOpen("\x8e.TXT", 0).ok());
}

TEST_F(DosMachine, LongNamesGivenByTheProgramAreCutToEightThree) {
    HostFile("LONGFILE.TEX", "cut");
    // Names from the program are simply cut to 8 and 3 characters, without a tilde number:
    // LongFileName.Text looks for LONGFILE.TEX.
    EXPECT_EQ(ReadAll("LongFileName.Text"), "cut");
}

TEST_F(DosMachine, EveryPathFormReachesTheSameFile) {
    HostFile("Art/x.ans", "art");
    HostDirectory("Other");
    // Each pair is the start directory and the path opened from it. The string of 14 characters
    // has a zero byte after X.ANS: the path ends there and the rest is ignored.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:\\", "C:\\ART\\X.ANS"},        {"C:\\", "ART\\X.ANS"},
        {"C:\\", "art/x.ans"},             {"C:\\", "c:/Art/X.Ans"},
        {"C:\\OTHER", "\\ART\\X.ANS"},     {"C:\\OTHER", "..\\ART\\X.ANS"},
        {"C:\\ART", "X.ANS"},              {"C:\\ART", "C:X.ANS"},
        {"C:\\ART", ".\\X.ANS"},           {"C:\\", std::string("ART\\X.ANS\0junk", 14)},
        {"C:\\", "\\..\\..\\ART\\X.ANS"},
    };
    for (const auto& [start, path] : cases) {
        config.startDirectory = start;
        PowerOn();
        EXPECT_EQ(ReadAll(path), "art") << start << " then " << path;
    }
}

TEST_F(DosMachine, PathErrors) {
    HostFile("ART/X.ANS", "art");
    // With its backslash the path has 129 characters. It fails as a bad path with error 3, not as
    // a missing file with 2.
    const std::string longName(128, 'A');
    // Error 2 means that the last name was not found, 3 that the way to it fails: a missing
    // directory or drive, or a file used as a directory. A wildcard in an open gives 2.
    const std::vector<std::pair<std::string, uint16_t>> cases = {
        {"MISSING.ANS", 2},    {"ART\\MISSING.ANS", 2}, {"NODIR\\X.ANS", 3},
        {"ART\\X.ANS\\Y", 3},  {"Q:\\X.ANS", 3},        {"\\" + longName, 3},
        {"ART\\", 2},          {"", 2},                 {"ART\\*.ANS", 2},
    };
    for (const auto& [path, error] : cases) EXPECT_EQ(pc::DosOpen(path, 0).error, error) << path;
}

TEST_F(DosMachine, HiddenAndReadOnlyComeFromTheHost) {
    HostFile(".secret", "s");
    HostFile("LOCKED.TXT", "l");
    HostFile("OPEN.TXT", "o");
    HostMode("LOCKED.TXT", 0444);
    HostDirectory("DIR");

    EXPECT_EQ(pc::DosGetAttributes("SECRET~1").value, pc::attr::Archive | pc::attr::Hidden);
    EXPECT_EQ(pc::DosGetAttributes("LOCKED.TXT").value, pc::attr::Archive | pc::attr::ReadOnly);
    EXPECT_EQ(pc::DosGetAttributes("OPEN.TXT").value, pc::attr::Archive);
    EXPECT_EQ(pc::DosGetAttributes("DIR").value, pc::attr::Directory);
    EXPECT_EQ(pc::DosGetAttributes("NONE").error, 2);

    // Root may write anything; the mode bits still decide.
    EXPECT_EQ(pc::DosOpen("LOCKED.TXT", 1).error, 5);
    EXPECT_EQ(pc::DosOpen("LOCKED.TXT", 2).error, 5);
    EXPECT_EQ(ReadAll("LOCKED.TXT"), "l");
    // Error 5 rather than 2: the directory exists but cannot be opened as a file.
    EXPECT_EQ(pc::DosOpen("DIR", 0).error, 5);

    // Setting read-only clears the write bits of owner, group and others; leaving it out of a
    // later call gives the owner's bit back.
    EXPECT_EQ(pc::DosSetAttributes("OPEN.TXT", pc::attr::ReadOnly), 0);
    EXPECT_EQ(HostModeOf("OPEN.TXT") & 0222, 0u);
    EXPECT_EQ(pc::DosSetAttributes("LOCKED.TXT", pc::attr::Archive), 0);
    EXPECT_NE(HostModeOf("LOCKED.TXT") & 0200, 0u);
    EXPECT_EQ(pc::DosOpen("LOCKED.TXT", 1).error, 0);
    // The directory attribute cannot be given to a file.
    EXPECT_EQ(pc::DosSetAttributes("OPEN.TXT", pc::attr::Directory), 5);
}

TEST_F(DosMachine, NoPathLeavesTheDriveDirectory) {
    HostFile("SECRET.TXT", "outside");
    HostFile("drive/INNER.TXT", "inside");
    HostDirectory("drive/SUB");
    // OUTLINK.TXT and UPDIR lead out of the drive directory, INLINK.TXT stays in it.
    ASSERT_EQ(symlink("../SECRET.TXT", (root / "drive/OUTLINK.TXT").c_str()), 0);
    ASSERT_EQ(symlink("..", (root / "drive/UPDIR").c_str()), 0);
    ASSERT_EQ(symlink("INNER.TXT", (root / "drive/INLINK.TXT").c_str()), 0);
    // The drive is a folder below root, so the test has an outside to aim at within its own
    // temporary directory.
    config.rootDirectory = (root / "drive").string();
    PowerOn();

    // Going up stops at the drive's root, so the name is looked up there and not found.
    EXPECT_EQ(ReadAll("..\\SECRET.TXT"), "<error 2>");
    EXPECT_EQ(ReadAll("C:\\SUB\\..\\..\\..\\SECRET.TXT"), "<error 2>");
    EXPECT_EQ(ReadAll("OUTLINK.TXT"), "<error 2>");
    // A directory link that leads out counts as a missing directory, hence 3 instead of 2.
    EXPECT_EQ(ReadAll("UPDIR\\SECRET.TXT"), "<error 3>");
    EXPECT_EQ(ReadAll("INLINK.TXT"), "inside");
    EXPECT_EQ(Find("*.*", kEverything), (std::vector<std::string>{"INLINK.TXT", "INNER.TXT", "SUB"}));

    EXPECT_EQ(pc::DosChangeDirectory(".."), 0);
    // The string is filled first, so an empty one afterwards must come from the call.
    std::string directory = "unchanged";
    EXPECT_TRUE(pc::DosCurrentDirectory(0, directory).ok());
    EXPECT_EQ(directory, "");
}

// Links that lead out of the drive, to a file, a directory, nothing or a
// device: no create, write, delete or attribute change reaches past them.
// A link inside the drive is read through, but not written through.
TEST_F(DosMachine, NoWriteFollowsALinkOutOfTheDrive) {
    HostFile("SECRET.TXT", "outside");
    HostDirectory("OUTDIR");
    HostFile("drive/REAL.TXT", "inside");
    // The targets are an existing file, a missing one, a device, a directory, a file behind a
    // lower-case link name, and last a file inside the drive.
    const std::vector<std::pair<std::string, std::string>> links = {
        {"FILE.TXT", "../SECRET.TXT"}, {"GONE.TXT", "../NOTHING.TXT"}, {"NULL.TXT", "/dev/null"},
        {"DIR", "../OUTDIR"},          {"lower.txt", "../SECRET.TXT"}, {"IN.TXT", "REAL.TXT"},
    };
    for (const auto& [name, target] : links)
        ASSERT_EQ(symlink(target.c_str(), (root / "drive" / name).c_str()), 0) << name;
    config.rootDirectory = (root / "drive").string();
    PowerOn();

    for (const char* name : {"FILE.TXT", "GONE.TXT", "NULL.TXT", "DIR"}) {
        // A create sees that the host name is taken and refuses: 80 for the two that demand a new
        // file, 5 for the plain one. Delete, attribute change and open treat the link as absent
        // and give 2.
        EXPECT_EQ(pc::DosCreateNew(name, 0).error, 80) << name;
        EXPECT_EQ(pc::DosCreate(name, 0).error, 5) << name;
        std::string shortName;
        EXPECT_EQ(pc::DosCreateNewLongName(name, 0, shortName).error, 80) << name;
        EXPECT_EQ(pc::DosDelete(name), 2) << name;
        EXPECT_EQ(pc::DosSetAttributes(name, pc::attr::ReadOnly), 2) << name;
        EXPECT_EQ(pc::DosOpen(name, 2).error, 2) << name;
    }
    EXPECT_EQ(pc::DosCreate("DIR\\NEW.TXT", 0).error, 3);
    // The upper-case form of a hidden lower-case link is a name of its own.
    pc::DosResult own = pc::DosCreateNew("LOWER.TXT", 0);
    // The host tells lower.txt from LOWER.TXT, and the link is not shown to DOS, so the new file
    // is created beside it.
    ASSERT_TRUE(own.ok());
    pc::DosClose(static_cast<uint16_t>(own.value));

    EXPECT_EQ(ReadAll("IN.TXT"), "inside");
    EXPECT_EQ(pc::DosOpen("IN.TXT", 2).error, 5);
    EXPECT_EQ(pc::DosCreate("IN.TXT", 0).error, 5);
    // The delete removes the link itself; REAL.TXT behind it keeps its content.
    EXPECT_EQ(pc::DosDelete("IN.TXT"), 0);
    EXPECT_EQ(HostContent("drive/REAL.TXT"), "inside");

    EXPECT_EQ(HostContent("SECRET.TXT"), "outside");
    // A create that followed GONE.TXT would have made this file.
    EXPECT_FALSE(fs::exists(root / "NOTHING.TXT"));
    EXPECT_TRUE(fs::is_empty(root / "OUTDIR"));
    // The owner write bit is still set, so the read-only change tried on FILE.TXT did not reach
    // the link's target.
    EXPECT_EQ(HostModeOf("SECRET.TXT") & 0200, 0200u);
}

}  // namespace

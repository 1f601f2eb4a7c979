// 8.3 names of host entries, path forms, case-insensitive lookup, hidden and
// read-only entries, and the confinement of paths to the drive's directory.
#include <unistd.h>

#include "tests/platform/dos_fixture.h"

namespace {

using dos_test::DosMachine;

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
                                               "ABC~1.TXT", "ARCHIV~1.TAR", "LONGFI~2.ANS", "README~1.TXT"};
    EXPECT_EQ(Find("*.*", kEverything), expected);
    EXPECT_EQ(Find("*.*", kEverything), expected);

    EXPECT_EQ(ReadAll("LONGFI~1.ANS"), "first long");
    EXPECT_EQ(ReadAll("c:\\longfi~2.ans"), "second long");
    EXPECT_EQ(ReadAll("README.TXT"), "upper");
    EXPECT_EQ(ReadAll("readme~1.txt"), "lower");
}

TEST_F(DosMachine, AccentedHostNamesShowInCodePage437AndBack) {
    HostFile("caf\u00e9.txt", "accent");
    HostFile("\u65e5\u672c.txt", "no such letters");
    EXPECT_EQ(Find("*.*", 0), (std::vector<std::string>{"CAF\x82.TXT", "_~1.TXT"}));
    EXPECT_EQ(ReadAll("caf\x82.txt"), "accent");

    pc::DosResult created = pc::DosCreate("\x8e.TXT", 0);
    ASSERT_TRUE(created.ok());
    pc::DosClose(static_cast<uint16_t>(created.value));
    EXPECT_TRUE(std::filesystem::exists(root / "\u00c4.TXT"));
    EXPECT_EQ(ReadAll("\x8e.TXT"), "");
    EXPECT_TRUE(pc::DosOpen("\x8e.TXT", 0).ok());
}

TEST_F(DosMachine, LongNamesGivenByTheProgramAreCutToEightThree) {
    HostFile("LONGFILE.TEX", "cut");
    EXPECT_EQ(ReadAll("LongFileName.Text"), "cut");
}

TEST_F(DosMachine, EveryPathFormReachesTheSameFile) {
    HostFile("Art/x.ans", "art");
    HostDirectory("Other");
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
    const std::string longName(128, 'A');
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
    EXPECT_EQ(pc::DosOpen("DIR", 0).error, 5);

    EXPECT_EQ(pc::DosSetAttributes("OPEN.TXT", pc::attr::ReadOnly), 0);
    EXPECT_EQ(HostModeOf("OPEN.TXT") & 0222, 0u);
    EXPECT_EQ(pc::DosSetAttributes("LOCKED.TXT", pc::attr::Archive), 0);
    EXPECT_NE(HostModeOf("LOCKED.TXT") & 0200, 0u);
    EXPECT_EQ(pc::DosOpen("LOCKED.TXT", 1).error, 0);
    EXPECT_EQ(pc::DosSetAttributes("OPEN.TXT", pc::attr::Directory), 5);
}

TEST_F(DosMachine, NoPathLeavesTheDriveDirectory) {
    HostFile("SECRET.TXT", "outside");
    HostFile("drive/INNER.TXT", "inside");
    HostDirectory("drive/SUB");
    ASSERT_EQ(symlink("../SECRET.TXT", (root / "drive/OUTLINK.TXT").c_str()), 0);
    ASSERT_EQ(symlink("..", (root / "drive/UPDIR").c_str()), 0);
    ASSERT_EQ(symlink("INNER.TXT", (root / "drive/INLINK.TXT").c_str()), 0);
    config.rootDirectory = (root / "drive").string();
    PowerOn();

    EXPECT_EQ(ReadAll("..\\SECRET.TXT"), "<error 2>");
    EXPECT_EQ(ReadAll("C:\\SUB\\..\\..\\..\\SECRET.TXT"), "<error 2>");
    EXPECT_EQ(ReadAll("OUTLINK.TXT"), "<error 2>");
    EXPECT_EQ(ReadAll("UPDIR\\SECRET.TXT"), "<error 3>");
    EXPECT_EQ(ReadAll("INLINK.TXT"), "inside");
    EXPECT_EQ(Find("*.*", kEverything), (std::vector<std::string>{"INLINK.TXT", "INNER.TXT", "SUB"}));

    EXPECT_EQ(pc::DosChangeDirectory(".."), 0);
    std::string directory = "unchanged";
    EXPECT_TRUE(pc::DosCurrentDirectory(0, directory).ok());
    EXPECT_EQ(directory, "");
}

}  // namespace

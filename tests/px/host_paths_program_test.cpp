// The built PX started as a Linux user starts it: on a host directory, on
// a host file, with a DOS file specification from the current directory,
// and with --help, --version and a bad option.
#include <string>
#include <vector>

#include "browser_run.h"

namespace browser_test {
namespace {

using pxtest::kPxBinary;
using pxtest::ReadFile;
using pxtest::RunProgram;

class HostPaths : public BrowserRun {
protected:
    // px in the working directory cwd with no --root: the exit status; the
    // browser as the snap "browser.bin" (taken before the final Escape) shows it.
    int RunPx(const fs::path& cwd, const std::string& keys, const std::vector<std::string>& words) {
        std::vector<std::string> argv = {"/usr/bin/env", "-C", cwd.string(), kPxBinary, "--headless",
                                         "--clock", kClock, "--keys", keys};
        argv.insert(argv.end(), words.begin(), words.end());
        return RunProgram(argv, dir / "stderr.txt");
    }
    std::string SnapBrowser() const { return "snap:" + SnapPath("browser.bin"); }
    // The names of the list window, column by column, "" for an empty cell.
    static std::vector<std::string> ListedNames(const Screen& screen) {
        std::vector<std::string> names;
        for (int column : {10, 34, 58}) {
            for (int row = 18; row <= 21; ++row) {
                const std::string cell = screen.Cell(row, column);
                if (!cell.empty()) names.push_back(cell);
            }
        }
        return names;
    }
};

using Names = std::vector<std::string>;

TEST_F(HostPaths, DirectoryIsDriveCBrowsedWithTheDefaultMasksOrTheMaskGiven) {
    File("A.OST");
    File("B.KOB");
    File("c.ans");
    struct Case {
        std::vector<std::string> words;
        Names listed;
        std::string mask;
    };
    const Case cases[] = {
        {{(dir / "c").string()}, {"A OST", "B KOB"}, "default"},
        {{(dir / "c").string() + "/", "*.*"}, {"A OST", "B KOB", "C ANS"}, "*.*"},
        {{"/B:OFF", "c", "*.ANS"}, {"C ANS"}, "*.ANS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        ASSERT_EQ(RunPx(dir, SnapBrowser() + " Esc", c.words), 0) << ReadFile(dir / "stderr.txt");
        const Screen screen = Snap("browser.bin");
        ASSERT_TRUE(screen.Valid());
        EXPECT_EQ(ListedNames(screen), c.listed);
        EXPECT_EQ(screen.Field(1, 68, 10), c.mask);
        EXPECT_EQ(screen.Field(24, 12, 10), "C:\\");
    }
}

// The file shows at once; its key leads to the browser on every file of
// its folder with the highlight on it, where moving down to it would put it.
TEST_F(HostPaths, FileIsShownAtOnceThenTheBrowserHighlightsIt) {
    NumberedFiles(14);
    File("the piece.ans", "Seen at once\r\n");
    ASSERT_EQ(RunPx(dir, "snap:" + SnapPath("view.bin") + " Enter " + SnapBrowser() + " Esc",
                    {(dir / "c" / "the piece.ans").string()}),
              0)
        << ReadFile(dir / "stderr.txt");
    EXPECT_NE(AllChars(Snap("view.bin")).find("Seen at once"), std::string::npos);
    const Screen browser = Snap("browser.bin");
    ASSERT_TRUE(browser.Valid());
    const Highlight highlight = FindHighlight(browser);
    EXPECT_EQ(highlight.name, "THEPIE~1 ANS");
    EXPECT_EQ(highlight.row, 20);
    EXPECT_EQ(highlight.column, 58);
    EXPECT_EQ(browser.Cell(18, 10), "F0005 OST");
    EXPECT_EQ(browser.Field(1, 68, 10), "*.*");
    // The panel describes the highlighted file.
    EXPECT_EQ(browser.Field(11, 61, 8), "14B");
}

TEST_F(HostPaths, FileAmongTheFirstTwelveKeepsTheFirstPage) {
    NumberedFiles(3);
    File("F0002.OST", "second\r\n");
    ASSERT_EQ(RunPx(dir / "c", "Enter " + SnapBrowser() + " Esc", {"F0002.OST"}), 0);
    const Highlight highlight = FindHighlight(Snap("browser.bin"));
    EXPECT_EQ(highlight.name, "F0002 OST");
    EXPECT_EQ(highlight.row, 19);
    EXPECT_EQ(highlight.column, 10);
}

// A DOS file specification stays a DOS word (a wildcard, a backslash), as
// a switch does; with --root every word is one. Of several the last
// specification wins.
TEST_F(HostPaths, DosWordsAreTakenAsBefore) {
    File("A.OST");
    File("SUB/B.OST");
    struct Case {
        std::vector<std::string> words;
        Names listed;
    };
    const Case cases[] = {
        {{"SUB\\"}, {"B OST"}},
        {{"NOSUCH*", "SUB\\*.OST"}, {"B OST"}},
        {{"--root", (dir / "c").string(), "SUB"}, {}},  // "No Files"
        {{"--root", (dir / "c").string(), "--", "/B:OFF"}, {"A OST"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        ASSERT_EQ(RunPx(dir / "c", SnapBrowser() + " Esc", c.words), 0);
        const Screen screen = Snap("browser.bin");
        if (c.listed.empty()) {
            EXPECT_NE(AllChars(screen).find("No Files"), std::string::npos);
        } else {
            EXPECT_EQ(ListedNames(screen), c.listed);
        }
    }
}

// A first word that can only be meant as a host path and names nothing
// there: PX does not start, and says so as a Linux tool does.
TEST_F(HostPaths, AWordNamingNoHostPathIsAnError) {
    File("A.OST");
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"NOSUCH", "SUB\\*.OST"}, std::vector<std::string>{"/V", "no such.ans"}}) {
        SCOPED_TRACE(::testing::PrintToString(words));
        EXPECT_EQ(RunPx(dir / "c", SnapBrowser() + " Esc", words), 1);
        EXPECT_EQ(ReadFile(dir / "stderr.txt"), "px: " + words[words[0] == "/V" ? 1 : 0] + ": No such file or directory\n");
        EXPECT_FALSE(fs::exists(SnapPath("browser.bin")));
    }
}

TEST_F(HostPaths, HelpVersionAndBadOptions) {
    const fs::path out = dir / "out.txt";
    const std::string px = "'" + std::string(kPxBinary) + "'";
    EXPECT_EQ(RunProgram({"/bin/sh", "-c", px + " --help > '" + out.string() + "'"}), 0);
    const std::string help = ReadFile(out);
    EXPECT_EQ(help.rfind("Usage: px [host options] [--] [DIRECTORY | FILE | PACK]", 0), 0u) << help;
    EXPECT_NE(help.find("/?"), std::string::npos);
    EXPECT_NE(help.find("*.*"), std::string::npos);
    EXPECT_EQ(RunProgram({"/bin/sh", "-c", px + " -h > '" + out.string() + "'"}), 0);
    EXPECT_EQ(ReadFile(out), help);
    EXPECT_EQ(RunProgram({"/bin/sh", "-c", px + " --version > '" + out.string() + "'"}), 0);
    EXPECT_EQ(ReadFile(out), "px (Pembrix) 3.0\n");
    EXPECT_EQ(RunProgram({kPxBinary, "--help-me"}, out), 2);
    EXPECT_EQ(ReadFile(out),
              "px: unknown host option \"--help-me\"\n"
              "Usage: px [host options] [--] [DIRECTORY | FILE | PACK] [PX switches] [DOS file specification]\n"
              "Try 'px --help' for more.\n");
}

}  // namespace
}  // namespace browser_test

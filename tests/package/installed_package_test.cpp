// The Debian package that cpack builds from this build tree, installed by
// dpkg into a temporary root, and both programs run from there headless;
// and the manual pages, which must name every host option and PX's
// switches in the words of its usage screen.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/common/options.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBinaryDir = PEMBRIX_BINARY_DIR;
const fs::path kSourceDir = PEMBRIX_SOURCE_DIR;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The exit status of a shell command line, -1 when it did not exit.
int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "package_test_XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

bool HasTool(const std::string& name) { return Shell("command -v " + name + " >/dev/null 2>&1") == 0; }

TEST(InstalledPackage, InstallsAndBothProgramsRunFromItsRoot) {
    if (!HasTool("dpkg-deb") || !HasTool("dpkg")) GTEST_SKIP() << "no dpkg";
    TempDir temp;
    const fs::path dir = temp.Path();
    const fs::path log = dir / "cpack.log";
    ASSERT_EQ(Shell(Quoted(PEMBRIX_CPACK) + " -G DEB --config " + Quoted(kBinaryDir / "CPackConfig.cmake") +
                    " -B " + Quoted(dir / "out") + " >" + Quoted(log) + " 2>&1"),
              0)
        << ReadFile(log);
    fs::path package;
    for (const auto& entry : fs::directory_iterator(dir / "out")) {
        if (entry.path().extension() == ".deb") package = entry.path();
    }
    ASSERT_FALSE(package.empty()) << ReadFile(log);

    // Runtime libraries only: no development package, no build tool.
    ASSERT_EQ(Shell("dpkg-deb -f " + Quoted(package) + " Depends >" + Quoted(dir / "depends.txt")), 0);
    const std::string depends = ReadFile(dir / "depends.txt");
    for (const char* library : {"libc6", "libstdc++6", "libsdl2-2.0-0", "libpng16-16", "libzip4"}) {
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in: " << depends;
    }
    EXPECT_EQ(depends.find("-dev"), std::string::npos) << depends;
    EXPECT_EQ(depends.find("cmake"), std::string::npos) << depends;

    // Each dependency is a package of this system.
    std::istringstream names(std::regex_replace(depends, std::regex(R"(\([^)]*\)|,)"), " "));
    for (std::string name; names >> name;) {
        EXPECT_EQ(Shell("dpkg-query -W -f='${Status}' " + name + " 2>/dev/null | grep -q 'ok installed'"), 0)
            << name;
    }

    // dpkg installs it into a root of its own, with a database of its own
    // that knows no other package.
    const fs::path root = dir / "root";
    fs::create_directories(root / "var/lib/dpkg/info");
    fs::create_directories(root / "var/lib/dpkg/updates");
    std::ofstream(root / "var/lib/dpkg/status").flush();
    ASSERT_EQ(Shell("dpkg --root=" + Quoted(root) + " --force-not-root --force-depends --log=/dev/null -i " +
                    Quoted(package) + " >" + Quoted(log) + " 2>&1"),
              0)
        << ReadFile(log);
    for (const char* file : {"usr/bin/px", "usr/bin/reader", "usr/share/pembrix/FENK-04.DAT",
                             "usr/share/man/man1/px.1.gz", "usr/share/man/man1/reader.1.gz"}) {
        EXPECT_TRUE(fs::is_regular_file(root / file)) << file;
    }

    // PX on a host directory of art.
    fs::create_directories(dir / "art");
    fs::copy_file(kSourceDir / "art" / "WELCOME.ANS", dir / "art" / "WELCOME.ANS");
    const fs::path browser = dir / "browser.txt";
    EXPECT_EQ(Shell(Quoted(root / "usr/bin/px") + " --headless --keys 'snap:" + browser.string() + " Esc' " +
                    Quoted(dir / "art") + " '*.*' >/dev/null 2>&1"),
              0);
    EXPECT_NE(ReadFile(browser).find("WELCOME  ANS"), std::string::npos) << ReadFile(browser);

    // reader from a directory without its data file: it finds the one it was
    // installed with, and shows the menu the built reader shows.
    const std::string keys = " --headless --keys 'wait:4000 snap:";
    const fs::path menu = dir / "menu.txt";
    const fs::path builtMenu = dir / "built-menu.txt";
    EXPECT_EQ(Shell("cd " + Quoted(dir) + " && " + Quoted(root / "usr/bin/reader") + keys + menu.string() +
                    " Esc' >/dev/null 2>&1"),
              255);
    EXPECT_EQ(Shell(Quoted(kBinaryDir / "reader/reader") + " --root " + Quoted(kBinaryDir / "reader") + keys +
                    builtMenu.string() + " Esc' >/dev/null 2>&1"),
              255);
    EXPECT_FALSE(ReadFile(menu).empty());
    EXPECT_EQ(ReadFile(menu), ReadFile(builtMenu));

    // The manual pages format without a warning.
    if (HasTool("groff")) {
        for (const char* page : {"px", "reader"}) {
            const fs::path warnings = dir / (std::string(page) + ".warnings");
            EXPECT_EQ(Shell("gzip -dc " + Quoted(root / "usr/share/man/man1" / (std::string(page) + ".1.gz")) +
                            " | groff -man -Tutf8 -ww -z 2>" + Quoted(warnings)),
                      0);
            EXPECT_EQ(ReadFile(warnings), "") << page;
        }
    }
}

// Troff source as plain words: "\-" as "-", "\e" as "\", font changes and
// "\&" left out, every run of white space one blank.
std::string PlainTroff(const std::string& source) {
    std::string text = std::regex_replace(source, std::regex(R"(\\f[BIRP])"), "");
    text = std::regex_replace(text, std::regex(R"(\\&)"), "");
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    text = std::regex_replace(text, std::regex(R"(\\e)"), "\\");
    text = std::regex_replace(text, std::regex(R"(\s+)"), " ");
    return text;
}

std::string OneBlank(const std::string& text) { return std::regex_replace(text, std::regex(R"(\s+)"), " "); }

TEST(ManualPages, NameEveryHostOptionAsTheReadmeDoes) {
    const std::string readme = ReadFile(kSourceDir / "README.md");
    const std::string px = PlainTroff(ReadFile(kSourceDir / "doc" / "px.1"));
    const std::string reader = PlainTroff(ReadFile(kSourceDir / "doc" / "reader.1"));
    ASSERT_FALSE(px.empty());
    ASSERT_FALSE(reader.empty());
    for (const std::string& option : host::HostOptionNames()) {
        EXPECT_NE(readme.find("| `" + option), std::string::npos) << option << " in README.md";
        EXPECT_NE(px.find(option), std::string::npos) << option << " in px.1";
        EXPECT_NE(reader.find(option), std::string::npos) << option << " in reader.1";
    }
}

// Each switch of the usage screen, and what the screen says of it, in px.1.
TEST(ManualPages, PxPageGivesTheUsageScreensSwitchesInItsWords) {
    TempDir temp;
    const fs::path usage = temp.Path() / "usage.txt";
    ASSERT_EQ(Shell(Quoted(kBinaryDir / "px/px") + " --headless --root " + Quoted(temp.Path()) + " --final " +
                    Quoted(usage) + " -- /? >/dev/null 2>&1"),
              0);
    // "      /M : Screen mode ..." starts an entry; lines indented by 11
    // blanks go on with it.
    std::vector<std::pair<std::string, std::string>> entries;
    std::istringstream lines(ReadFile(usage));
    const std::regex start(R"(^ *(/[A-Z]+|FileSpec) : (.*)$)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, start)) {
            entries.emplace_back(match[1], match[2]);
        } else if (!entries.empty() && line.rfind(std::string(11, ' '), 0) == 0 && line.find_first_not_of(' ') != std::string::npos) {
            entries.back().second += " " + line;
        }
    }
    ASSERT_EQ(entries.size(), 12u) << ReadFile(usage);
    const std::string page = PlainTroff(ReadFile(kSourceDir / "doc" / "px.1"));
    for (const auto& [name, words] : entries) {
        EXPECT_NE(page.find(name == "FileSpec" ? name : name + (name == "/V" || name == "/P" ? "" : ":")),
                  std::string::npos)
            << name;
        std::string wanted = OneBlank(words);
        while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
        EXPECT_NE(page.find(wanted), std::string::npos) << name << ": " << wanted;
    }
}

}  // namespace

// The Debian package that cpack builds from this build tree, installed by
// dpkg into a temporary root, and both programs run from there headless;
// Debian's checker on it; the desktop's files it installs, used as a desktop
// uses them (the file types, the thumbnailer, the completions); and the
// manual pages, which must name every host option and PX's switches in the
// words of its usage screen.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/common/option_table.h"
#include "tests/host/archive_zip.h"
#include "tests/host/interactive_shell.h"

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

// 24-bit pixels, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// Any PNG as 8-bit RGB; an empty picture when it cannot be read.
Picture ReadPng(const fs::path& path) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb = std::move(pixels);
    return picture;
}

// The package, built once for the tests below and installed by dpkg into a
// root of its own, with a database of its own that knows no other package.
class InstalledPackage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!HasTool("dpkg-deb") || !HasTool("dpkg")) return;
        temp_ = new TempDir;
        const fs::path dir = temp_->Path();
        const fs::path log = dir / "cpack.log";
        if (Shell(Quoted(PEMBRIX_CPACK) + " -G DEB --config " + Quoted(kBinaryDir / "CPackConfig.cmake") + " -B " +
                  Quoted(dir / "out") + " >" + Quoted(log) + " 2>&1") != 0) {
            problem_ = "cpack: " + ReadFile(log);
            return;
        }
        for (const auto& entry : fs::directory_iterator(dir / "out")) {
            if (entry.path().extension() == ".deb") package_ = entry.path();
        }
        if (package_.empty()) {
            problem_ = "no package: " + ReadFile(log);
            return;
        }
        const fs::path root = dir / "root";
        fs::create_directories(root / "var/lib/dpkg/info");
        fs::create_directories(root / "var/lib/dpkg/updates");
        std::ofstream(root / "var/lib/dpkg/status").flush();
        if (Shell("dpkg --root=" + Quoted(root) + " --force-not-root --force-depends --log=/dev/null -i " +
                  Quoted(package_) + " >" + Quoted(log) + " 2>&1") != 0) {
            problem_ = "dpkg: " + ReadFile(log);
            return;
        }
        root_ = root;
    }
    static void TearDownTestSuite() {
        delete temp_;
        temp_ = nullptr;
    }
    void SetUp() override {
        if (temp_ == nullptr) GTEST_SKIP() << "no dpkg";
        ASSERT_TRUE(problem_.empty()) << problem_;
        work_ = temp_->Path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(work_);
    }

    static inline TempDir* temp_ = nullptr;
    static inline std::string problem_;
    static inline fs::path package_;
    static inline fs::path root_;
    fs::path work_;
};

TEST_F(InstalledPackage, InstallsAndBothProgramsRunFromItsRoot) {
    const fs::path dir = work_;
    const fs::path package = package_;
    const fs::path root = root_;

    // Runtime libraries only: no development package, no build tool.
    ASSERT_EQ(Shell("dpkg-deb -f " + Quoted(package) + " Depends >" + Quoted(dir / "depends.txt")), 0);
    const std::string depends = ReadFile(dir / "depends.txt");
    for (const char* library : {"libc6", "libstdc++6", "libsdl2-2.0-0", "libarchive13"}) {
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in: " << depends;
    }
    EXPECT_EQ(depends.find("-dev"), std::string::npos) << depends;
    // The programs read ZIPs themselves; libzip is the tests' alone.
    EXPECT_EQ(depends.find("libzip"), std::string::npos) << depends;
    EXPECT_EQ(depends.find("cmake"), std::string::npos) << depends;

    // Each dependency is a package of this system.
    std::istringstream names(std::regex_replace(depends, std::regex(R"(\([^)]*\)|,)"), " "));
    for (std::string name; names >> name;) {
        EXPECT_EQ(Shell("dpkg-query -W -f='${Status}' " + name + " 2>/dev/null | grep -q 'ok installed'"), 0)
            << name;
    }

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

// Debian's checker reports nothing at all, pedantic and informational tags
// included; what it reports is shown on failure. What the package's
// overrides keep quiet is what they say: the spelling tags are pieces of
// words spelt right (the compiler keeps some messages in pieces), whose
// whole word the program holds; no other tag is overridden but the
// unfortified build's.
TEST_F(InstalledPackage, LintianReportsNothing) {
    if (!HasTool("lintian")) GTEST_SKIP() << "no lintian (scripts/setup installs it)";
    const fs::path report = work_ / "lintian.txt";
    const int status = Shell("lintian --pedantic --display-info " + Quoted(package_) + " >" + Quoted(report) +
                             " 2>/dev/null");
    const std::string text = ReadFile(report);
    EXPECT_EQ(status, 0) << text;
    EXPECT_FALSE(std::regex_search(text, std::regex("^[A-Z]: ", std::regex::multiline))) << text;

    ASSERT_EQ(Shell("lintian --pedantic --display-info --show-overrides " + Quoted(package_) + " >" + Quoted(report) +
                    " 2>/dev/null"),
              0);
    const std::string overridden = ReadFile(report);
    std::istringstream lines(overridden);
    const std::regex spelling(R"(^O: pembrix: spelling-error-in-binary (\S+) (\S+) \[(\S+)\]$)");
    const std::regex unfortified(R"(^O: pembrix: hardening-no-fortify-functions \[usr/bin/(px|reader)\]$)");
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("O: ", 0) != 0) continue;
        std::smatch tag;
        if (std::regex_match(line, tag, spelling)) {
            const std::string piece = tag[1];
            const std::string word = tag[2];
            const bool cut = word.size() > piece.size() &&
                             (word.rfind(piece, 0) == 0 || word.compare(word.size() - piece.size(), piece.size(), piece) == 0);
            EXPECT_TRUE(cut) << line;
            EXPECT_NE(ReadFile(root_ / tag[3].str()).find(word), std::string::npos) << line;
            continue;
        }
        EXPECT_TRUE(std::regex_match(line, unfortified)) << line;
    }
}

// Every file a desktop and the shells look for, where they look.
TEST_F(InstalledPackage, InstallsTheDesktopFilesAndTheDebianDocuments) {
    std::vector<std::string> files = {
        "usr/share/doc/pembrix/copyright", "usr/share/doc/pembrix/changelog.gz",
        "usr/share/applications/pembrix.desktop", "usr/share/mime/packages/pembrix.xml",
        "usr/share/thumbnailers/pembrix.thumbnailer", "usr/share/icons/hicolor/scalable/apps/pembrix.svg",
        "usr/share/bash-completion/completions/px", "usr/share/bash-completion/completions/reader",
        "usr/share/zsh/vendor-completions/_px", "usr/share/zsh/vendor-completions/_reader"};
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string edge = std::to_string(size);
        files.push_back("usr/share/icons/hicolor/" + edge + "x" + edge + "/apps/pembrix.png");
    }
    for (const std::string& file : files) EXPECT_TRUE(fs::is_regular_file(root_ / file)) << file;

    // Each icon picture is as large as its folder says.
    for (int size : {16, 48, 256}) {
        const std::string edge = std::to_string(size);
        const Picture icon = ReadPng(root_ / ("usr/share/icons/hicolor/" + edge + "x" + edge + "/apps/pembrix.png"));
        EXPECT_EQ(icon.width, size);
        EXPECT_EQ(icon.height, size);
    }

    // The copyright file in Debian's machine-readable format, the changelog in
    // Debian's, naming this version.
    const std::string copyright = ReadFile(root_ / "usr/share/doc/pembrix/copyright");
    EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
    EXPECT_NE(copyright.find("\nFiles: *\n"), std::string::npos);
    EXPECT_NE(copyright.find("\nLicense: Expat\n"), std::string::npos);
    const fs::path changelog = work_ / "changelog";
    ASSERT_EQ(Shell("gzip -dc " + Quoted(root_ / "usr/share/doc/pembrix/changelog.gz") + " >" + Quoted(changelog)), 0);
    EXPECT_EQ(ReadFile(changelog).rfind("pembrix (3.0) unstable; urgency=medium\n", 0), 0u) << ReadFile(changelog);
    ASSERT_EQ(Shell("dpkg-deb -f " + Quoted(package_) + " Maintainer >" + Quoted(work_ / "maintainer")), 0);
    EXPECT_NE(ReadFile(changelog).find("\n -- " + ReadFile(work_ / "maintainer").substr(0, ReadFile(work_ / "maintainer").size() - 1) + "  "),
              std::string::npos);

    if (HasTool("desktop-file-validate")) {
        const fs::path out = work_ / "validate.txt";
        EXPECT_EQ(Shell("desktop-file-validate " + Quoted(root_ / "usr/share/applications/pembrix.desktop") + " >" +
                        Quoted(out) + " 2>&1"),
                  0);
        EXPECT_EQ(ReadFile(out), "");
    }
    const std::string entry = ReadFile(root_ / "usr/share/applications/pembrix.desktop");
    EXPECT_NE(entry.find("\nExec=px %f \"*.*\"\n"), std::string::npos) << entry;
    for (const char* type : {"text/x-ansi;", "application/x-binary-text;", "image/vnd.zbrush.pcx;",
                             "application/zip;", "inode/directory;"}) {
        EXPECT_NE(entry.find(type), std::string::npos) << type;
    }
}

// A SAUCE record: DataType 1 (Character) or 5 (BinaryText).
std::string Sauce(int dataType) {
    std::string record = "SAUCE00";
    record += std::string(35, 'T') + std::string(20, 'A') + std::string(20, 'G') + "19960307";
    record += std::string(4, '\0');
    record += static_cast<char>(dataType);
    record += static_cast<char>(1);
    record.resize(128, '\0');
    return "\x1a" + record;
}

// update-mime-database on the package's root; the types seen through
// xdg-mime (GNOME's gio) with that root first on XDG_DATA_DIRS.
TEST_F(InstalledPackage, TheFileManagerKnowsTheArtByNameAndByContent) {
    if (!HasTool("update-mime-database") || !HasTool("xdg-mime") || !HasTool("gio")) {
        GTEST_SKIP() << "no update-mime-database, xdg-mime or gio (scripts/setup installs them)";
    }
    const fs::path share = work_ / "share";
    fs::create_directories(share / "mime");
    fs::copy(root_ / "usr/share/mime", share / "mime", fs::copy_options::recursive);
    ASSERT_EQ(Shell("update-mime-database " + Quoted(share / "mime") + " >/dev/null 2>&1"), 0);

    const fs::path art = work_ / "art";
    fs::create_directories(art);
    fs::copy_file(kSourceDir / "art" / "WELCOME.ANS", art / "welcome.ans");
    std::ofstream(art / "no-name", std::ios::binary) << "\x1b[0;1;33mPiece\r\n";
    std::ofstream(art / "FILE_ID.DIZ", std::ios::binary) << "A pack of art\r\n";
    std::ofstream(art / "screen.bin", std::ios::binary) << std::string(1600, '\x1f') + Sauce(5);
    std::ofstream(art / "characters.bin", std::ios::binary) << std::string(1600, '\x1f') + Sauce(1);
    std::ofstream(art / "other.bin", std::ios::binary) << std::string(1600, '\x1f');
    std::string pcx(128, '\0');
    pcx[0] = 10;
    pcx[1] = 5;
    std::ofstream(art / "image.pcx", std::ios::binary) << pcx;
    std::ofstream(art / "release.nfo", std::ios::binary) << "Release\r\n";
    struct Case {
        const char* file;
        const char* type;
    };
    for (const Case& c : {Case{"welcome.ans", "text/x-ansi"}, Case{"no-name", "text/x-ansi"},
                          Case{"FILE_ID.DIZ", "text/x-ansi"}, Case{"screen.bin", "application/x-binary-text"},
                          Case{"characters.bin", "text/x-ansi"}, Case{"other.bin", "application/octet-stream"}, Case{"image.pcx", "image/vnd.zbrush.pcx"},
                          Case{"release.nfo", "text/x-nfo"}}) {
        const fs::path out = work_ / "type.txt";
        EXPECT_EQ(Shell("XDG_CURRENT_DESKTOP=GNOME XDG_DATA_HOME=" + Quoted(work_ / "home") +
                        " XDG_DATA_DIRS=" + Quoted(share.string() + ":/usr/share") + " xdg-mime query filetype " +
                        Quoted(art / c.file) + " >" + Quoted(out) + " 2>/dev/null"),
                  0)
            << c.file;
        EXPECT_EQ(ReadFile(out), std::string(c.type) + "\n") << c.file;
    }
}

// An RGB picture read from a PNG of any kind (palette pictures expanded).
Picture ReadPicture(const fs::path& path) { return ReadPng(path); }

// The picture's top 400 rows, each pixel of the result the mean of a
// factor x factor block.
Picture BlockMeans(const Picture& picture, int factor) {
    Picture result;
    result.width = picture.width / factor;
    result.height = std::min(picture.height, 400) / factor;
    result.rgb.resize(static_cast<std::size_t>(result.width) * result.height * 3);
    for (int y = 0; y < result.height; ++y) {
        for (int x = 0; x < result.width; ++x) {
            for (int k = 0; k < 3; ++k) {
                int sum = 0;
                for (int dy = 0; dy < factor; ++dy) {
                    for (int dx = 0; dx < factor; ++dx) {
                        sum += picture.rgb[((y * factor + dy) * picture.width + x * factor + dx) * 3 + k];
                    }
                }
                result.rgb[(y * result.width + x) * 3 + k] =
                    static_cast<uint8_t>((sum + factor * factor / 2) / (factor * factor));
            }
        }
    }
    return result;
}

int LargestDifference(const Picture& a, const Picture& b) {
    int largest = 0;
    for (std::size_t i = 0; i < std::min(a.rgb.size(), b.rgb.size()); ++i) {
        largest = std::max(largest, std::abs(a.rgb[i] - b.rgb[i]));
    }
    return largest;
}

// The thumbnailer's own command line, for a piece and for a pack: the first
// screen of the export's picture, 80x25 cells, averaged down.
TEST_F(InstalledPackage, TheThumbnailIsTheExportsFirstScreenScaled) {
    const std::string entry = ReadFile(root_ / "usr/share/thumbnailers/pembrix.thumbnailer");
    std::smatch exec;
    ASSERT_TRUE(std::regex_search(entry, exec, std::regex("\nExec=px (.*)\n"))) << entry;
    EXPECT_EQ(exec[1].str(), "--thumbnail %s %i %o");
    EXPECT_NE(entry.find("text/x-ansi;"), std::string::npos);
    EXPECT_NE(entry.find("application/zip;"), std::string::npos);
    auto thumbnail = [&](int size, const fs::path& input, const fs::path& output) {
        std::string line = exec[1].str();
        line.replace(line.find("%s"), 2, std::to_string(size));
        line.replace(line.find("%i"), 2, Quoted(input));
        line.replace(line.find("%o"), 2, Quoted(output));
        return Shell(Quoted(root_ / "usr/bin/px") + " " + line + " 2>" + Quoted(work_ / "stderr.txt"));
    };

    // 40 lines of shades and blocks in every colour: taller than a screen.
    std::string piece;
    for (int line = 0; line < 40; ++line) {
        piece += "\x1b[" + std::to_string(30 + line % 8) + ";" + std::to_string(40 + (line / 8) % 8) + "m";
        for (int column = 0; column < 80; ++column) piece += "\xb0\xb1\xb2\xdb\xdc\xdf A"[(column + line) % 8];
    }
    std::ofstream(work_ / "piece.ans", std::ios::binary) << piece;
    ASSERT_EQ(Shell(Quoted(root_ / "usr/bin/px") + " --export " + Quoted(work_ / "piece.ans") + " " +
                    Quoted(work_ / "export.png")),
              0);
    const Picture exported = ReadPicture(work_ / "export.png");
    ASSERT_EQ(exported.width, 640);
    ASSERT_EQ(exported.height, 40 * 16);

    // 640x400 to 128x80 is a fifth: each pixel the mean of 5x5.
    ASSERT_EQ(thumbnail(128, work_ / "piece.ans", work_ / "piece.png"), 0) << ReadFile(work_ / "stderr.txt");
    const Picture small = ReadPicture(work_ / "piece.png");
    EXPECT_EQ(small.width, 128);
    EXPECT_EQ(small.height, 80);
    EXPECT_LE(LargestDifference(small, BlockMeans(exported, 5)), 1);

    // A pack: its first piece by name at its root.
    std::ofstream(work_ / "other.ans", std::ios::binary) << "\x1b[1;31mAnother piece\r\n";
    ASSERT_TRUE(archive_test::WriteZip(work_ / "pack.zip", {{"c-other.ans", ReadFile(work_ / "other.ans")},
                                                            {"FILE_ID.DIZ", "A pack"},
                                                            {"b-piece.ans", piece}}));
    ASSERT_EQ(thumbnail(320, work_ / "pack.zip", work_ / "pack.png"), 0) << ReadFile(work_ / "stderr.txt");
    const Picture member = ReadPicture(work_ / "pack.png");
    EXPECT_EQ(member.width, 320);
    EXPECT_EQ(member.height, 200);
    EXPECT_LE(LargestDifference(member, BlockMeans(exported, 2)), 1);

    // A short piece keeps its shape; a size above the picture's keeps it whole.
    ASSERT_EQ(thumbnail(256, kSourceDir / "art" / "WELCOME.ANS", work_ / "welcome.png"), 0);
    ASSERT_EQ(Shell(Quoted(root_ / "usr/bin/px") + " --export " + Quoted(kSourceDir / "art" / "WELCOME.ANS") + " " +
                    Quoted(work_ / "welcome-export.png")),
              0);
    const Picture welcome = ReadPicture(work_ / "welcome.png");
    const Picture welcomeExport = ReadPicture(work_ / "welcome-export.png");
    EXPECT_EQ(welcome.width, 256);
    EXPECT_EQ(welcome.height, (std::min(welcomeExport.height, 400) * 256 + 320) / 640);
    ASSERT_EQ(thumbnail(1024, work_ / "piece.ans", work_ / "large.png"), 0);
    const Picture large = ReadPicture(work_ / "large.png");
    EXPECT_EQ(large.width, 640);
    EXPECT_EQ(large.height, 400);
    EXPECT_EQ(LargestDifference(large, BlockMeans(exported, 1)), 0);

    // What it cannot draw leaves no picture behind and says why.
    std::ofstream(work_ / "empty.zip", std::ios::binary) << "PK\x05\x06" << std::string(18, '\0');
    EXPECT_EQ(thumbnail(128, work_ / "empty.zip", work_ / "empty.png"), 1);
    EXPECT_FALSE(fs::exists(work_ / "empty.png"));
    EXPECT_NE(ReadFile(work_ / "stderr.txt").find("no art"), std::string::npos) << ReadFile(work_ / "stderr.txt");
}

// A BIN screen and a PCX image: the thumbnail is what PX's viewer shows
// first, as a snap of the screen taken at its wait for a key; a PCX PX
// refuses gives no thumbnail.
TEST_F(InstalledPackage, TheThumbnailOfABinOrPcxIsTheViewersFirstScreen) {
    const fs::path art = work_ / "art";
    fs::create_directories(art);
    // 320x200 in 256 colours: bands of colours, each byte a run of one,
    // and the palette at the end.
    std::string pcx(128, '\0');
    const unsigned char header[] = {10, 5, 1, 8, 0, 0, 0, 0, 63, 1, 199, 0, 64, 1, 200, 0};
    std::copy(std::begin(header), std::end(header), pcx.begin());
    pcx[65] = 1;
    pcx[66] = 64;
    pcx[67] = 1;
    pcx[68] = 1;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            pcx += '\xc1';
            pcx += static_cast<char>(x / 20 + (y / 25) * 16);
        }
    }
    pcx += '\x0c';
    for (int i = 0; i < 256; ++i) {
        for (int k : {7, 13, -1}) pcx += static_cast<char>(k < 0 ? 255 - i : i * k);
    }
    std::ofstream(art / "IMAGE.PCX", std::ios::binary) << pcx;
    // 30 rows of 160 cells: wider and taller than the screen.
    std::string bin;
    for (int row = 0; row < 30; ++row) {
        for (int column = 0; column < 160; ++column) {
            bin += static_cast<char>(column % 3 != 0 ? 0xB0 + (column + row) % 4 : 0xDB);
            bin += static_cast<char>((column + row * 5) & 0x7F);
        }
    }
    std::ofstream(art / "SCREEN.BIN", std::ios::binary) << bin;
    // A PCX of a version PX refuses with a message.
    std::string refused = pcx;
    refused[1] = 3;
    std::ofstream(art / "REFUSED.PCX", std::ios::binary) << refused;

    const std::string px = Quoted(root_ / "usr/bin/px");
    struct Case {
        const char* file;
        int size;
        int width;
        int height;
    };
    for (const Case& c : {Case{"IMAGE.PCX", 320, 320, 200}, Case{"SCREEN.BIN", 640, 640, 400}}) {
        SCOPED_TRACE(c.file);
        const fs::path snap = work_ / (std::string(c.file) + ".snap.png");
        const fs::path thumbnail = work_ / (std::string(c.file) + ".png");
        Shell(px + " --headless --keys 'wait:100 snap:" + snap.string() + " Esc' " + Quoted(art / c.file) +
              " >/dev/null 2>&1");
        ASSERT_EQ(Shell(px + " --thumbnail " + std::to_string(c.size) + " " + Quoted(art / c.file) + " " +
                        Quoted(thumbnail) + " 2>" + Quoted(work_ / "stderr.txt")),
                  0)
            << ReadFile(work_ / "stderr.txt");
        const Picture seen = ReadPng(snap);
        const Picture drawn = ReadPng(thumbnail);
        ASSERT_EQ(seen.width, c.width);
        ASSERT_EQ(seen.height, c.height);
        EXPECT_EQ(drawn.width, c.width);
        EXPECT_EQ(drawn.height, c.height);
        EXPECT_EQ(LargestDifference(drawn, seen), 0);
        // Half the size: the means of 2x2.
        ASSERT_EQ(Shell(px + " --thumbnail " + std::to_string(c.size / 2) + " " + Quoted(art / c.file) + " " +
                        Quoted(thumbnail)),
                  0);
        const Picture half = ReadPng(thumbnail);
        EXPECT_EQ(half.width, c.width / 2);
        EXPECT_EQ(half.height, c.height / 2);
        EXPECT_LE(LargestDifference(half, BlockMeans(seen, 2)), 1);
    }
    EXPECT_EQ(Shell(px + " --thumbnail 128 " + Quoted(art / "REFUSED.PCX") + " " + Quoted(work_ / "refused.png") +
                    " 2>" + Quoted(work_ / "stderr.txt")),
              1);
    EXPECT_FALSE(fs::exists(work_ / "refused.png"));
    EXPECT_NE(ReadFile(work_ / "stderr.txt").find("PX does not show this picture"), std::string::npos);
}

// A shell of the user's with the package's completions, as a login's
// would have them: bash with bash-completion, which finds them beneath the
// package's root on XDG_DATA_DIRS; zsh with compinit, the package's folder
// on its fpath. Complete() types a line and Tab; it returns what the shell
// listed and the line as the completion left it, which a key bound to a
// function of the shell's own prints.
class CompletingShell {
public:
    struct Completed {
        std::string listed;
        std::string line;
    };

    CompletingShell(const std::string& shell, const fs::path& root, const fs::path& work)
        : zsh_(shell == "zsh"),
          shell_(zsh_ ? std::vector<std::string>{"/usr/bin/zsh", "-f", "-i"}
                      : std::vector<std::string>{"/bin/bash", "--norc", "--noprofile", "-i"},
                 {{"TERM", "dumb"}, {"HOME", work.string()}, {"INPUTRC", (work / "inputrc").string()},
                  {"XDG_DATA_DIRS", (root / "usr/share").string() + ":/usr/share"}},
                 200, 50) {
        std::ofstream(work / "inputrc") << "set show-all-if-ambiguous on\nset completion-display-width 0\n"
                                           "set completion-query-items 0\nset page-completions off\n"
                                           "set enable-bracketed-paste off\nset bell-style none\n";
        std::string setup;
        if (zsh_) {
            setup = "fpath=(" + (root / "usr/share/zsh/vendor-completions").string() +
                    " $fpath); autoload -U compinit; compinit -u -d " + (work / "zcompdump").string() +
                    "; setopt NO_BEEP; unsetopt LIST_AMBIGUOUS; LISTMAX=100000; zstyle ':completion:*' format ''"
                    "; show-line() { print -r -- \"<line>$BUFFER</line>\" >/dev/tty }; zle -N show-line"
                    "; bindkey '^T' show-line";
        } else {
            setup = ". /usr/share/bash-completion/bash_completion"
                    "; bind -x '\"\\C-t\": printf \"<line>%s</line>\\n\" \"$READLINE_LINE\"'";
        }
        shell_.Type(setup + "; cd " + Quoted(work) + "; PS1='<ready>'; echo set''up\n");
        // Ready once the line editor shows its prompt: what is typed before
        // would be echoed by the terminal, not taken by it.
        ready_ = shell_.ReadUntil("setup\r\n") && shell_.ReadUntil("<ready>", shell_.output.find("setup\r\n"));
    }

    bool Ready() const { return ready_; }

    Completed Complete(const std::string& line) {
        const std::size_t from = shell_.output.size();
        shell_.Type(line + "\t\x14\x15");
        Completed completed;
        if (!shell_.ReadUntil("</line>", from)) {
            completed.listed = "(no line; the terminal showed: " + shell_.output.substr(from) + ")";
            return completed;
        }
        const std::size_t start = shell_.output.find("<line>", from);
        const std::size_t end = shell_.output.find("</line>", start);
        completed.line = shell_.output.substr(start + 6, end - start - 6);
        // What came after the line was typed, up to the line printed.
        const std::size_t typed = shell_.output.find(line, from);
        if (typed != std::string::npos && typed < start) {
            completed.listed = shell_.output.substr(typed + line.size(), start - typed - line.size());
        }
        return completed;
    }

private:
    bool zsh_ = false;
    shell_test::InteractiveShell shell_;
    bool ready_ = false;
};

// Whether the words a shell listed hold word, alone between blanks.
bool Lists(const std::string& listed, const std::string& word) {
    std::istringstream words(listed);
    for (std::string seen; words >> seen;) {
        if (seen == word) return true;
    }
    return false;
}

// The completions complete, in bash and zsh alike, every option of the
// option table in its place (host options for both programs, px's commands,
// the export's options, PX's switches) and every value the table offers;
// paths as any command's, names with blanks included; DOS masks after a
// host path.
TEST_F(InstalledPackage, CompletionsCompleteEveryOptionValueAndPath) {
    fs::create_directories(work_ / "art" / "Blocktronics Acid");
    std::ofstream(work_ / "art" / "Blocktronics Acid" / "ONE.ANS") << "One\r\n";
    std::ofstream(work_ / "art" / "WELCOME.ANS") << "Welcome\r\n";
    fs::create_directories(work_ / "issue");
    std::ofstream(work_ / "issue" / "FENK-04.DAT") << "x";
    std::ofstream(work_ / "issue" / "NOTES.TXT") << "x";

    // The table's names and values in the shells' listings.
    // zsh lists a switch's values with the switch ("/M:25").
    struct Asked {
        std::string line;
        std::vector<std::string> listed;
        std::string prefix;
    };
    std::vector<Asked> asked = {{"px --", {}, ""}, {"reader --", {}, ""}, {"px --export --", {}, ""}, {"px -", {}, ""}};
    for (const host::OptionRow& row : host::OptionTable()) {
        std::vector<std::string> names = {std::string(row.name)};
        if (!row.alias.empty() && row.alias.starts_with("--")) names.emplace_back(row.alias);
        switch (row.scope) {
        case host::OptionScope::Host:
            for (const std::string& name : names) {
                asked[0].listed.push_back(name);
                asked[1].listed.push_back(name);
            }
            break;
        case host::OptionScope::Command: asked[0].listed.emplace_back(row.name); break;
        case host::OptionScope::Export:
        case host::OptionScope::Collection: asked[2].listed.emplace_back(row.name); break;
        case host::OptionScope::Switch:
            // Written with '-', as PX takes them too.
            if (row.kind != host::ValueKind::Choice) asked[3].listed.push_back("-" + std::string(row.name.substr(1)));
            break;
        }
        if (row.kind != host::ValueKind::Choice) continue;
        // The values: each listed, or the only one put in place, quoted for
        // the shell.
        std::string line = row.scope == host::OptionScope::Export || row.scope == host::OptionScope::Collection
                               ? "px --export " + std::string(row.name) + " "
                               : "px " + std::string(row.name) + (row.scope == host::OptionScope::Switch ? "" : " ");
        Asked values{line, {}, row.scope == host::OptionScope::Switch ? std::string(row.name) : ""};
        std::istringstream choices{std::string(row.choices)};
        for (std::string choice; choices >> choice;) {
            values.listed.push_back(std::regex_replace(choice, std::regex(R"(\\)"), R"(\\)"));
        }
        asked.push_back(values);
    }

    // What the line becomes; zsh may quote a name in its own way.
    struct Case {
        std::string line;
        std::string becomes;
        std::string inZsh = "";
    };
    const Case cases[] = {
        {"px --exp", "px --export "},
        {"px art/Blocktronics\\ A", "px art/Blocktronics\\ Acid/"},
        {"px 'art/Blocktronics Acid'/O", "px art/Blocktronics\\ Acid/ONE.ANS ", "px 'art/Blocktronics Acid/ONE.ANS' "},
        {"px --root ar", "px --root art/"},
        {"px --export --sauce art/Blocktronics\\ Acid/", "px --export --sauce art/Blocktronics\\ Acid/ONE.ANS "},
        {"px --thumbnail 128 art/W", "px --thumbnail 128 art/WELCOME.ANS "},
        {"px --drive D=ar", "px --drive D=art/"},
        {"px /tm", "px /tmp/"},
        {"px --headless art/WELCOME.ANS '*.N", "px --headless art/WELCOME.ANS '*.NFO' "},
        {"px --root art /V '*.N", "px --root art /V '*.N"},
        {"reader issue/F", "reader issue/FENK-04.DAT "},
        {"reader --ver", "reader --version "},
    };
    for (const std::string shell : {"bash", "zsh"}) {
        SCOPED_TRACE(shell);
        if (shell == "bash" && !fs::exists("/usr/share/bash-completion/bash_completion")) {
            ADD_FAILURE() << "no bash-completion (scripts/setup installs it)";
            continue;
        }
        if (shell == "zsh" && !HasTool("zsh")) {
            ADD_FAILURE() << "no zsh (scripts/setup installs it)";
            continue;
        }
        CompletingShell completing(shell, root_, work_);
        ASSERT_TRUE(completing.Ready());
        for (const Asked& a : asked) {
            const CompletingShell::Completed completed = completing.Complete(a.line);
            for (const std::string& word : a.listed) {
                EXPECT_TRUE(Lists(completed.listed, word) || Lists(completed.listed, a.prefix + word) ||
                            completed.line == a.line + word + " ")
                    << a.line << " does not offer " << word << "; listed:\n" << completed.listed
                    << "\nline: " << completed.line;
            }
        }
        for (const Case& c : cases) {
            EXPECT_EQ(completing.Complete(c.line).line, shell == "zsh" && !c.inZsh.empty() ? c.inZsh : c.becomes)
                << c.line;
        }
        // A folder that holds no data file offers none of its other files.
        EXPECT_EQ(completing.Complete("reader issue/N").line, "reader issue/N");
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

// The pages as the build writes them name every option of the table in its
// place, and so does README.md, which is written by hand.
TEST(ManualPages, NameEveryOptionOfTheTableAsTheReadmeDoes) {
    const std::string readme = ReadFile(kSourceDir / "README.md");
    const std::string px = PlainTroff(ReadFile(kBinaryDir / "doc" / "px.1"));
    const std::string reader = PlainTroff(ReadFile(kBinaryDir / "doc" / "reader.1"));
    ASSERT_FALSE(px.empty());
    ASSERT_FALSE(reader.empty());
    for (const host::OptionRow& row : host::OptionTable()) {
        if (row.scope == host::OptionScope::Switch) continue;
        const std::string named = host::OptionWithValue(row);
        const bool host = row.scope == host::OptionScope::Host;
        EXPECT_NE(readme.find((host ? "| `" : "`") + std::string(row.name)), std::string::npos)
            << row.name << " in README.md";
        EXPECT_NE(px.find(named), std::string::npos) << named << " in px.1";
        if (host) {
            EXPECT_NE(reader.find(named), std::string::npos) << named << " in reader.1";
        }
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
    const std::string page = PlainTroff(ReadFile(kBinaryDir / "doc" / "px.1"));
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

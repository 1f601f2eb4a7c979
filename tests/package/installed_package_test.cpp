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

// A SAUCE record with its end-of-file mark: the data type (1 Character, 5
// BinaryText) and the file type.
std::string Sauce(int dataType, int fileType = 1) {
    std::string record = "SAUCE00";
    record += std::string(35, 'T') + std::string(20, 'A') + std::string(20, 'G') + "19960307";
    record += std::string(4, '\0');
    record += static_cast<char>(dataType);
    record += static_cast<char>(fileType);
    record.resize(128, '\0');
    return "\x1a" + record;
}

// update-mime-database on the package's root beside the system's types; a
// file's type as every reader of the database sees it: mimetype
// (File::MimeInfo), xdg-mime outside GNOME and KDE (which asks mimetype),
// and GNOME's gio. A text file stays text/plain: no rule of the package may
// break a reader for every file.
TEST_F(InstalledPackage, EveryReaderOfTheFileTypesKnowsTheArt) {
    for (const char* tool : {"update-mime-database", "mimetype", "xdg-mime", "gio"}) {
        if (!HasTool(tool)) GTEST_SKIP() << "no " << tool << " (scripts/setup installs it)";
    }
    const fs::path share = work_ / "share";
    fs::create_directories(share / "mime" / "packages");
    fs::copy_file(root_ / "usr/share/mime/packages/pembrix.xml", share / "mime/packages/pembrix.xml");
    fs::copy_file("/usr/share/mime/packages/freedesktop.org.xml", share / "mime/packages/freedesktop.org.xml");
    ASSERT_EQ(Shell("update-mime-database " + Quoted(share / "mime") + " >/dev/null 2>&1"), 0);

    const fs::path art = work_ / "art";
    fs::create_directories(art);
    auto write = [&art](const char* name, const std::string& bytes) {
        std::ofstream(art / name, std::ios::binary) << bytes;
    };
    const std::string xbinHeader("XBIN\x1a\x50\x00\x19\x00\x10\x00", 11);
    const std::string idfTail(4096 + 48, '\0');
    std::string adf = "\x01";
    for (int i = 0; i < 192; ++i) adf += static_cast<char>(i % 64);
    std::string pcx(128, '\0');
    pcx[0] = 10;
    pcx[1] = 5;
    struct Case {
        const char* file;
        std::string bytes;
        const char* type;
    };
    const std::vector<Case> cases = {
        {"notes.txt", "Just notes.\n", "text/plain"},
        {"welcome.ans", ReadFile(kSourceDir / "art" / "WELCOME.ANS"), "text/x-ansi"},
        {"no-name", "\x1b[0;1;33mPiece\r\n", "text/x-ansi"},
        {"FILE_ID.DIZ", "A pack of art\r\n", "text/x-ansi"},
        {"logo.asc", "  ___\r\n / _ \\\r\n \xdb\xdb\xdb\r\n", "text/x-ansi"},
        {"key.asc", "-----BEGIN PGP PUBLIC KEY BLOCK-----\n\nmQENBF\n-----END PGP PUBLIC KEY BLOCK-----\n",
         "application/pgp-keys"},
        {"signature.asc", "-----BEGIN PGP SIGNATURE-----\n\niQEz\n-----END PGP SIGNATURE-----\n",
         "application/pgp-signature"},
        {"release.nfo", "Release\r\n", "text/x-nfo"},
        // An 80x25 screen, its end-of-file mark and its record: 4129 bytes,
        // the largest a content rule sees whole.
        {"screen.bin", std::string(4000, '\x1f') + Sauce(5, 80), "application/x-binary-text"},
        {"characters.bin", std::string(1600, '\x1f') + Sauce(1), "text/x-ansi"},
        {"other.bin", std::string(1600, '\x1f'), "application/octet-stream"},
        {"piece.xb", xbinHeader + std::string(4000, '\x07'), "image/x-xbin"},
        {"xbin-without-name", xbinHeader + std::string(4000, '\x07'), "image/x-xbin"},
        {"piece.adf", adf + std::string(4096 + 4000, '\x07'), "image/x-artworx"},
        {"disk.adf", std::string("DOS\0", 4) + std::string(5000, '\0'), "application/x-amiga-disk-format"},
        {"piece.idf", std::string("\x04" "1.4\0\0\0\0\x4f\0\x18\0", 12) + "A\x07" + idfTail, "image/x-icedraw"},
        {"older.idf", std::string("\x04" "1.3\0\0\0\0\x4f\0\x18\0", 12) + "A\x07" + idfTail, "image/x-icedraw"},
        {"piece.tnd", "\x18TUNDRA24" + std::string(100, 'A'), "image/x-tundra"},
        {"piece.pcb", "@X1FHello@X07\r\n", "text/x-pcboard"},
        {"pcboard-by-record.dat", "@CLS@Hello\r\n" + Sauce(1, 4), "text/x-pcboard"},
        {"piece.avt", "\x0c\x16\x01\x1fHello\r\n", "text/x-avatar"},
        {"avatar-by-record", "Hello" + Sauce(1, 5), "text/x-avatar"},
        {"image.pcx", pcx, "image/vnd.zbrush.pcx"},
    };
    for (const Case& c : cases) write(c.file, c.bytes);

    const std::string environment =
        "XDG_DATA_HOME=" + Quoted(work_ / "home") + " XDG_DATA_DIRS=" + Quoted(share) + " ";
    struct Reader {
        const char* name;
        std::string command;
    };
    const std::vector<Reader> readers = {
        {"mimetype", environment + "mimetype --brief "},
        {"xdg-mime", "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID " +
                         environment + "xdg-mime query filetype "},
        {"gio", environment + "gio info -a standard::content-type "},
    };
    for (const Reader& reader : readers) {
        for (const Case& c : cases) {
            const fs::path out = work_ / "type.txt";
            const fs::path errors = work_ / "errors.txt";
            EXPECT_EQ(Shell(reader.command + Quoted(art / c.file) + " >" + Quoted(out) + " 2>" + Quoted(errors)), 0)
                << reader.name << " " << c.file << ": " << ReadFile(errors);
            std::string type = ReadFile(out);
            const std::size_t label = type.find("standard::content-type: ");
            if (label != std::string::npos) type = type.substr(label + 24);
            EXPECT_EQ(type, std::string(c.type) + "\n") << reader.name << " " << c.file;
            EXPECT_EQ(ReadFile(errors), "") << reader.name << " " << c.file;
        }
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

// A BIN screen and a PCX image: the thumbnail is the first screen of the
// export, drawn as PX's viewer shows the piece (a snap of the screen taken
// at its wait for a key: the image; a BIN's left 80 columns of its last
// screenful, where the scroll-in ends); a PCX PX refuses gives no
// thumbnail.
TEST_F(InstalledPackage, TheThumbnailOfABinOrPcxIsTheExportsAndTheViewersFirstScreen) {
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
        int width;   // the first screen of the export
        int height;
        int seen;    // the width of the export the viewer shows
        int from;    // and its first row
    };
    for (const Case& c : {Case{"IMAGE.PCX", 320, 320, 200, 320, 0}, Case{"SCREEN.BIN", 1280, 1280, 400, 640, 5 * 16}}) {
        SCOPED_TRACE(c.file);
        const fs::path snap = work_ / (std::string(c.file) + ".snap.png");
        const fs::path thumbnail = work_ / (std::string(c.file) + ".png");
        const fs::path exported = work_ / (std::string(c.file) + ".export.png");
        Shell(px + " --headless --keys 'wait:1000 snap:" + snap.string() + " Esc' " + Quoted(art / c.file) +
              " >/dev/null 2>&1");
        ASSERT_EQ(Shell(px + " --export " + Quoted(art / c.file) + " " + Quoted(exported)), 0);
        ASSERT_EQ(Shell(px + " --thumbnail " + std::to_string(c.size) + " " + Quoted(art / c.file) + " " +
                        Quoted(thumbnail) + " 2>" + Quoted(work_ / "stderr.txt")),
                  0)
            << ReadFile(work_ / "stderr.txt");
        const Picture seen = ReadPng(snap);
        const Picture drawn = ReadPng(thumbnail);
        const Picture whole = ReadPng(exported);
        ASSERT_EQ(drawn.width, c.width);
        ASSERT_EQ(drawn.height, c.height);
        EXPECT_EQ(LargestDifference(drawn, BlockMeans(whole, 1)), 0);
        ASSERT_EQ(seen.height, c.height);
        ASSERT_EQ(seen.width, c.seen);
        ASSERT_GE(whole.height, c.from + c.height);
        for (int y = 0; y < c.height; ++y) {
            ASSERT_TRUE(std::equal(seen.rgb.begin() + y * c.seen * 3, seen.rgb.begin() + (y + 1) * c.seen * 3,
                                   whole.rgb.begin() + (c.from + y) * c.width * 3))
                << "row " << y;
        }
        // Half the size: the means of 2x2.
        ASSERT_EQ(Shell(px + " --thumbnail " + std::to_string(c.size / 2) + " " + Quoted(art / c.file) + " " +
                        Quoted(thumbnail)),
                  0);
        const Picture half = ReadPng(thumbnail);
        EXPECT_EQ(half.width, c.width / 2);
        EXPECT_EQ(half.height, c.height / 2);
        EXPECT_LE(LargestDifference(half, BlockMeans(drawn, 2)), 1);
    }
    EXPECT_EQ(Shell(px + " --thumbnail 128 " + Quoted(art / "REFUSED.PCX") + " " + Quoted(work_ / "refused.png") +
                    " 2>" + Quoted(work_ / "stderr.txt")),
              1);
    EXPECT_FALSE(fs::exists(work_ / "refused.png"));
    EXPECT_NE(ReadFile(work_ / "stderr.txt").find("PX does not show this image (Only images with EGA or VGA palettes"),
              std::string::npos)
        << ReadFile(work_ / "stderr.txt");
}

// An LHA pack of stored members (method -lh0-, level-0 headers: size and
// sum of the header, method, packed and original size, DOS time,
// attribute, level, name, CRC-16 of the data; a zero byte ends it).
std::string StoredLha(const std::vector<std::pair<std::string, std::string>>& members) {
    auto le = [](uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    };
    std::string pack;
    for (const auto& [name, data] : members) {
        uint16_t crc = 0;
        for (const unsigned char byte : data) {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
        }
        const std::string body = "-lh0-" + le(static_cast<uint32_t>(data.size()), 4) +
                                 le(static_cast<uint32_t>(data.size()), 4) + le(0x5A210000, 4) + '\x20' + '\0' +
                                 static_cast<char>(name.size()) + name + le(crc, 2);
        unsigned sum = 0;
        for (const unsigned char byte : body) sum += byte;
        pack += static_cast<char>(body.size());
        pack += static_cast<char>(sum & 0xFF);
        pack += body + data;
    }
    return pack + '\0';
}

// The thumbnailer in a sandbox that lets it read everything and write
// nothing but the folder of its output (bubblewrap: the root, /tmp
// included, read-only): a piece, a BIN and a pack of every kind the
// thumbnailer entry names (ZIP, LHA, ISO 9660, tar, ARJ, ARC: each member
// found without unpacking the others), whose first piece by name comes last
// in the pack. Each picture is the one made outside, and the folder holds
// nothing else.
TEST_F(InstalledPackage, TheThumbnailerWritesNothingButItsOutput) {
    if (!HasTool("bwrap") || Shell("bwrap --ro-bind / / --dev /dev true >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no bubblewrap that runs here (scripts/setup installs it)";
    }
    const std::string entry = ReadFile(root_ / "usr/share/thumbnailers/pembrix.thumbnailer");
    for (const char* type : {"application/zip;", "application/x-lha;", "application/x-cd-image;", "application/x-tar;",
                             "application/x-arj;", "application/x-arc;", "image/x-xbin;",
                             "image/x-artworx;", "image/x-icedraw;", "image/x-tundra;", "text/x-pcboard;",
                             "text/x-avatar;", "application/x-binary-text;"}) {
        EXPECT_NE(entry.find(type), std::string::npos) << type;
    }
    // 7z and RAR packs may be solid, and a compressed tar is one stream:
    // their first piece can lie behind all the rest, to be unpacked first.
    EXPECT_EQ(entry.find("7z"), std::string::npos);
    EXPECT_EQ(entry.find("rar"), std::string::npos);
    EXPECT_EQ(entry.find("compressed-tar"), std::string::npos);

    const fs::path in = work_ / "in";
    fs::create_directories(in / "tree");
    const std::string px = Quoted(root_ / "usr/bin/px");
    const std::string piece = "\x1b[1;31m" + std::string(2000, '\xdb') + "\x1b[0;44m" + std::string(600, '\xb1');
    std::ofstream(in / "a-piece.ans", std::ios::binary) << piece;
    std::string bin;
    for (int i = 0; i < 160 * 30; ++i) bin += std::string{static_cast<char>(0xB0 + i % 3), static_cast<char>(i & 0x7F)};
    std::ofstream(in / "screen.bin", std::ios::binary) << bin;
    const std::vector<std::pair<std::string, std::string>> members = {
        {"ZZ-LAST.ANS", "\x1b[32mnot this one\r\n"}, {"FILE_ID.DIZ", "A pack"}, {"A-PIECE.ANS", piece}};
    std::vector<archive_test::MemberSpec> zipped;
    for (const auto& [name, data] : members) zipped.push_back({name, data});
    ASSERT_TRUE(archive_test::WriteZip(in / "pack.zip", zipped));
    std::ofstream(in / "pack.lzh", std::ios::binary) << StoredLha(members);
    std::vector<std::string> inputs = {"a-piece.ans", "screen.bin", "pack.zip", "pack.lzh"};
    for (const auto& [name, data] : members) std::ofstream(in / "tree" / name, std::ios::binary) << data;
    // The tools write the members in the order given: the first piece last.
    const std::string names = "ZZ-LAST.ANS FILE_ID.DIZ A-PIECE.ANS";
    const std::string inTree = "cd " + Quoted(in / "tree") + " && ";
    if (HasTool("genisoimage")) {
        ASSERT_EQ(Shell("genisoimage -quiet -o " + Quoted(in / "pack.iso") + " " + Quoted(in / "tree")), 0);
        inputs.push_back("pack.iso");
    }
    ASSERT_EQ(Shell(inTree + "tar cf " + Quoted(in / "pack.tar") + " " + names), 0);
    inputs.push_back("pack.tar");
    if (HasTool("arj")) {
        ASSERT_EQ(Shell(inTree + "arj a -y " + Quoted(in / "pack.arj") + " " + names + " >/dev/null"), 0);
        inputs.push_back("pack.arj");
    }
    if (HasTool("arc")) {
        ASSERT_EQ(Shell(inTree + "arc a " + Quoted(in / "pack.arc") + " " + names + " >/dev/null"), 0);
        inputs.push_back("pack.arc");
    }

    const fs::path out = work_ / "out";
    fs::create_directories(out);
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const fs::path inside = out / (input + ".png");
        const fs::path outside = work_ / (input + ".png");
        ASSERT_EQ(Shell("TMPDIR=/tmp bwrap --ro-bind / / --dev /dev --proc /proc --bind " + Quoted(out) + " " +
                        Quoted(out) + " --unshare-all --die-with-parent " + px + " --thumbnail 128 " +
                        Quoted(in / input) + " " + Quoted(inside) + " 2>" + Quoted(work_ / "stderr.txt")),
                  0)
            << ReadFile(work_ / "stderr.txt");
        ASSERT_EQ(Shell(px + " --thumbnail 128 " + Quoted(in / input) + " " + Quoted(outside)), 0);
        EXPECT_EQ(ReadFile(inside), ReadFile(outside));
        if (input.starts_with("pack")) {
            ASSERT_EQ(Shell(px + " --thumbnail 128 " + Quoted(in / "a-piece.ans") + " " + Quoted(outside)), 0);
            EXPECT_EQ(ReadFile(inside), ReadFile(outside)) << "the pack's first piece";
        }
    }
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(out), {})), inputs.size());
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
        {"px --export --no", "px --export --no-ice "},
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

// zsh shows an option's help beside it up to its first "; " outside
// brackets: each description, as the build writes it, leaves no bracket of
// the help open.
TEST(Completions, ZshDescriptionsCloseTheirBrackets) {
    // '(--terminal --headless)--window[an SDL window]': the description
    // between the option's unescaped brackets.
    const std::regex described(R"(^  '\*?(?:\([^)]*\))?\*?-[-a-z0-9]*\[((?:[^\]\\]|\\.)*)\])");
    for (const char* name : {"_px", "_reader"}) {
        std::istringstream lines(ReadFile(kBinaryDir / "share" / "zsh" / "vendor-completions" / name));
        int descriptions = 0;
        for (std::string line; std::getline(lines, line);) {
            std::smatch match;
            if (!std::regex_search(line, match, described)) continue;
            ++descriptions;
            int depth = 0;
            for (char c : match[1].str()) {
                if (c == '(') ++depth;
                if (c == ')' && --depth < 0) break;
            }
            EXPECT_EQ(depth, 0) << name << ": " << line;
        }
        EXPECT_GT(descriptions, 10) << name;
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

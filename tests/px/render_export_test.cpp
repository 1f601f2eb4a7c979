// px --export: the cells and the picture of a rendering with scrollback on,
// the errors, and nothing left behind.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/video.h"
#include "tests/host/archive_zip.h"
#include "tests/px/export_run.h"
#include "tests/px/render_fixture.h"

namespace pxtest {
namespace {

namespace fs = std::filesystem;

class Export : public ::testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return dir_ / name;
    }
    ExportResult Run(const fs::path& in, const std::string& out, const std::vector<std::string>& options = {}) {
        ExportResult result = RunExport(in, dir_ / out, dir_ / "stderr.txt", TempDir(), options);
        EXPECT_TRUE(TempDirEmpty()) << "scratch left behind";
        return result;
    }
    std::vector<uint8_t> Read(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Each run gets a temporary directory of its own, which must be empty
    // again when it ends.
    fs::path TempDir() {
        fs::create_directories(dir_ / "tmp");
        return dir_ / "tmp";
    }
    bool TempDirEmpty() { return fs::is_empty(dir_ / "tmp"); }

    pxtest::TempDir temp_{"px-export-test-"};
    fs::path dir_ = temp_.Path();
};

// Three lines, the last one blank and dropped; the scrolled-out lines of a
// long picture are all there, in their true colours.
TEST_F(Export, CellsOfEveryLine) {
    //   Red        (light red on black)
    //   Blue back  (grey on blue)
    const fs::path in = Write("two lines.ans", Esc("~[1;31mRed\r\n~[0;44mBlue back\r\n\r\n"));
    ASSERT_EQ(Run(in, "out.bin").exitCode, 0);
    const std::vector<uint8_t> cells = Read("out.bin");
    ASSERT_EQ(cells.size(), 2u * 160u);
    const Grid want{{"Red", "Blue back"}, {"www", "bbbbbbbbb"}, {{'w', 0x0C}, {'b', 0x17}}};
    EXPECT_EQ(CompareCells(cells.data(), 2, want), "");

    std::string art;
    for (int i = 1; i <= 300; ++i) art += "~[3" + std::to_string(i % 8) + "m" + std::to_string(i) + "\r\n";
    ASSERT_EQ(Run(Write("LONG.ANS", Esc(art)), "long.BIN").exitCode, 0);
    const std::vector<uint8_t> long_cells = Read("long.BIN");
    ASSERT_EQ(long_cells.size(), 300u * 160u);
    EXPECT_EQ(long_cells[299 * 160], '3');
    EXPECT_EQ(long_cells[299 * 160 + 1], 0x01);  // line 300 in ANSI colour 4, blue
}

// The picture: 8 pixels a cell, 16 rows a line, the text palette's colours
// and bright backgrounds for bit 7.
TEST_F(Export, PictureInTextColours) {
    //   █ (light red)  then a space on bright red (attribute C1h)
    const fs::path in = Write("ART.ANS", Esc("~[1;31m\xDB~[0;5;41;34m "));
    ASSERT_EQ(Run(in, "out.png").exitCode, 0);
    Picture picture;
    ASSERT_TRUE(ReadPicture(dir_ / "out.png", picture));
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 16);
    const uint8_t* block = picture.At(3, 8);
    EXPECT_EQ((std::vector<int>{block[0], block[1], block[2]}), (std::vector<int>{255, 85, 85}));
    const uint8_t* bright = picture.At(12, 8);
    EXPECT_EQ((std::vector<int>{bright[0], bright[1], bright[2]}), (std::vector<int>{255, 85, 85}));
    const uint8_t* empty = picture.At(20, 8);
    EXPECT_EQ((std::vector<int>{empty[0], empty[1], empty[2]}), (std::vector<int>{0, 0, 0}));
}

// With --nine-dot the VGA's 9-dot cells: the line-drawing ─ joins its
// neighbour through the ninth column, the letter M leaves it blank.
TEST_F(Export, NineDotPictureOnlyWhenAsked) {
    const fs::path in = Write("ART.ANS", "\xC4M");
    ASSERT_EQ(Run(in, "nine.png", {"--nine-dot"}).exitCode, 0);
    Picture picture;
    ASSERT_TRUE(ReadPicture(dir_ / "nine.png", picture));
    EXPECT_EQ(picture.width, 720);
    EXPECT_EQ(picture.height, 16);
    const uint8_t* font = pc::VideoFont16();
    for (int y = 0; y < 16; ++y) {
        SCOPED_TRACE(y);
        const int line = (font[0xC4 * 16 + y] & 1) ? 170 : 0;
        EXPECT_EQ(picture.At(8, y)[0], line);
        EXPECT_EQ(picture.At(9 + 8, y)[0], 0);
    }
    ASSERT_EQ(Run(in, "eight.png").exitCode, 0);
    ASSERT_TRUE(ReadPicture(dir_ / "eight.png", picture));
    EXPECT_EQ(picture.width, 640);
}

// A long picture (many bands of rows in the file) is its cells drawn in the
// 8x16 font, pixel for pixel, in 8-dot and in 9-dot cells: each pixel has
// the colour of its cell's foreground where the glyph's dot is set (the
// ninth that of the eighth for C0h-DFh, else blank), of its background
// elsewhere, and one colour number always shows as one colour.
TEST_F(Export, LongPictureIsItsCellsInTheFont) {
    std::string art;
    for (int line = 0; line < 3000; ++line) {
        art += "~[0;" + std::to_string(30 + line % 8) + ";" + std::to_string(40 + (line / 8) % 8) + "m";
        if (line % 3 == 0) art += "~[1m";
        if (line % 5 == 0) art += "~[5m";
        for (int k = 0; k < 79; ++k) {
            const int c = 32 + (line * 7 + k * 13) % 224;
            art += c == 127 ? 'x' : static_cast<char>(c);
        }
        art += "\r\n";
    }
    const fs::path in = Write("LONG.ANS", Esc(art));
    ASSERT_EQ(Run(in, "long.bin").exitCode, 0);
    const std::vector<uint8_t> cells = Read("long.bin");
    ASSERT_EQ(cells.size(), 3000u * 160u);
    const uint8_t* font = pc::VideoFont16();
    for (const bool nine : {false, true}) {
        SCOPED_TRACE(nine ? "9-dot cells" : "8-dot cells");
        const int dots = nine ? 9 : 8;
        const std::vector<std::string> options = nine ? std::vector<std::string>{"--nine-dot"} : std::vector<std::string>{};
        ASSERT_EQ(Run(in, "long.png", options).exitCode, 0);
        Picture picture;
        ASSERT_TRUE(ReadPicture(dir_ / "long.png", picture));
        ASSERT_EQ(picture.width, 80 * dots);
        ASSERT_EQ(picture.height, 3000 * 16);

        std::map<int, std::vector<int>> colourOf;  // colour number -> red, green, blue
        std::string firstWrong;
        for (int y = 0; y < picture.height && firstWrong.empty(); ++y) {
            for (int x = 0; x < picture.width && firstWrong.empty(); ++x) {
                const uint8_t* cell = cells.data() + (y / 16) * 160 + (x / dots) * 2;
                const uint8_t glyph = font[cell[0] * 16 + y % 16];
                const int dot = x % dots;
                const bool set = dot < 8 ? (glyph & (0x80 >> dot)) != 0
                                         : cell[0] >= 0xC0 && cell[0] <= 0xDF && (glyph & 1) != 0;
                const int number = set ? (cell[1] & 0x0F) : (cell[1] >> 4);
                const uint8_t* pixel = picture.At(x, y);
                const std::vector<int> rgb{pixel[0], pixel[1], pixel[2]};
                const auto [known, added] = colourOf.emplace(number, rgb);
                if (known->second != rgb) {
                    firstWrong = "x " + std::to_string(x) + ", y " + std::to_string(y);
                }
            }
        }
        EXPECT_EQ(firstWrong, "") << "the first pixel in a colour that does not fit its cell";
        std::set<std::vector<int>> distinct;
        for (const auto& [number, rgb] : colourOf) distinct.insert(rgb);
        EXPECT_EQ(colourOf.size(), 16u);
        EXPECT_EQ(distinct.size(), colourOf.size());
    }
}

TEST_F(Export, ErrorsAreReported) {
    const fs::path art = Write("ART.ANS", "Hello");
    ASSERT_TRUE(archive_test::WriteZip(dir_ / "PACK.ANS", {{"IN.ANS", "Hello"}}));
    struct Case {
        const char* name;
        fs::path in;
        fs::path out;
    };
    const std::vector<Case> cases = {
        {"missing input", dir_ / "NONE.ANS", dir_ / "out.png"},
        {"directory as input", dir_, dir_ / "out.png"},
        {"unknown output type", art, dir_ / "out.gif"},
        {"output directory missing", art, dir_ / "no" / "out.bin"},
        {"output directory missing, picture", art, dir_ / "no" / "out.png"},
        {"a pack named as a piece", dir_ / "PACK.ANS", dir_ / "out.png"},
    };
    for (const Case& c : cases) {
        const ExportResult result = RunExport(c.in, c.out, dir_ / "stderr.txt", TempDir());
        EXPECT_NE(result.exitCode, 0) << c.name;
        EXPECT_NE(result.error.find("px: "), std::string::npos) << c.name;
        EXPECT_FALSE(fs::exists(c.out)) << c.name;
        EXPECT_TRUE(TempDirEmpty()) << c.name;
    }
}

// A piece longer than a picture may be is drawn to the last line a picture
// holds, and the export says so; one that fits says nothing.
TEST_F(Export, APieceCutShortIsSaidToBe) {
    for (const int lines : {63999, 64000}) {
        std::string art;
        for (int i = 1; i <= lines; ++i) art += "L" + std::to_string(i) + "\r\n";
        const ExportResult result = Run(Write("LONG.ANS", art), "long.bin");
        ASSERT_EQ(result.exitCode, 0) << lines;
        EXPECT_EQ(Read("long.bin").size(), 63999u * 160u) << lines;
        EXPECT_EQ(result.error.find("goes on past line 63999") != std::string::npos, lines == 64000)
            << lines << ": " << result.error;
    }
}

// The thumbnail of a pack is its first piece by name that can be drawn: a
// PCX that PX does not show gives way to the next; with none, it fails
// and says which member stood first.
TEST_F(Export, AThumbnailOfAPackPassesOverAPieceThatCannotBeDrawn) {
    const std::string piece = "\x1b[1;31m" + std::string(300, '\xdb');
    const fs::path alone = Write("B.ANS", piece);
    // A PCX header of a 16-colour planar image: not one PX shows.
    std::string pcx(128, '\0');
    pcx[0] = 10, pcx[1] = 5, pcx[2] = 1, pcx[3] = 1, pcx[65] = 4;
    ASSERT_TRUE(archive_test::WriteZip(dir_ / "pack.zip", {{"A.PCX", pcx}, {"B.ANS", piece}}));
    ASSERT_TRUE(archive_test::WriteZip(dir_ / "none.zip", {{"A.PCX", pcx}, {"README.TXT", "words"}}));
    auto thumbnail = [&](const fs::path& in, const std::string& out) {
        return RunProgram({kPxBinary, "--thumbnail", "64", in.string(), (dir_ / out).string()}, dir_ / "stderr.txt");
    };
    ASSERT_EQ(thumbnail(alone, "alone.png"), 0) << ReadFile(dir_ / "stderr.txt");
    ASSERT_EQ(thumbnail(dir_ / "pack.zip", "pack.png"), 0) << ReadFile(dir_ / "stderr.txt");
    EXPECT_EQ(Read("pack.png"), Read("alone.png"));
    EXPECT_EQ(thumbnail(dir_ / "none.zip", "none.png"), 1);
    EXPECT_NE(ReadFile(dir_ / "stderr.txt").find("no piece at the pack's root can be read and drawn (A.PCX: "),
              std::string::npos)
        << ReadFile(dir_ / "stderr.txt");
    EXPECT_FALSE(fs::exists(dir_ / "none.png"));
}

// An output that cannot be written stays as it was, whatever made the
// write fail: a folder of its name, or a file its user may not write
// (nobody, in a folder anyone may write; root passes every mode). Written
// again, a file keeps its permissions, and a link leads to the new picture.
TEST_F(Export, AFailedWriteLeavesWhatWasThere) {
    const fs::path art = Write("ART.ANS", "Hello");
    struct Case {
        const char* output;
        std::vector<std::string> command;  // before the input and the output
    };
    const std::vector<Case> cases = {
        {"out.png", {kPxBinary, "--export"}},
        {"out.bin", {kPxBinary, "--export"}},
        {"out.png", {kPxBinary, "--thumbnail", "64"}},
    };
    for (const Case& c : cases) {
        const std::string what = c.command[1] + " " + c.output;
        fs::create_directory(dir_ / c.output);
        std::vector<std::string> command = c.command;
        command.push_back(art.string());
        command.push_back((dir_ / c.output).string());
        EXPECT_EQ(RunProgram(command, dir_ / "stderr.txt"), 1) << what;
        EXPECT_NE(ReadFile(dir_ / "stderr.txt").find("Is a directory"), std::string::npos) << what;
        EXPECT_TRUE(fs::is_directory(dir_ / c.output)) << what;
        fs::remove(dir_ / c.output);
    }

    Write("mine.png", "mine");
    fs::permissions(dir_ / "mine.png", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("mine.png", dir_ / "link.png");
    ASSERT_EQ(Run(art, "link.png").exitCode, 0);
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.png"));
    EXPECT_TRUE(ReadFile(dir_ / "mine.png").starts_with("\x89PNG\r\n"));
    EXPECT_EQ(fs::status(dir_ / "mine.png").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    if (geteuid() != 0) GTEST_SKIP() << "the read-only file needs root to hand it to nobody";
    if (RunProgram({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", "/usr/bin/test",
                    "-x", kPxBinary}) != 0) {
        GTEST_SKIP() << "no setpriv, or the build tree is not reachable by nobody";
    }
    fs::permissions(dir_, fs::perms::all);
    for (const Case& c : cases) {
        const std::string what = "nobody: " + c.command[1] + " " + c.output;
        Write(c.output, "kept");
        fs::permissions(dir_ / c.output, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        std::vector<std::string> command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                            "--"};
        command.insert(command.end(), c.command.begin(), c.command.end());
        command.push_back(art.string());
        command.push_back((dir_ / c.output).string());
        EXPECT_EQ(RunProgram(command, dir_ / "stderr.txt"), 1) << what;
        EXPECT_NE(ReadFile(dir_ / "stderr.txt").find("Permission denied"), std::string::npos) << what;
        EXPECT_EQ(ReadFile(dir_ / c.output), "kept") << what;
        fs::remove(dir_ / c.output);
    }
}

// A TMPDIR that names nothing, or a file, or nothing at all: the export
// needs none (drive C: is held in memory) and ends as any other, having
// written OUT alone.
TEST_F(Export, NoTemporaryFolderIsNeeded) {
    const fs::path art = Write("ART.ANS", "Hello");
    for (const fs::path& tmp : {dir_ / "missing", art, fs::path("relative/nowhere")}) {
        SCOPED_TRACE(tmp.string());
        fs::remove(dir_ / "out.bin");
        const ExportResult result = RunExport(art, dir_ / "out.bin", dir_ / "stderr.txt", tmp);
        EXPECT_EQ(result.exitCode, 0) << result.error;
        EXPECT_EQ(Read("out.bin").size(), 160u);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 3) << "ART.ANS, out.bin, stderr.txt";
    }
}

TEST_F(Export, EmptyFileGivesOneBlankLine) {
    ASSERT_EQ(Run(Write("EMPTY.ANS", ""), "out.bin").exitCode, 0);
    EXPECT_EQ(Read("out.bin").size(), 0u);
    ASSERT_EQ(Run(Write("EMPTY.ANS", ""), "out.png").exitCode, 0);
    Picture picture;
    ASSERT_TRUE(ReadPicture(dir_ / "out.png", picture));
    EXPECT_EQ(picture.height, 16);
}

}  // namespace
}  // namespace pxtest

// Viewing the scene's other formats headless: an XBin's palette and font on
// the screen and gone again in the browser, a wide XBin panned, no scratch
// file left, and the corpus's PCBoard screen shown as its ANSI piece.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/px/export_run.h"

namespace pxtest {
namespace {

namespace fs = std::filesystem;

const fs::path kAnsilove = fs::exists(PEMBRIX_SOURCE_DIR "/../shared/corpus")
                               ? fs::path(PEMBRIX_SOURCE_DIR "/../shared/corpus/ansilove")
                               : fs::path(PEMBRIX_SOURCE_DIR "/../../shared/corpus/ansilove");

std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

class ViewFormats : public ::testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return dir_ / name;
    }
    // px on the file, the keys, then the dumps of the browser it ends in.
    void View(const fs::path& file, const std::string& keys, const std::string& finalName) {
        const int code = RunProgram({kPxBinary, "--headless", "--final", (dir_ / finalName).string(), "--keys", keys,
                                     "--", file.string()});
        EXPECT_EQ(code, 124) << "the keys ran out in the browser";
    }
    bool ScratchLeft() {
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path().filename().string().rfind("PXART", 0) == 0) return true;
        }
        return false;
    }

    pxtest::TempDir temp_{"px-view-formats-"};
    fs::path dir_ = temp_.Path();
};

// Two lines of 40 cells: "A" in colour 7 on 1, then "B" in 7 on 0. The
// palette makes 1 red and 7 green; the font's "A" is its top half only.
TEST_F(ViewFormats, XBinPaletteAndFontOnTheScreen) {
    std::string palette(48, '\0');
    palette[1 * 3] = 63;
    palette[7 * 3 + 1] = 63;
    std::string font(4096, '\0');
    for (int row = 0; row < 8; ++row) font['A' * 16 + row] = '\xFF';
    std::string cells;
    for (int i = 0; i < 40; ++i) cells += "A\x17";
    for (int i = 0; i < 40; ++i) cells += "B\x07";
    const std::string header = std::string("XBIN\x1A") + Le16(40) + Le16(2) + '\x10' + '\x03';
    const fs::path piece = Write("PIECE.XB", header + palette + font + cells);
    View(piece, "wait:300 snap:" + (dir_ / "piece.png").string() + " Esc", "browser.dac");
    Picture picture;
    ASSERT_TRUE(ReadPicture(dir_ / "piece.png", picture));
    // A short piece is shown in the middle of the screen, from row 11.
    const int top = 11 * 16;
    for (int x : {0, 5, 319}) {
        const uint8_t* upper = picture.At(x, top + 2);
        const uint8_t* lower = picture.At(x, top + 12);
        EXPECT_EQ((std::vector<int>{upper[0], upper[1], upper[2]}), (std::vector<int>{0, 255, 0})) << x;
        EXPECT_EQ((std::vector<int>{lower[0], lower[1], lower[2]}), (std::vector<int>{255, 0, 0})) << x;
    }
    const uint8_t* b = picture.At(3, top + 16 + 8);  // "B" is blank in this font
    EXPECT_EQ((std::vector<int>{b[0], b[1], b[2]}), (std::vector<int>{0, 0, 0}));
    EXPECT_FALSE(ScratchLeft());

    // The browser afterwards has PX's own colours, as after an ANSI piece.
    const fs::path ansi = Write("PLAIN.ANS", "\x1b[1;31mA\r\n");
    View(ansi, "wait:300 Esc", "after-ansi.dac");
    EXPECT_EQ(ReadFile(dir_ / "browser.dac"), ReadFile(dir_ / "after-ansi.dac"));
}

// An 8-line font is shown in the 50-line text mode, whichever text mode is
// chosen, and the browser gets its own font back.
TEST_F(ViewFormats, EightLineFontInTheFiftyLineMode) {
    std::string font(8 * 256, '\0');
    font['Q' * 8] = '\xFF';
    const std::string header = std::string("XBIN\x1A") + Le16(1) + Le16(1) + '\x08' + '\x02';
    const fs::path piece = Write("SMALL.XB", header + font + "Q\x0F");
    View(piece, "wait:300 snap:" + (dir_ / "small.png").string() + " Esc", "browser.png");
    Picture picture;
    ASSERT_TRUE(ReadPicture(dir_ / "small.png", picture));
    // One line of 50, in the middle: row 24 of 8 pixel rows.
    const int top = 24 * 8;
    const uint8_t* lit = picture.At(3, top);
    const uint8_t* dark = picture.At(3, top + 1);
    EXPECT_EQ((std::vector<int>{lit[0], lit[1], lit[2]}), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ((std::vector<int>{dark[0], dark[1], dark[2]}), (std::vector<int>{0, 0, 0}));
}

// 120 columns: the wide view's window pans over the 40 beyond the 80th.
TEST_F(ViewFormats, WideXBinPans) {
    std::string cells;
    for (int line = 0; line < 2; ++line) {
        for (int column = 0; column < 120; ++column) cells += column < 80 ? "L\x07" : "R\x0F";
    }
    const std::string header = std::string("XBIN\x1A") + Le16(120) + Le16(2) + '\x10' + '\x00';
    const fs::path piece = Write("WIDE.XB", header + cells);
    View(piece, "wait:300 snap:" + (dir_ / "left.txt").string() + " Right wait:3000 snap:" +
                    (dir_ / "right.txt").string() + " Esc",
         "browser.txt");
    const std::string left = ReadFile(dir_ / "left.txt");
    const std::string right = ReadFile(dir_ / "right.txt");
    EXPECT_NE(left.find(std::string(80, 'L')), std::string::npos) << left;
    EXPECT_NE(right.find(std::string(40, 'R') + std::string(40, ' ')), std::string::npos) << right;
    EXPECT_FALSE(ScratchLeft());
}

// The PCBoard screen of the corpus shows as its ANSI piece, pixel for pixel
// (the ANSI piece has NULs where the PCBoard one has blanks).
TEST_F(ViewFormats, PcboardScreenIsItsAnsiPiece) {
    if (!fs::exists(kAnsilove / "bs-alove.pcb")) GTEST_SKIP() << "no corpus";
    fs::copy_file(kAnsilove / "bs-alove.ans", dir_ / "bs-alove.ans");
    fs::copy_file(kAnsilove / "bs-alove.pcb", dir_ / "bs-alove.pcb");
    for (const char* name : {"bs-alove.ans", "bs-alove.pcb"}) {
        const std::string keys = "wait:300 snap:" + (dir_ / (std::string(name) + ".png")).string() +
                                 " Home wait:300 snap:" + (dir_ / (std::string(name) + ".top.png")).string() + " Esc";
        View(dir_ / name, keys, std::string(name) + ".final.txt");
    }
    for (const char* snap : {".png", ".top.png"}) {
        Picture ansi;
        Picture pcboard;
        ASSERT_TRUE(ReadPicture(dir_ / ("bs-alove.ans" + std::string(snap)), ansi));
        ASSERT_TRUE(ReadPicture(dir_ / ("bs-alove.pcb" + std::string(snap)), pcboard));
        EXPECT_EQ(ansi.width, pcboard.width);
        EXPECT_TRUE(ansi.rgb == pcboard.rgb) << snap;
    }
    EXPECT_FALSE(ScratchLeft());
}

}  // namespace
}  // namespace pxtest

// px --export of the scene's other formats and with --sauce: the same
// artwork in six formats (from the corpus, skipped when it is absent), and
// small pieces made here.
#include <gtest/gtest.h>

#include <fstream>
#include <cstring>
#include <set>

#include "platform/video.h"
#include "tests/px/export_run.h"

namespace pxtest {
namespace {

namespace fs = std::filesystem;

// The corpus beside the source tree, or beside the folder that holds it.
const fs::path kAnsilove = fs::exists(PEMBRIX_SOURCE_DIR "/../shared/corpus")
                               ? fs::path(PEMBRIX_SOURCE_DIR "/../shared/corpus/ansilove")
                               : fs::path(PEMBRIX_SOURCE_DIR "/../../shared/corpus/ansilove");

std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

std::string Sauce(uint8_t dataType, uint8_t fileType, unsigned width, uint8_t flags, const std::string& font) {
    std::string record = "SAUCE00" + std::string(35 + 20 + 20, ' ') + "20260101" + std::string(4, '\0');
    record += static_cast<char>(dataType);
    record += static_cast<char>(fileType);
    record += Le16(width) + Le16(1) + Le16(0) + Le16(0);
    record += '\0';
    record += static_cast<char>(flags);
    return record + font + std::string(22 - font.size(), '\0');
}

std::vector<int> Rgb(const Picture& picture, int x, int y) {
    const uint8_t* p = picture.At(x, y);
    return {p[0], p[1], p[2]};
}

class ExportFormats : public ::testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return dir_ / name;
    }
    // The picture of in, or a failed assertion.
    Picture Export(const fs::path& in, const std::vector<std::string>& options = {}) {
        Picture picture;
        const fs::path out = dir_ / (in.filename().string() + ".png");
        last_ = RunExport(in, out, dir_ / "stderr.txt", {}, options);
        EXPECT_EQ(last_.exitCode, 0) << last_.error;
        EXPECT_TRUE(ReadPicture(out, picture)) << in;
        return picture;
    }
    std::vector<uint8_t> Cells(const fs::path& in, const std::vector<std::string>& options = {}) {
        const fs::path out = dir_ / (in.filename().string() + ".bin");
        EXPECT_EQ(RunExport(in, out, dir_ / "stderr.txt", {}, options).exitCode, 0);
        std::ifstream file(out, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    pxtest::TempDir temp_{"px-export-formats-"};
    fs::path dir_ = temp_.Path();
    ExportResult last_;
};

// The PCBoard screen is the ANSI piece, pixel for pixel and byte for byte.
TEST_F(ExportFormats, PcboardPieceIsItsAnsiPiece) {
    if (!fs::exists(kAnsilove / "bs-alove.pcb")) GTEST_SKIP() << "no corpus";
    const Picture ansi = Export(kAnsilove / "bs-alove.ans");
    const Picture pcboard = Export(kAnsilove / "bs-alove.pcb");
    ASSERT_EQ(ansi.width, 640);
    ASSERT_EQ(ansi.height, 59 * 16);
    EXPECT_EQ(pcboard.width, ansi.width);
    EXPECT_EQ(pcboard.height, ansi.height);
    EXPECT_TRUE(pcboard.rgb == ansi.rgb);
    EXPECT_EQ(ReadFile(dir_ / "bs-alove.pcb.png"), ReadFile(dir_ / "bs-alove.ans.png"));
}

// The XBin and the ADF hold the ANSI piece's cells (blanks as NULs or
// spaces) in its palette, with fonts of their own that differ from the ROM
// font only in glyphs the piece draws black on black: the pictures are the
// ANSI piece's, pixel for pixel.
TEST_F(ExportFormats, XBinAndAdfPiecesAreTheAnsiPiece) {
    if (!fs::exists(kAnsilove / "bs-alove.xb")) GTEST_SKIP() << "no corpus";
    const std::vector<uint8_t> ansiCells = Cells(kAnsilove / "bs-alove.ans");
    const Picture ansi = Export(kAnsilove / "bs-alove.ans");
    struct Piece {
        const char* name;
        std::size_t fontAt;
    };
    for (const Piece piece : {Piece{"bs-alove.xb", 11 + 48}, Piece{"bs-alove.adf", 1 + 192}}) {
        SCOPED_TRACE(piece.name);
        const std::vector<uint8_t> cells = Cells(kAnsilove / piece.name);
        ASSERT_EQ(cells.size(), ansiCells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const bool blankAlike = i % 2 == 0 && (cells[i] | 0x20) == 0x20 && (ansiCells[i] | 0x20) == 0x20;
            ASSERT_TRUE(cells[i] == ansiCells[i] || blankAlike) << "byte " << i;
        }
        // The font is the piece's own, not the ROM's.
        const std::string file = ReadFile(kAnsilove / piece.name);
        EXPECT_NE(std::memcmp(file.data() + piece.fontAt, pc::VideoFont16(), 256 * 16), 0);
        const Picture picture = Export(kAnsilove / piece.name);
        ASSERT_EQ(picture.width, ansi.width);
        ASSERT_EQ(picture.height, ansi.height);
        EXPECT_TRUE(picture.rgb == ansi.rgb);
    }
}

// The Tundra piece keeps its 24-bit colours: AB00ABh, not the text
// palette's AA00AAh.
TEST_F(ExportFormats, TundraPieceInItsOwnColours) {
    if (!fs::exists(kAnsilove / "bs-alove.tnd")) GTEST_SKIP() << "no corpus";
    const Picture picture = Export(kAnsilove / "bs-alove.tnd");
    ASSERT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 60 * 16);  // its last shades one line lower than the ANSI piece has them
    std::set<std::vector<int>> colours;
    for (int y = 0; y < picture.height; y += 2) {
        for (int x = 0; x < picture.width; ++x) colours.insert(Rgb(picture, x, y));
    }
    EXPECT_EQ(colours.count({0xAB, 0x00, 0xAB}), 1u);
    EXPECT_EQ(colours.count({0xAA, 0x00, 0xAA}), 0u);
}

// A two-cell XBin with its own palette and an 8-line font whose glyph 1 is
// its top row only, in 512-character mode: attribute bit 3 picks glyph 257.
TEST_F(ExportFormats, XBinOwnPaletteAndFont) {
    std::string palette(48, '\0');
    palette[1 * 3] = 63;      // colour 1: red
    palette[9 * 3 + 2] = 63;  // colour 9: blue
    std::string font(8 * 512, '\0');
    font[1 * 8] = '\xFF';
    font[(256 + 1) * 8 + 7] = '\xFF';
    const std::string header = std::string("XBIN\x1A") + Le16(2) + Le16(1) + '\x08' + '\x1B';
    const Picture picture = Export(Write("TWO.XB", header + palette + font + "\x01\x01\x01\x09"));
    ASSERT_EQ(picture.width, 16);
    ASSERT_EQ(picture.height, 8);
    EXPECT_EQ(Rgb(picture, 0, 0), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(Rgb(picture, 0, 1), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Rgb(picture, 8, 0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Rgb(picture, 8, 7), (std::vector<int>{0, 0, 255}));
}

// More than 256 exact colours: the picture keeps every one.
TEST_F(ExportFormats, TundraBeyondAPalette) {
    std::string art = "\x18TUNDRA24";
    for (int i = 0; i < 300; ++i) {
        art += "\x04 ";
        art += std::string{'\0', static_cast<char>(i & 0xFF), static_cast<char>(i >> 8), '\x10'};
    }
    const Picture picture = Export(Write("MANY.TND", art));
    ASSERT_EQ(picture.height, 4 * 16);
    EXPECT_EQ(Rgb(picture, 0, 0), (std::vector<int>{0, 0, 0x10}));
    EXPECT_EQ(Rgb(picture, 8 * 299 % 640, (299 / 80) * 16), (std::vector<int>{43, 1, 0x10}));
}

// --sauce: the width, the letter spacing, the aspect ratio and the iCE flag
// of the record; without it, the picture PX shows.
TEST_F(ExportFormats, SauceWidthSpacingAspectAndIce) {
    // 100 cells, then a blinking lower half block on red (its top half the
    // background).
    const std::string art = std::string(100, 'A') + "\r\n\x1b[5;41m\xDC\x1b[0m";
    const fs::path wide = Write("WIDE.ANS", art + "\x1A" + Sauce(1, 1, 132, 0x04 | 0x08, "IBM VGA"));
    const Picture followed = Export(wide, {"--sauce"});
    EXPECT_EQ(followed.width, 132 * 9);
    // 9-dot cells on a 4:3 screen: 720x400 shown as 720x540, x1.35.
    EXPECT_EQ(followed.height, 2 * 16 * 27 / 20);
    EXPECT_EQ(Rgb(followed, 4, (16 + 2) * 27 / 20), (std::vector<int>{170, 0, 0}));  // no iCE: dark red

    const Picture plain = Export(wide);
    EXPECT_EQ(plain.width, 640);
    EXPECT_EQ(plain.height, 3 * 16);  // wrapped at 80
    EXPECT_EQ(Rgb(plain, 4, 2 * 16 + 2), (std::vector<int>{255, 85, 85}));

    const fs::path ice = Write("ICE.ANS", art + "\x1A" + Sauce(1, 1, 132, 0x01 | 0x02, "IBM VGA"));
    const Picture iced = Export(ice, {"--nine-dot", "--sauce"});
    EXPECT_EQ(iced.width, 132 * 8);
    EXPECT_EQ(Rgb(iced, 4, 16 + 2), (std::vector<int>{255, 85, 85}));
}

TEST_F(ExportFormats, SauceBinWidthAndFonts) {
    std::string cells;
    for (int i = 0; i < 40 * 2; ++i) cells += "\xDB\x0F";
    const fs::path bin = Write("NARROW.BIN", cells + "\x1A" + Sauce(5, 20, 0, 0x01, "IBM VGA50"));
    const Picture followed = Export(bin, {"--sauce"});
    EXPECT_EQ(followed.width, 40 * 8);
    EXPECT_EQ(followed.height, 2 * 8);
    EXPECT_EQ(last_.error, "");

    // Binary text by its record under another extension needs no option.
    const fs::path other = Write("NARROW.DAT", cells + "\x1A" + Sauce(5, 20, 0, 0x01, "IBM VGA50"));
    EXPECT_EQ(Export(other).width, 40 * 8);

    const fs::path amiga = Write("AMIGA.BIN", cells + "\x1A" + Sauce(5, 20, 0, 0x01, "Amiga Topaz 1"));
    const Picture fallback = Export(amiga, {"--sauce"});
    EXPECT_EQ(fallback.height, 2 * 16);
    EXPECT_NE(last_.error.find("Amiga Topaz 1"), std::string::npos) << last_.error;

    // Built into the program: no console font is read at run time.
    const fs::path ega = Write("EGA.BIN", cells + "\x1A" + Sauce(5, 20, 0, 0x01, "IBM EGA 850"));
    EXPECT_EQ(Export(ega, {"--sauce"}).height, 2 * 14);
    EXPECT_EQ(last_.error, "");
}

// The look options over what a piece says: the width, iCE colours, the
// font and the aspect ratio; and the SAUCE flags only where they mean
// something (an ADF keeps its iCE colours over TFlags 0).
TEST_F(ExportFormats, LookOptionsOverThePiece) {
    // 100 cells, then a lower half block on red with attribute bit 7 (its
    // top half a bright red background with iCE colours).
    const fs::path ansi = Write("LOOK.ANS", std::string(100, 'A') + "\r\n\x1b[5;41m\xDC\x1b[0m");
    std::string adfPalette(192, '\0');
    for (int i = 0; i < 192; ++i) adfPalette[i] = static_cast<char>(i % 3 == 0 ? (i / 3) % 64 : 0);
    // A space on background 12 (bit 7 set), as an ADF that says TFlags 0.
    const fs::path adf = Write("FLAGS.ADF", "\x01" + adfPalette + std::string(4096, '\0') + " \xC0" + "\x1A" +
                                                 Sauce(1, 1, 80, 0x00, ""));
    // An XBin that blinks: no non-blink flag, the same cell.
    const fs::path xbin = Write("BLINK.XB", std::string("XBIN\x1A") + Le16(1) + Le16(1) + '\x10' + '\x00' + " \xC0");
    struct Case {
        const char* name;
        fs::path piece;
        std::vector<std::string> options;
        int width;
        int height;
        int x, y;          // a pixel of the space on a bit-7 background
        std::vector<int> rgb;
    };
    const std::vector<Case> cases = {
        {"as PX shows it", ansi, {}, 640, 3 * 16, 2, 2 * 16 + 2, {255, 85, 85}},
        {"--columns 40", ansi, {"--columns", "40"}, 320, 4 * 16, 2, 3 * 16 + 2, {255, 85, 85}},
        {"--no-ice", ansi, {"--no-ice"}, 640, 3 * 16, 2, 2 * 16 + 2, {170, 0, 0}},
        {"--font, 8 lines", ansi, {"--font", "IBM VGA50 866"}, 640, 3 * 8, 2, 2 * 8 + 1, {255, 85, 85}},
        // 48 rows x1.2 and x1.35, rounded: 57.6 and 64.8.
        {"--aspect, 8 dots: x1.2", ansi, {"--aspect"}, 640, 58, 2, (2 * 16 + 2) * 6 / 5, {255, 85, 85}},
        {"--aspect, 9 dots: x1.35", ansi, {"--aspect", "--nine-dot"}, 720, 65, 2, (2 * 16 + 2) * 27 / 20,
         {255, 85, 85}},
        // Colour 12 is palette entry 60: red 60 of 63.
        {"ADF, TFlags 0 followed: iCE kept", adf, {"--sauce"}, 640, 16, 2, 8, {243, 0, 0}},
        {"XBin without the non-blink flag", xbin, {}, 8, 16, 2, 8, {170, 0, 0}},
        {"XBin with --ice", xbin, {"--ice"}, 8, 16, 2, 8, {255, 85, 85}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture picture = Export(c.piece, c.options);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        if (picture.width > c.x && picture.height > c.y) {
            EXPECT_EQ(Rgb(picture, c.x, c.y), c.rgb);
        }
    }
    // SAUCE widths from 1 to 1024 columns, below 80 too.
    for (const unsigned columns : {40u, 132u, 1024u}) {
        const fs::path wide = Write("W" + std::to_string(columns) + ".ANS", std::string(50, 'W') + "\x1A" +
                                                                           Sauce(1, 1, columns, 0x02, ""));
        EXPECT_EQ(Export(wide, {"--sauce"}).width, static_cast<int>(columns) * 8) << columns;
    }
}

TEST_F(ExportFormats, LookOptionsGivenWronglyAreRefused) {
    const fs::path ansi = Write("ART.ANS", "Art");
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--columns", "0"}, {"--columns", "1025"}, {"--columns", "wide"}, {"--columns"},
          {"--font", "Amiga Topaz 1"}, {"--font", "IBM VGA 999"}, {"--ice", "--no-ice"}, {"--sauce", "--sauce"}}) {
        std::string words;
        for (const std::string& word : options) words += word + " ";
        const fs::path out = dir_ / "refused.png";
        const ExportResult result = RunExport(ansi, out, dir_ / "stderr.txt", {}, options);
        EXPECT_EQ(result.exitCode, 2) << words;
        EXPECT_NE(result.error.find("usage: px --export"), std::string::npos) << words << result.error;
        EXPECT_FALSE(fs::exists(out)) << words;
    }
}

}  // namespace
}  // namespace pxtest


// One piece, one picture, whichever way it is asked for: PX's viewer (a
// snap of its screen), the single export, the thumbnail and the collection
// export draw each format alike. The pieces are made here, one screen each
// (25 lines), so that the viewer shows all of a piece at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/px/export_run.h"
#include "tests/px/pcx_fixture.h"

namespace pxtest {
namespace {

namespace fs = std::filesystem;

std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// Cells of a pattern every format can hold: shades, blocks and letters in
// every colour, bright backgrounds (attribute bit 7) included.
std::string PatternCells(int columns, int lines) {
    std::string cells;
    const char characters[] = {'\xB0', '\xB1', '\xB2', '\xDB', '\xDC', 'A', 'x', ' '};
    for (int line = 0; line < lines; ++line) {
        for (int column = 0; column < columns; ++column) {
            cells += characters[(line + column) % 8];
            cells += static_cast<char>((column * 7 + line * 13) & 0xFF);
        }
    }
    return cells;
}

// A palette of 16 colours in DAC values, unlike the text colours.
std::string Palette() {
    std::string palette;
    for (int c = 0; c < 16; ++c) {
        for (int k = 0; k < 3; ++k) palette += static_cast<char>((c * 4 + k * 21) % 64);
    }
    return palette;
}

// An 8x16 font: each glyph its code's bits on rows 2 to 13.
std::string Font() {
    std::string font;
    for (int glyph = 0; glyph < 256; ++glyph) {
        for (int row = 0; row < 16; ++row) font += static_cast<char>(row >= 2 && row < 14 ? glyph ^ (row * 17) : 0);
    }
    return font;
}

std::string Sauce(uint8_t dataType, uint8_t fileType) {
    std::string record = "SAUCE00" + std::string(35 + 20 + 20, ' ') + "20260101" + std::string(4, '\0');
    record += static_cast<char>(dataType);
    record += static_cast<char>(fileType);
    record += Le16(0) + Le16(25) + Le16(0) + Le16(0);
    record += '\0';
    record += '\0';
    return "\x1A" + record + std::string(22, '\0');
}

std::string XBin() {
    // Palette, font, non-blink (iCE colours).
    return "XBIN\x1A" + Le16(80) + Le16(25) + '\x10' + '\x0B' + Palette() + Font() + PatternCells(80, 25);
}

// An XBin that blinks (no non-blink flag): its cells of bit 7 are blanks,
// the same in either blink phase, on a dark background.
std::string BlinkingXBin() {
    std::string cells = PatternCells(80, 25);
    for (std::size_t i = 0; i < cells.size(); i += 2) {
        if (cells[i + 1] & 0x80) cells[i] = ' ';
    }
    return "XBIN\x1A" + Le16(80) + Le16(25) + '\x10' + '\x03' + Palette() + Font() + cells;
}

std::string Adf() {
    std::string palette(192, '\0');
    const std::string sixteen = Palette();
    const int registers[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (int c = 0; c < 16; ++c) palette.replace(registers[c] * 3, 3, sixteen.substr(c * 3, 3));
    return "\x01" + palette + Font() + PatternCells(80, 25);
}

// iCE Draw: the window 0,0 to 79,24; each line's first cell repeated in a
// run over its first ten columns.
std::string Idf(const char* version) {
    std::string cells;
    const std::string pattern = PatternCells(80, 25);
    for (int line = 0; line < 25; ++line) {
        cells += std::string("\x01\x00", 2) + Le16(10) + pattern.substr(line * 160, 2);
        cells += pattern.substr(line * 160 + 20, 140);
    }
    return std::string("\x04") + version + Le16(0) + Le16(0) + Le16(79) + Le16(24) + cells + Font() + Palette();
}

// Tundra: every cell a character in a new foreground and background, the
// colours those the text colours show exactly.
std::string Tundra() {
    const uint32_t colours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    std::string art = "\x18TUNDRA24";
    const std::string pattern = PatternCells(80, 25);
    for (std::size_t i = 0; i < pattern.size(); i += 2) {
        const uint8_t attribute = static_cast<uint8_t>(pattern[i + 1]);
        art += '\x06';
        art += pattern[i] == '\x01' ? 'x' : pattern[i];
        art += Be32(colours[attribute & 15]) + Be32(colours[attribute >> 4]);
    }
    return art;
}

// A 320x200 image in 256 colours: bands of colours.
std::string Pcx() {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) pixels.push_back(static_cast<uint8_t>(x / 20 + (y / 25) * 16));
    }
    return Pcx256(PcxFields{}, EncodeRuns(pixels));
}

std::string Ansi() {
    std::string art;
    for (int line = 0; line < 25; ++line) {
        art += "\x1b[0;" + std::to_string(30 + line % 8) + ";" + std::to_string(40 + (line / 3) % 8) + "m";
        if (line % 2 == 0) art += "\x1b[1m";
        if (line % 4 == 0) art += "\x1b[5m";
        art += std::string(79, "\xB0\xB1\xB2\xDB"[line % 4]) + (line < 24 ? "\r\n" : "");
    }
    return art;
}

struct PieceCase {
    const char* name;
    std::string bytes;
    int width;   // of the export's picture (8-dot cells)
    int height;
    int shown;   // the width of it the viewer's 80 columns show
    // The format's own rule for iCE colours is in force in the viewer over
    // the user's setting (/I:OFF).
    bool ownIce = false;
};

std::vector<PieceCase> Cases() {
    return {
        {"piece.ans", Ansi(), 640, 400, 640},
        {"screen.bin", PatternCells(160, 25), 1280, 400, 640},
        {"image.pcx", Pcx(), 320, 200, 320},
        {"piece.xb", XBin(), 640, 400, 640, true},
        {"blinking.xb", BlinkingXBin(), 640, 400, 640, true},
        {"piece.adf", Adf(), 640, 400, 640, true},
        {"new.idf", Idf("1.4"), 640, 400, 640, true},
        {"old.idf", Idf("1.3"), 640, 400, 640, true},
        {"piece.tnd", Tundra(), 640, 400, 640},
        {"narrow.xyz", PatternCells(40, 25) + Sauce(5, 20), 320, 400, 320},
    };
}

// The first differing pixel of rows [0, height) of the left `width`
// pixels, or "".
std::string FirstDifference(const Picture& a, const Picture& b, int width, int height) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!std::equal(a.At(x, y), a.At(x, y) + 3, b.At(x, y))) {
                return "x " + std::to_string(x) + ", y " + std::to_string(y);
            }
        }
    }
    return "";
}

TEST(PieceEntryPoints, EveryFormatIsOnePictureEverywhere) {
    const TempDir temp("px-entry-points-");
    const fs::path in = temp.Path() / "in";
    fs::create_directories(in);
    const std::vector<PieceCase> cases = Cases();
    // One worker draws them all in turn, so that nothing one piece leaves in
    // the worker's machine (a PCX's graphics mode) reaches the next.
    std::vector<std::string> collection = {kPxBinary, "--export", "--jobs", "1", "--thumbnails", "4096"};
    for (const PieceCase& c : cases) {
        std::ofstream(in / c.name, std::ios::binary) << c.bytes;
        collection.push_back((in / c.name).string());
    }
    const fs::path out = temp.Path() / "out";
    collection.push_back(out.string() + "/");
    ASSERT_EQ(RunProgram(collection, temp.Path() / "collection.txt"), 0) << ReadFile(temp.Path() / "collection.txt");

    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path piece = in / c.name;
        const fs::path exported = temp.Path() / (std::string(c.name) + ".png");
        const fs::path thumbnail = temp.Path() / (std::string(c.name) + ".thumb.png");
        const fs::path snap = temp.Path() / (std::string(c.name) + ".snap.png");
        const ExportResult single = RunExport(piece, exported, temp.Path() / "stderr.txt");
        ASSERT_EQ(single.exitCode, 0) << single.error;
        ASSERT_EQ(RunProgram({kPxBinary, "--thumbnail", "4096", piece.string(), thumbnail.string()}), 0);
        RunProgram({kPxBinary, "--headless", "--keys", "wait:2000 snap:" + snap.string() + " Esc", "--",
                    piece.string()});
        const fs::path snapIceOff = temp.Path() / (std::string(c.name) + ".ice-off.png");
        if (c.ownIce) {
            RunProgram({kPxBinary, "--headless", "--keys", "wait:2000 snap:" + snapIceOff.string() + " Esc", "--",
                        piece.string(), "/I:OFF"});
        }

        Picture picture;
        ASSERT_TRUE(ReadPicture(exported, picture));
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        // A screen high, the thumbnail is the whole picture, never larger.
        Picture small;
        ASSERT_TRUE(ReadPicture(thumbnail, small));
        ASSERT_EQ(small.width, picture.width);
        ASSERT_EQ(small.height, picture.height);
        EXPECT_EQ(FirstDifference(small, picture, picture.width, picture.height), "") << "the thumbnail";
        // The collection's outputs are these, byte for byte.
        EXPECT_EQ(ReadFile(out / (std::string(c.name) + ".png")), ReadFile(exported));
        EXPECT_EQ(ReadFile(out / (std::string(c.name) + ".thumb.png")), ReadFile(thumbnail));
        // The viewer's screen, as far as its 80 columns reach.
        Picture seen;
        ASSERT_TRUE(ReadPicture(snap, seen));
        ASSERT_GE(seen.width, c.shown);
        ASSERT_EQ(seen.height, c.height);
        EXPECT_EQ(FirstDifference(seen, picture, c.shown, c.height), "") << "the viewer";
        if (c.ownIce) {
            ASSERT_TRUE(ReadPicture(snapIceOff, seen));
            EXPECT_EQ(FirstDifference(seen, picture, c.shown, c.height), "") << "the viewer, /I:OFF";
        }
    }
}

}  // namespace
}  // namespace pxtest

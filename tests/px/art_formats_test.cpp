// The readers of XBin, ADF, IDF and TundraDraw, the PCBoard and Avatar
// translators, the SAUCE record and the recognition of a file's format, on
// small pieces built here from the formats' descriptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "px/formats/art_formats.h"
#include "px/formats/fonts.h"
#include "px/formats/piece.h"
#include "platform/video.h"

namespace {

using px::ArtCanvas;
using px::ArtFormat;

// Keeps the string's full length, zero bytes included. A literal turned into std::string from a
// bare pointer stops at its first zero, so inputs with zeros in them are built with a length, as
// std::string("\x01\x00", 2), or through Le16 and Be32.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Low byte first, always two characters even when one is zero: 132 gives 84h 00h. Only the low 16
// bits of the value survive.
std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
// High byte first, the order of the TundraDraw positions and colours: FFAB00ABh gives FFh ABh 00h
// ABh.
std::string Be32(unsigned v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A SAUCE record (with the end-of-file mark before it) for the given data
// and file type, width, flags and font name.
std::string Sauce(uint8_t dataType, uint8_t fileType, unsigned width, uint8_t flags, const std::string& font,
                  uint8_t comments = 0) {
    // The string starts at the signature itself, so callers write the 1Ah in front of it. The
    // parts add up to 128 bytes: 7 + 75 + 8 + 4 + 2 + 8 + 2 + 22. A field changed in length here
    // shifts the ones after it.
    std::string record = "SAUCE00";
    record += std::string(35 + 20 + 20, ' ') + "20260101" + std::string(4, '\0');
    record += static_cast<char>(dataType);
    record += static_cast<char>(fileType);
    // The width goes into the first of four 16-bit fields. Binary text does not use it: its width
    // travels in the file type, as half the number of columns.
    record += Le16(width) + Le16(25) + Le16(0) + Le16(0);
    record += static_cast<char>(comments);
    record += static_cast<char>(flags);
    // The font name may have at most 22 characters. The subtraction is unsigned, so a longer name
    // would ask for a huge run of zeros.
    record += font + std::string(22 - font.size(), '\0');
    return record;
}

// The cells of a canvas as "c/aa c/aa ...", a row at a time.
std::string CellsOf(const ArtCanvas& canvas) {
    // The text form lets one comparison check characters, attributes and row breaks together, and
    // a failure prints readably.
    std::string text;
    static const char* hex = "0123456789ABCDEF";
    // A cell is two bytes, character then attribute, so i / 2 is the cell's number. An empty
    // canvas never enters the loop, and a column count of 0 is then never used as a divisor.
    for (std::size_t i = 0; i < canvas.cells.size(); i += 2) {
        // With 2 columns, cell 2 starts the second row (2 % 2 is 0) and gets the bar, while cells
        // 1 and 3 get a plain space. The very first cell gets no separator.
        if (i > 0) text += (i / 2) % canvas.columns == 0 ? " | " : " ";
        const uint8_t c = canvas.cells[i];
        // Bytes outside printable ASCII become a question mark, so B0h with attribute 19h reads
        // "?/19". An expectation with "?" therefore does not tell which character was there.
        text += (c >= 32 && c < 127) ? std::string(1, static_cast<char>(c)) : "?";
        text += '/';
        text += hex[canvas.cells[i + 1] >> 4];
        text += hex[canvas.cells[i + 1] & 15];
    }
    return text;
}

// Eleven bytes: five of signature, two each for width and height, then font height and flags.
// Palette, font and cells follow in that order, as far as the flags announce them.
std::string XBinHeader(unsigned width, unsigned height, uint8_t fontSize, uint8_t flags) {
    return std::string("XBIN\x1A") + Le16(width) + Le16(height) + static_cast<char>(fontSize) +
           static_cast<char>(flags);
}

// For a refused file the cells field is not looked at, so it stays empty in those cases.
struct XBinCase {
    const char* name;
    std::string bytes;
    bool accepted;
    std::string cells;
};

// Runs: 00 n raw cells, 01 one character and n attributes, 10 one
// attribute and n characters, 11 one cell n times; n is the low six bits
// plus one.
TEST(XBin, CellsRawAndInRuns) {
    // Tracing two run bytes: 42h is 01 000010, one character with three attributes, so X takes 01,
    // 02 and 03. C3h is 11 000011, one cell four times, which fills the 2 x 2 picture across the
    // row end. Literals are split, as in "A\x1F" "B", because a hex escape would otherwise swallow
    // the B as a further digit.
    const std::vector<XBinCase> cases = {
        {"raw cells", XBinHeader(2, 1, 16, 0) + "A\x1F" "B\x2E", true, "A/1F B/2E"},
        {"raw, cut short: the rest blank", XBinHeader(3, 1, 16, 0) + "A\x1F" "B", true, "A/1F  /07  /07"},
        {"no compression run", XBinHeader(2, 1, 16, 0x04) + "\x01" "A\x1F" "B\x2E", true, "A/1F B/2E"},
        {"character run", XBinHeader(3, 1, 16, 0x04) + "\x42" "X\x01\x02\x03", true, "X/01 X/02 X/03"},
        {"attribute run", XBinHeader(3, 1, 16, 0x04) + "\x82\x4E" "abc", true, "a/4E b/4E c/4E"},
        {"both run, two lines", XBinHeader(2, 2, 16, 0x04) + "\xC3\xB0\x19", true, "?/19 ?/19 | ?/19 ?/19"},
        {"runs beyond the picture are cut", XBinHeader(2, 1, 16, 0x04) + "\xC9" "Z\x07", true, "Z/07 Z/07"},
        {"run cut short", XBinHeader(3, 1, 16, 0x04) + "\x02" "A\x1F" "B", true, "A/1F  /07  /07"},
        {"height beyond the data: the lines it holds", XBinHeader(2, 60000, 16, 0) + "A\x1F", true, "A/1F  /07"},
        {"no image", XBinHeader(0, 0, 16, 0), true, ""},
        {"font size 0 with a font", XBinHeader(1, 1, 0, 0x02) + "A\x07", false, ""},
        {"font of 33 lines", XBinHeader(1, 1, 33, 0x02), false, ""},
        {"palette cut short", XBinHeader(1, 1, 16, 0x01) + std::string(20, '\0'), false, ""},
        {"not XBin", "XBIM\x1A" + std::string(20, '\0'), false, ""},
    };
    // A wrong verdict ends the whole test through ASSERT, so later cases do not run. A wrong cell
    // only records a failure and the loop goes on.
    for (const XBinCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = Bytes(c.bytes);
        // A new canvas for each case, so cells left by an earlier picture cannot make a later one
        // pass.
        ArtCanvas canvas;
        ASSERT_EQ(px::ReadXBin(bytes.data(), bytes.size(), canvas), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(CellsOf(canvas), c.cells);
        }
    }
}

// With all the optional parts present, a part read at the wrong offset or length would put wrong
// bytes in the one cell at the end.
TEST(XBin, PaletteFontAndFlags) {
    std::string palette;
    // Each value equals its index, except FFh at index 3. Palette values have six bits, so FFh
    // must come out as 3Fh while index 2 stays 2.
    for (int i = 0; i < 48; ++i) palette += static_cast<char>(i == 3 ? 0xFF : i);  // top bits dropped
    const std::string font(8 * 512, '\x81');
    const std::vector<uint8_t> bytes =
        Bytes(XBinHeader(1, 1, 8, 0x01 | 0x02 | 0x08 | 0x10) + palette + font + "A\x9F");
    ArtCanvas canvas;
    ASSERT_TRUE(px::ReadXBin(bytes.data(), bytes.size(), canvas));
    EXPECT_TRUE(canvas.ownPalette);
    EXPECT_EQ(canvas.palette[2], 2);
    EXPECT_EQ(canvas.palette[3], 0x3F);
    EXPECT_EQ(canvas.fontHeight, 8);
    EXPECT_TRUE(canvas.font512);
    EXPECT_EQ(canvas.font.size(), 8u * 512u);
    EXPECT_TRUE(canvas.iceColours);
    EXPECT_EQ(CellsOf(canvas), "A/9F");

    // Without the non-blink flag bit 7 blinks; the SAUCE record is not a cell.
    const std::vector<uint8_t> blinking = Bytes(XBinHeader(2, 1, 16, 0) + "A\x9F" "\x1A" + Sauce(6, 0, 2, 0, ""));
    // The same canvas is read into again: iceColours is still true from the first file and the
    // reader has to clear it. The picture is two cells wide but holds one cell before the 1Ah, so
    // the second must be blank in 07h rather than made of the record's bytes.
    ASSERT_TRUE(px::ReadXBin(blinking.data(), blinking.size(), canvas));
    EXPECT_FALSE(canvas.iceColours);
    EXPECT_EQ(CellsOf(canvas), "A/9F  /07");
}

// The 64-colour palette is seen through the registers a text mode uses:
// colour 6 is entry 20, colours 8 to 15 entries 56 to 63.
TEST(Adf, PaletteThroughTheTextRegistersAndEightyColumns) {
    // The three values of entry n are all n, so a colour in the canvas shows directly which of the
    // 64 entries it was taken from.
    std::string palette;
    for (int entry = 0; entry < 64; ++entry) palette += std::string(3, static_cast<char>(entry));
    const std::string font(4096, '\0');
    const std::vector<uint8_t> bytes = Bytes("\x01" + palette + font + "A\x1F" "B");
    ArtCanvas canvas;
    ASSERT_TRUE(px::ReadAdf(bytes.data(), bytes.size(), canvas));
    // The file built here states no width. The reader supplies the 80 columns, and the number of
    // lines follows from the amount of cell data.
    EXPECT_EQ(canvas.columns, 80);
    EXPECT_EQ(canvas.lines, 1u);
    EXPECT_EQ(canvas.palette[5 * 3], 5);
    EXPECT_EQ(canvas.palette[6 * 3], 20);
    EXPECT_EQ(canvas.palette[7 * 3], 7);
    // Three bytes to a colour, so colour 8 starts at byte 24. A plain copy of the first 16 entries
    // would give 8 here instead of 56.
    EXPECT_EQ(canvas.palette[8 * 3], 56);
    EXPECT_EQ(canvas.palette[15 * 3], 63);
    EXPECT_EQ(canvas.font.size(), 4096u);
    // The lone B has no attribute byte and does not count as a cell, so the row goes on blank
    // after the A. Three cells in text form take 14 characters: 3 x 4 and two spaces.
    EXPECT_EQ(CellsOf(canvas).substr(0, 14), "A/1F  /07  /07");

    // Version byte and palette are whole, but only 100 of the 4096 font bytes are there. The
    // canvas may hold anything after a refusal, so only the result is checked.
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 1 + 192 + 100);
    EXPECT_FALSE(px::ReadAdf(cut.data(), cut.size(), canvas));
}

// Header, cells with runs (0001h, a count, the cell), font and palette at
// the end; the width is X2 - X1 + 1.
TEST(Idf, RunsWidthFontAndPalette) {
    // Falling values make the first one 47, which a palette left at zero or read from the wrong
    // place would not show.
    std::string palette;
    for (int i = 0; i < 48; ++i) palette += static_cast<char>(47 - i);
    const std::string font(4096, '\x18');
    // Version 1.3, the one real files carry, is laid out as 1.4 is.
    const std::vector<uint8_t> older = Bytes(std::string("\x04" "1.3") + Le16(0) + Le16(0) + Le16(0) + Le16(0) +
                                             "Q\x0F" + font + palette);
    ArtCanvas canvas;
    ASSERT_TRUE(px::ReadIdf(older.data(), older.size(), canvas));
    EXPECT_EQ(CellsOf(canvas), "Q/0F");
    // The four numbers are X1, Y1, X2 and Y2, both ends included: 0 to 2 is three columns, 0 to 1
    // is two lines.
    const std::string header = std::string("\x04" "1.4") + Le16(0) + Le16(0) + Le16(2) + Le16(1);
    // One plain cell, a run of four and another plain cell make the six cells of a 3 x 2 picture.
    // The run starts in the first row and goes on into the second, so runs must not stop at a row
    // end.
    const std::string cells = std::string("A\x1F") + std::string("\x01\x00", 2) + Le16(4) + "x\x4E" + "Z\x07";
    const std::vector<uint8_t> bytes = Bytes(header + cells + font + palette);
    ASSERT_TRUE(px::ReadIdf(bytes.data(), bytes.size(), canvas));
    EXPECT_EQ(canvas.columns, 3);
    EXPECT_EQ(CellsOf(canvas), "A/1F x/4E x/4E | x/4E x/4E Z/07");
    EXPECT_EQ(canvas.palette[0], 47);
    EXPECT_EQ(canvas.font[0], 0x18);

    // Font and palette are found from the end of the file and take 4096 + 48 bytes. Without them
    // the file is shorter than that, and it must be refused rather than have its cells taken for a
    // font.
    const std::vector<uint8_t> noTrailer = Bytes(header + cells);
    EXPECT_FALSE(px::ReadIdf(noTrailer.data(), noTrailer.size(), canvas));
}

// Characters at the cursor, 80 to a line; code 1 moves to a row and column;
// 2, 4 and 6 draw a character in a new foreground, background or both.
TEST(Tundra, ExactColoursAndTheirNearestAttributes) {
    // The signature is the byte 18h and eight letters and digits. The test below that changes only
    // its last digit must be refused.
    const std::string header = "\x18TUNDRA24";
    // Row and column count from 0: row 1, column 78 is the last place but one on the second line.
    // That leaves room for d and e and no more.
    const std::string move = "\x01" + Be32(1) + Be32(78);
    // Foreground comes before background after code 6. The first colour has FFh in its top byte,
    // which must not reach the stored colour: it is expected back as AB00ABh. Code and character
    // stand in separate literals, since b, c and d are hex digits.
    const std::string body = "a" + std::string("\x02") + "b" + Be32(0xFFAB00AB) + "\x04" "c" + Be32(0x00001000) +
                             move + "\x06" "d" + Be32(0xFFFF55) + Be32(0xAA0000) + "e";
    const std::vector<uint8_t> bytes = Bytes(header + body);
    ArtCanvas canvas;
    ASSERT_TRUE(px::ReadTundra(bytes.data(), bytes.size(), canvas));
    ASSERT_EQ(canvas.columns, 80);
    // Filling the last column must not open a third line by itself.
    ASSERT_EQ(canvas.lines, 2u);  // "e" in the last column of the second line
    EXPECT_EQ(canvas.cells[0], 'a');
    EXPECT_EQ(canvas.cells[1], 0x07);
    EXPECT_EQ(canvas.cells[3], 0x05);  // AB00AB is nearest magenta
    // Two exact colours are kept for each cell, foreground then background: index 2 is the
    // foreground of cell 1, index 5 the background of cell 2.
    EXPECT_EQ(canvas.trueColours[2], 0xAB00ABu);
    EXPECT_EQ(canvas.trueColours[5], 0x001000u);
    EXPECT_EQ(canvas.cells[(80 + 78) * 2], 'd');
    // Yellow is colour Eh and red is 4, with the background in the high half of the attribute,
    // hence 4Eh.
    EXPECT_EQ(canvas.cells[(80 + 78) * 2 + 1], 0x4E);
    EXPECT_EQ(canvas.cells[(80 + 79) * 2], 'e');
    EXPECT_EQ(canvas.cells[(80 + 79) * 2 + 1], 0x4E);  // the colours stay
    EXPECT_EQ(canvas.trueColours[(80 + 79) * 2], 0xFFFF55u);

    // Blank lines on black at the end are dropped; one on blue is not.
    const std::string blanks = "\x01" + Be32(5) + Be32(0) + "  ";
    const std::vector<uint8_t> trailing = Bytes(header + "a" + blanks);
    ASSERT_TRUE(px::ReadTundra(trailing.data(), trailing.size(), canvas));
    EXPECT_EQ(canvas.lines, 1u);
    // A space on blue is visible, so it counts as picture. It stands in row 5 counted from 0,
    // which makes six lines.
    const std::vector<uint8_t> blue = Bytes(header + "a" + "\x01" + Be32(5) + Be32(0) + "\x04 " + Be32(0xAA));
    ASSERT_TRUE(px::ReadTundra(blue.data(), blue.size(), canvas));
    EXPECT_EQ(canvas.lines, 6u);

    // The colour of b has one byte of its four. The file is still accepted and keeps what came
    // before, but b itself is not drawn.
    const std::vector<uint8_t> cut = Bytes(header + "a\x02" "b\xFF");
    ASSERT_TRUE(px::ReadTundra(cut.data(), cut.size(), canvas));
    EXPECT_EQ(canvas.cells[0], 'a');
    EXPECT_EQ(canvas.cells[2], ' ');
    const std::vector<uint8_t> other = Bytes("\x18TUNDRA25");
    EXPECT_FALSE(px::ReadTundra(other.data(), other.size(), canvas));
}

// The output is compared whole, so the escape sequences must match in form and not just in effect.
struct StreamCase {
    const char* name;
    std::string in;
    std::string out;
};

// The attribute's colour numbers differ from ANSI's: blue is 1 in the attribute and 4 in ANSI. So
// 1Fh gives 44 for the background and 1;37 for bright white, and C9h gives 5 for the blink bit, 41
// for red and 1;34 for bright blue. The leading 0 clears what an earlier code set.
TEST(Pcboard, CodesAsAnsi) {
    // Positions count columns from 1 and become relative moves, so the translator has to track the
    // column. After "abc" it is 4, and column 10 is 6 forward; the d leaves it at 11, and column 2
    // is 9 back. A new line takes it to 1 again.
    const std::vector<StreamCase> cases = {
        {"colour: background then foreground", "@X1Fhi", "\x1b[0;1;37;44mhi"},
        {"lower-case digits, blink bit", "@Xc9*", "\x1b[0;1;5;34;41m*"},
        {"not hexadecimal: text", "@XG1@X", "@XG1@X"},
        {"clear screen", "ab@CLS@c", "ab\x1b[2Jc"},
        {"column forward and back", "abc@POS:10@d@POS:2@", "abc\x1b[6Cd\x1b[9D"},
        {"column after a new line", "abc\r\n@POS:3@", "abc\r\n\x1b[2C"},
        {"unfinished position: text", "@POS:12", "@POS:12"},
        {"prompts dropped", "a@PAUSE@b@MORE@c", "abc"},
        {"end of file", "ab\x1A@X1F", "ab"},
        {"SAUCE left out", "ab" + std::string("\x1A") + Sauce(1, 4, 80, 0, ""), "ab"},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = Bytes(c.in);
        EXPECT_EQ(px::PcboardToAnsi(bytes.data(), bytes.size()), c.out);
    }
}

// Blink is a separate command: the attribute 9Eh loses its top bit and gives the colours of 1Eh.
// Switching blink on sends the current colours again with 5 added, so the translator must remember
// the attribute.
TEST(Avatar, CodesAsAnsi) {
    const std::vector<StreamCase> cases = {
        {"attribute, blink bit masked", "\x16\x01\x9Ex", "\x1b[0;1;33;44mx"},
        {"blink on", "\x16\x01\x1E\x16\x02", "\x1b[0;1;33;44m\x1b[0;1;5;33;44m"},
        {"run of a character", "\x19" "A\x04", "AAAA"},
        {"clear screen: attribute 3", "\x0C", "\x1b[2J\x1b[0;36;40m"},
        {"moves", "\x16\x03\x16\x04\x16\x05\x16\x06", "\x1b[A\x1b[B\x1b[D\x1b[C"},
        {"clear to end of line", "\x16\x07", "\x1b[K"},
        {"position row, column", std::string("\x16\x08\x05\x0A", 4), "\x1b[5;10H"},
        {"unknown command: text", "\x16\x20", "\x16\x20"},
        {"cut short", "\x19" "A", "\x19" "A"},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = Bytes(c.in);
        EXPECT_EQ(px::AvatarToAnsi(bytes.data(), bytes.size()), c.out);
    }
}

TEST(Sauce, FieldsCommentsAndEndOfData) {
    // Two comment lines of 64 bytes make the 128 that follow "COMNT". The data ends before the
    // 1Ah, so of the whole file only the three bytes of "art" count.
    const std::string record = Sauce(1, 1, 132, 0x13, "IBM VGA 850", 2);
    const std::vector<uint8_t> bytes = Bytes("art\x1A" "COMNT" + std::string(128, 'c') + record);
    const px::SauceFacts facts = px::ReadSauceFacts(bytes.data(), bytes.size());
    ASSERT_TRUE(facts.present);
    EXPECT_EQ(facts.dataType, 1);
    EXPECT_EQ(facts.tinfo1, 132);
    EXPECT_EQ(facts.flags, 0x13);
    EXPECT_EQ(facts.fontName, "IBM VGA 850");
    EXPECT_EQ(facts.dataBytes, 3u);

    // Longer than a record, so it is the absent signature and not the length that decides. Without
    // a record all the bytes are data.
    const std::vector<uint8_t> none = Bytes(std::string(200, 'x'));
    EXPECT_FALSE(px::ReadSauceFacts(none.data(), none.size()).present);
    EXPECT_EQ(px::ReadSauceFacts(none.data(), none.size()).dataBytes, 200u);
}

// The vector has to outlive the call, as the sample is made from its pointer and size. Without
// choices given, the record is not followed for the look.
px::PieceReading Reading(const std::string& bytes, const std::string& name, const px::LookChoices& choices = {}) {
    const std::vector<uint8_t> data = Bytes(bytes);
    return px::ReadPiece(px::SampleOf(data.data(), data.size()), name, choices);
}

// A file with an ADF's head: version, then 64 x 3 palette values below 64.
std::string AdfBytes() { return "\x01" + std::string(192, '\x2A') + std::string(4096, '\0') + "A\x07"; }

// Each case sets two sources against each other. A signature wins over an unknown name but not
// over .ANS or .BIN, the record wins over .TXT but not over .ASC, and the name decides where
// neither speaks.
TEST(Reading, ContentThenSauceThenName) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string fileName;
        ArtFormat format;
    };
    // The short header has 8 of its 12 bytes and so falls through to ANSI. The name test takes the
    // last three characters in either case and needs no dot before them.
    const std::vector<Case> cases = {
        {"XBin signature", XBinHeader(1, 1, 16, 0), "PIECE.ART", ArtFormat::XBin},
        {"XBin signature in an .ANS stays ANSI", XBinHeader(1, 1, 16, 0), "piece.ans", ArtFormat::Ansi},
        {"Tundra signature in a .BIN stays BIN", "\x18TUNDRA24", "PIECE.BIN", ArtFormat::Bin},
        {"Tundra signature", "\x18TUNDRA24", "PIECE", ArtFormat::Tundra},
        {"iCE Draw 1.4", std::string("\x04" "1.4") + std::string(8, '\0'), "PIECE.DAT", ArtFormat::Idf},
        {"iCE Draw 1.3", std::string("\x04" "1.3") + std::string(8, '\0'), "piece.idf", ArtFormat::Idf},
        {"iCE Draw header cut short", std::string("\x04" "1.4") + std::string(4, '\0'), "piece.idf", ArtFormat::Ansi},
        {"SAUCE binary text under another name", "AB\x1A" + Sauce(5, 40, 0, 0, ""), "piece.xyz", ArtFormat::BinaryText},
        {"SAUCE PCBoard", "x\x1A" + Sauce(1, 4, 80, 0, ""), "PIECE.OST", ArtFormat::Pcboard},
        {"SAUCE Avatar", "x\x1A" + Sauce(1, 5, 80, 0, ""), "PIECE.TXT", ArtFormat::Avatar},
        {"SAUCE PCBoard in an .ASC stays ANSI", "x\x1A" + Sauce(1, 4, 80, 0, ""), "PIECE.ASC", ArtFormat::Ansi},
        {"SAUCE XBin without the signature is text", "x\x1A" + Sauce(6, 0, 80, 0, ""), "PIECE.XB", ArtFormat::Ansi},
        {"ADF by its name and head", AdfBytes(), "piece.adf", ArtFormat::Adf},
        {"an Amiga disk named .adf is not", "DOS\x01" + std::string(5000, '\0'), "disk.adf", ArtFormat::Ansi},
        {"name PCB", "plain", "PIECE.Pcb", ArtFormat::Pcboard},
        {"name AVT", "plain", "PIECE.AVT", ArtFormat::Avatar},
        {"the last three characters: ABCPCX", "plain", "ABCPCX", ArtFormat::Pcx},
        {"a DOS path", "plain", "C:\\ART\\WIDE.BIN", ArtFormat::Bin},
        {"anything else is ANSI", "plain", "PIECE.KOB", ArtFormat::Ansi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Reading(c.bytes, c.fileName).format, c.format);
    }
}

// The look: width, iCE colours, letter spacing, aspect and font, from the
// format, from the SAUCE record where it means something (only when it is
// followed), and from the user's choices over both.
TEST(Reading, LookFromFormatRecordAndChoices) {
    // Following the record is a choice of its own, so the same bytes can be expected to look
    // different with and without it.
    px::LookChoices sauce;
    sauce.followSauce = true;
    struct Case {
        const char* name;
        std::string bytes;
        std::string fileName;
        px::LookChoices choices;
        uint16_t columns;
        bool ice;
        bool nineDots;
        bool aspect;
        std::string font;
        px::PieceDrawing drawing;
    };
    using D = px::PieceDrawing;
    // A copy of the choices above, so the record is followed and the user's 40 columns still have
    // to win over its 132.
    px::LookChoices narrow = sauce;
    narrow.columns = 40;
    // An explicit false differs from no choice at all: this one must switch off iCE colours that
    // the XBin header asks for, which an unset choice leaves alone.
    px::LookChoices iceOff;
    iceOff.ice = false;
    px::LookChoices nine;
    nine.nineDots = true;
    nine.font = "IBM VGA50 866";
    // Here two rules pull apart: the record's letter spacing wins over the user's nine dots, while
    // the user's font wins over the record's.
    px::LookChoices nineSauce = nine;
    nineSauce.followSauce = true;
    const std::string ansi = "art\x1A";
    // In the flags 01h is iCE colours, 02h eight dots, 04h nine dots and 08h the old aspect. Text
    // of 80 columns is Rendered and other widths are drawn as Cells. Binary text doubles the
    // record's file type, 40 giving 80 columns, and widths above 1024 fall back to 80.
    const std::vector<Case> cases = {
        {"ANSI as PX shows it", ansi + Sauce(1, 1, 132, 0x05 | 0x08, "IBM EGA"), "A.ANS", {}, 80, true, false, false, "", D::Rendered},
        {"ANSI, record followed", ansi + Sauce(1, 1, 132, 0x05 | 0x08, "IBM EGA"), "A.ANS", sauce, 132, true, true, true, "IBM EGA", D::Cells},
        {"TInfo1 40", ansi + Sauce(1, 1, 40, 0x00, ""), "A.ANS", sauce, 40, false, false, false, "", D::Cells},
        {"TInfo1 1024", ansi + Sauce(1, 1, 1024, 0x02, ""), "A.ANS", sauce, 1024, false, false, false, "", D::Cells},
        {"TInfo1 1025: 80", ansi + Sauce(1, 1, 1025, 0x01, ""), "A.ANS", sauce, 80, true, false, false, "", D::Rendered},
        {"TInfo1 80 rendered", ansi + Sauce(1, 0, 80, 0x01 | 0x10, ""), "A.ASC", sauce, 80, true, false, false, "", D::Rendered},
        {"--columns over the record", ansi + Sauce(1, 1, 132, 0x01, ""), "A.ANS", narrow, 40, true, false, false, "", D::Cells},
        {"BIN: 160 columns as the viewer has it", "AB\x1A" + Sauce(5, 40, 0, 0x00, ""), "A.BIN", {}, 160, true, false, false, "", D::Cells},
        {"BIN, record followed", "AB\x1A" + Sauce(5, 40, 0, 0x00, ""), "A.BIN", sauce, 80, false, false, false, "", D::Cells},
        {"binary text .xyz at the record's width", "AB\x1A" + Sauce(5, 20, 0, 0x00, ""), "A.xyz", {}, 40, true, false, false, "", D::Cells},
        {"ADF keeps iCE over TFlags 0", AdfBytes() + "\x1A" + Sauce(1, 1, 80, 0x00 | 0x04 | 0x08, "IBM EGA"), "A.ADF", sauce, 80, true, false, false, "", D::Cells},
        {"iCE Draw keeps iCE over TFlags 0", std::string("\x04" "1.3") + Le16(0) + Le16(0) + Le16(39) + Le16(0) + "\x1A" + Sauce(1, 1, 80, 0, ""), "A.IDF", sauce, 40, true, false, false, "", D::Cells},
        {"XBin's own non-blink flag", XBinHeader(90, 1, 16, 0x00) + "\x1A" + Sauce(6, 0, 0, 0x01, ""), "A.XB", sauce, 90, false, false, false, "", D::Cells},
        {"--no-ice over everything", XBinHeader(90, 1, 16, 0x08), "A.XB", iceOff, 90, false, false, false, "", D::Cells},
        {"--nine-dot and --font", ansi, "A.ANS", nine, 80, true, true, false, "IBM VGA50 866", D::Rendered},
        {"the record's 8 dots over --nine-dot, --font over its font", ansi + Sauce(1, 1, 80, 0x02, "IBM EGA"), "A.ANS", nineSauce, 80, false, false, false, "IBM VGA50 866", D::Rendered},
        {"PCX", "plain", "A.PCX", sauce, 0, true, false, false, "", D::Image},
        {"PCBoard: 80 columns rendered", "x\x1A" + Sauce(1, 4, 132, 0x04, ""), "A.PCB", sauce, 80, false, true, false, "", D::Rendered},
    };
    // The fields are checked with EXPECT, so one wrong case shows all its differences at once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const px::PieceLook look = Reading(c.bytes, c.fileName, c.choices).look;
        EXPECT_EQ(look.columns, c.columns);
        EXPECT_EQ(look.iceColours, c.ice);
        EXPECT_EQ(look.nineDots, c.nineDots);
        EXPECT_EQ(look.legacyAspect, c.aspect);
        EXPECT_EQ(look.fontName, c.font);
        EXPECT_EQ(look.drawing, c.drawing);
    }
}

// A 4:3 screen: 400 scan lines become 480 rows in 8-dot cells (x1.2) and
// 540 in 9-dot ones (x1.35); the EGA's 350 become 480.
TEST(Reading, AspectFollowsTheCellWidth) {
    // Cells of 16 and of 8 lines both belong to a screen of 400 scan lines, and cells of 14 lines
    // to one of 350. That is why 350 grows by more than 1.2 to reach the same 480.
    EXPECT_EQ(px::StretchedRows(400, false, px::ScanLinesOf(16)), 480);
    EXPECT_EQ(px::StretchedRows(400, true, px::ScanLinesOf(8)), 540);
    EXPECT_EQ(px::StretchedRows(350, false, px::ScanLinesOf(14)), 480);
    // The way back must round down to stay inside the picture: 479 / 1.2 is 399.2 and 539 / 1.35
    // is 399.3, and both must give 399, the last row.
    EXPECT_EQ(px::UnstretchedRow(479, false, 400), 399);
    EXPECT_EQ(px::UnstretchedRow(539, true, 400), 399);
}

// Wider than 80 columns: nothing wraps before the SAUCE width, the cursor
// moves and clears work on the whole width, the blank lines at the end go.
TEST(WideAnsi, LinesAsWideAsAsked) {
    // The second line is written by moves: B in column 0, five to the right from column 1 gives C
    // in column 6, and position 2;130, counted from 1, puts D in column 129. The two line ends
    // after it add nothing visible.
    const std::string art = "\x1b[1;31m" + std::string(100, 'A') + "\x1b[0m\r\n\x1b[44mB\x1b[5CC\x1b[2;130HD\r\n\r\n";
    const std::vector<uint8_t> bytes = Bytes(art);
    ArtCanvas canvas;
    px::RenderAnsiCanvas(bytes.data(), bytes.size(), 132, canvas);
    ASSERT_EQ(canvas.columns, 132);
    ASSERT_EQ(canvas.lines, 2u);
    EXPECT_EQ(canvas.cells[99 * 2], 'A');
    // Bright red is 0Ch: ANSI's 1 is colour 4 in the attribute, and bold adds 8. Column 100 is
    // blank, so the line neither wrapped at 80 nor ran on.
    EXPECT_EQ(canvas.cells[99 * 2 + 1], 0x0C);
    EXPECT_EQ(canvas.cells[100 * 2], ' ');
    EXPECT_EQ(canvas.cells[(132 + 0) * 2], 'B');
    EXPECT_EQ(canvas.cells[(132 + 0) * 2 + 1], 0x17);
    EXPECT_EQ(canvas.cells[(132 + 6) * 2], 'C');
    EXPECT_EQ(canvas.cells[(132 + 129) * 2], 'D');
}

// The code pages' fonts: every name loads at its height; a character code
// page 437 has is its ROM glyph, one a code page shares with another is the
// same glyph in both, and no character but the blank ones is empty (the
// 8x14 fonts have no ROM to fall back on).
TEST(Fonts, CodePagesAtEveryHeight) {
    const int pages[] = {437, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 865, 866, 869};
    const std::pair<const char*, int> models[] = {{"IBM VGA", 16}, {"IBM VGA50", 8}, {"IBM EGA43", 8}, {"IBM EGA", 14}};
    for (const auto& [model, height] : models) {
        for (const int page : pages) {
            const std::string name = std::string(model) + " " + std::to_string(page);
            SCOPED_TRACE(name);
            std::vector<uint8_t> glyphs;
            uint8_t loaded = 0;
            std::string note;
            ASSERT_TRUE(px::LoadSauceFont(name, glyphs, loaded, note)) << note;
            EXPECT_EQ(loaded, height);
            // An empty result with the height set tells the caller to use the ROM's 8x16 font.
            // Only this pairing does so: page 437 at 8 or 14 lines must still deliver its glyphs.
            if (page == 437 && height == 16) {
                EXPECT_TRUE(glyphs.empty());  // the ROM's own
                continue;
            }
            ASSERT_EQ(glyphs.size(), 256u * height);
            // There is no 14-line font to compare with, so the pointer is null and the ROM
            // comparison below is skipped for that height.
            const uint8_t* rom = height == 8 ? pc::VideoFont8Address() : height == 16 ? pc::VideoFont16() : nullptr;
            for (int c = 1; c < 255; ++c) {
                if (c == ' ' || c == 0xFF) continue;
                const bool blank = std::all_of(glyphs.begin() + c * height, glyphs.begin() + (c + 1) * height,
                                               [](uint8_t row) { return row == 0; });
                // Code page 857 leaves D5h, E7h and F2h undefined, 869
                // 80h-85h, 87h, 93h and 94h.
                const bool undefined = (page == 857 && (c == 0xD5 || c == 0xE7 || c == 0xF2)) ||
                                       (page == 869 && ((c >= 0x80 && c <= 0x85) || c == 0x87 || c == 0x93 || c == 0x94));
                // Checks both directions: a defined character must have some dot set, and an
                // undefined one must have none.
                EXPECT_EQ(blank, undefined) << "character " << c;
                // The lower half is common to these code pages, so it must equal the ROM's row for
                // row. Above 7Fh the pages differ, and only the blank test applies.
                if (rom != nullptr && c < 0x80) {
                    EXPECT_TRUE(std::equal(rom + c * height, rom + (c + 1) * height, glyphs.begin() + c * height))
                        << "character " << c;
                }
            }
        }
    }
    // Returns the rows of one character. The load result is not looked at, so this is only for
    // names known to load; the height set by the loader is needed even when the glyphs come back
    // empty.
    auto glyph = [](const std::string& name, int c) {
        std::vector<uint8_t> glyphs;
        uint8_t height = 0;
        std::string note;
        px::LoadSauceFont(name, glyphs, height, note);
        if (glyphs.empty()) glyphs.assign(pc::VideoFont16(), pc::VideoFont16() + 256 * 16);  // the ROM's
        return std::vector<uint8_t>(glyphs.begin() + c * height, glyphs.begin() + (c + 1) * height);
    };
    // Sixteen rows, so it can only equal glyphs of the 16-line model, which the names below all
    // use.
    const std::vector<uint8_t> romCedilla(pc::VideoFont16() + 0x80 * 16, pc::VideoFont16() + 0x81 * 16);
    EXPECT_EQ(glyph("IBM VGA 850", 0x80), romCedilla);                 // Ç, as in code page 437
    EXPECT_NE(glyph("IBM VGA 866", 0x80), romCedilla);                 // А, Cyrillic
    EXPECT_EQ(glyph("IBM VGA 850", 0x9B), glyph("IBM VGA 865", 0x9B));  // ø in both
    EXPECT_NE(glyph("IBM VGA 850", 0x9B), glyph("IBM VGA 437", 0x9B));  // not ¢

    std::vector<uint8_t> glyphs;
    uint8_t height = 0;
    std::string note;
    // Near misses: a page that does not exist, a number that is only the start of 850, and a good
    // name with text after it. The name has to match as a whole, and both functions must agree on
    // it.
    for (const char* unknown : {"Amiga Topaz 1", "IBM VGA 999", "IBM VGA 85", "IBM EGA 850 x"}) {
        EXPECT_FALSE(px::LoadSauceFont(unknown, glyphs, height, note)) << unknown;
        EXPECT_FALSE(px::KnownFontName(unknown)) << unknown;
    }
}

}  // namespace


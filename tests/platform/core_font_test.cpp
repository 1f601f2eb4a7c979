// The ROM fonts and the code page 437 table.
#include <bit>
#include <algorithm>
#include <string>

#include "platform/cp437.h"
#include "platform/font_data.h"
#include "platform/video.h"
#include "tests/platform/core_machine.h"

namespace {

using core_test::CoreMachine;

// Compares the glyph bytes of the 8x8 and 8x16 ROM fonts with fixed rows, dot counts and pictures,
// and the code page 437 table with known Unicode characters. A glyph is one byte per scan line
// with the leftmost dot in the top bit, and Glyph8 and Glyph16 find its first row from the
// character code. The font tests run on the powered-on machine of CoreMachine, while the table
// test is a plain TEST because it needs no machine.
class CoreFont : public CoreMachine {};

// Glyphs lie back to back in character order, so 'A' (65) starts at byte 520 here and at byte 1040
// in the 16-line font. The code is not checked and must be 0 to 255.
const uint8_t* Glyph8(int c) { return pc::VideoFont8Address() + c * 8; }
const uint8_t* Glyph16(int c) { return pc::VideoFont16() + c * 16; }

// The count must be the font's cell height, 8 or 16; a larger one would run on into the next
// character's rows.
int SetBits(const uint8_t* rows, int count) {
    int bits = 0;
    for (int i = 0; i < count; ++i) bits += std::popcount(rows[i]);
    return bits;
}

TEST_F(CoreFont, BlocksAndHalvesInBothFonts) {
    for (int row = 0; row < 8; ++row) {
        EXPECT_EQ(Glyph8(219)[row], 0xFF);
        EXPECT_EQ(Glyph8(220)[row], row < 4 ? 0x00 : 0xFF) << "row " << row;
        EXPECT_EQ(Glyph8(223)[row], row < 4 ? 0xFF : 0x00) << "row " << row;
    }
    // Only the full block is checked in this font, as its half blocks need not split at the middle
    // row.
    for (int row = 0; row < 16; ++row) EXPECT_EQ(Glyph16(219)[row], 0xFF);
    EXPECT_EQ(SetBits(Glyph8(' '), 8), 0);
    EXPECT_EQ(SetBits(Glyph16(' '), 16), 0);
    EXPECT_EQ(SetBits(Glyph8(0), 8), 0);
}

TEST_F(CoreFont, ShadesCoverAQuarterHalfAndThreeQuarters) {
    // Characters 176 to 178 light 16, 32 and 48 of the 64 dots in an 8x8 cell, and 32, 64 and 96
    // of the 128 in an 8x16 cell.
    for (int shade = 0; shade < 3; ++shade) {
        EXPECT_EQ(SetBits(Glyph8(176 + shade), 8), 16 * (shade + 1)) << 176 + shade;
        EXPECT_EQ(SetBits(Glyph16(176 + shade), 16), 32 * (shade + 1)) << 176 + shade;
    }
}

TEST_F(CoreFont, LetterAInTheEightLineFont) {
    // .XXX....  XX.XX...  XX...XX.  XXXXXXX.  XX...XX. three times, empty
    const uint8_t expected[8] = {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00};
    for (int row = 0; row < 8; ++row) EXPECT_EQ(Glyph8('A')[row], expected[row]) << "row " << row;
}

// The glyph as rows of '#' and '.', row 0 first, separated by blanks.
std::string Picture(const uint8_t* glyph) {
    std::string s;
    for (int row = 0; row < 8; ++row) {
        // The blank goes between rows only, so a picture has 8 * 8 + 7 = 71 characters and matches
        // the expected strings exactly.
        if (row > 0) s += ' ';
        // The mask starts at the top bit, the leftmost dot: C6h becomes "##...##.".
        for (int bit = 0; bit < 8; ++bit) s += (glyph[row] & (0x80 >> bit)) ? '#' : '.';
    }
    return s;
}

TEST_F(CoreFont, DoubleLineBoxCharactersHaveDoubleLines) {
    struct Case {
        uint8_t c;
        const char* picture;
    };
    const Case cases[] = {
        {0xC9, "........ ........ ........ .####### .##..... .##..### .##..##. .##..##."},  // top left
        {0xCD, "........ ........ ........ ######## ........ ######## ........ ........"},  // across
        {0xBA, ".##..##. .##..##. .##..##. .##..##. .##..##. .##..##. .##..##. .##..##."},  // upright
        {0xCE, ".##..##. .##..##. .##..##. ###..### ........ ###..### .##..##. .##..##."},  // cross
        {0xD1, "........ ........ ........ ######## ........ ######## ...##... ...##..."},  // single down
        {0xB6, ".##..##. .##..##. .##..##. .##..##. ###..##. .##..##. .##..##. .##..##."},  // single left
        {0xC4, "........ ........ ........ ........ ######## ........ ........ ........"},  // console font
    };
    for (const Case& c : cases) EXPECT_EQ(Picture(Glyph8(c.c)), c.picture) << "character " << int(c.c);
}

TEST_F(CoreFont, CharactersWithoutAConsoleGlyphAreDrawn) {
    for (int c = 0; c < 255; ++c) {
        // A nonzero entry marks a character the console font lacks. More than four lit dots shows
        // that a real glyph was put in its place, not a blank.
        if (pc::fontdata::kMissing8x8[c] != 0) {
            EXPECT_GT(SetBits(Glyph8(c), 8), 4) << "character " << c;
        }
    }
    // Pins some entries of the table as nonzero, so that the loop above cannot pass by finding
    // nothing to check.
    for (int c : {0x10, 0x11, 0x1E, 0x9E, 0xA9, 0xBA, 0xEC, 0xEF, 0xF0}) {
        EXPECT_NE(pc::fontdata::kMissing8x8[c], 0) << "character " << c << " is in the console font now";
    }
}

TEST_F(CoreFont, DifferentCharactersHaveDifferentGlyphs) {
    // A font mapped wrongly repeats a stand-in glyph. Only the blanks (0,
    // 32, 255) may look alike.
    for (int a = 1; a < 255; ++a) {
        // Starting b after a compares each pair once and never a glyph with itself.
        for (int b = a + 1; b < 255; ++b) {
            if (a == 32 || b == 32) continue;
            EXPECT_FALSE(std::equal(Glyph8(a), Glyph8(a) + 8, Glyph8(b))) << "8x8: " << a << " and " << b;
            EXPECT_FALSE(std::equal(Glyph16(a), Glyph16(a) + 16, Glyph16(b))) << "8x16: " << a << " and " << b;
        }
    }
}

TEST(CoreCp437, UnicodeOfCharacters) {
    struct Case {
        uint8_t c;
        char32_t u;
    };
    // Codes below 20h stand for their pictures, not for control characters. The two ends are
    // special: 00h becomes a plain space and FFh a no-break space.
    const Case cases[] = {
        {0x00, U' '}, {0x01, U'☺'}, {0x03, U'♥'}, {0x10, U'►'}, {0x1F, U'▼'},
        {'A', U'A'},  {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x9E, U'₧'}, {0xB0, U'░'},
        {0xC9, U'╔'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
    };
    for (const Case& c : cases) EXPECT_EQ(pc::Cp437ToUnicode(c.c), c.u) << int(c.c);
}

}  // namespace

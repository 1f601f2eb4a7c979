// The ROM fonts of the video BIOS: 8x16 (the 25-row text mode) and 8x8 (the
// 50-row text mode and the address of function 1130h), 256 characters in
// code page 437 order. The glyphs come from the console fonts read at build
// time, except in the 8x8 font: the characters it has no glyph of its own
// for (double-line box drawing, the triangles, a few symbols) and the Greek
// letters it draws as other characters (its pi is a triple bar, its delta
// a capital sigma) are drawn here.
#include <array>
#include <span>

#include "platform/font_data.h"
#include "platform/video.h"
#include "platform/vga.h"

namespace pc {
namespace {

using Glyph8 = std::array<uint8_t, 8>;
using Font8 = std::array<uint8_t, 256 * 8>;

struct OwnGlyph {
    uint8_t character = 0;
    Glyph8 rows{};
};

constexpr std::array<OwnGlyph, 23> kOwnGlyphs = {{
    {0x10, {0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00}},  // right-pointing triangle
    {0x11, {0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00}},  // left-pointing triangle
    {0x1E, {0x00, 0x18, 0x3C, 0x7E, 0xFF, 0xFF, 0x00, 0x00}},  // up-pointing triangle
    {0x1F, {0x00, 0xFF, 0xFF, 0x7E, 0x3C, 0x18, 0x00, 0x00}},  // down-pointing triangle
    {0x9E, {0xF8, 0xCC, 0xCC, 0xFA, 0xC6, 0xCF, 0xC6, 0xC7}},  // peseta sign
    {0xA9, {0x00, 0x00, 0x00, 0xFC, 0xC0, 0xC0, 0x00, 0x00}},  // reversed not sign
    {0xE0, {0x00, 0x00, 0x76, 0xDC, 0xD8, 0xDC, 0x76, 0x00}},  // alpha
    {0xE2, {0xFE, 0xC6, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0x00}},  // capital gamma
    {0xE3, {0x00, 0xFE, 0x6C, 0x6C, 0x6C, 0x6C, 0x6C, 0x00}},  // pi
    {0xE4, {0xFE, 0xC6, 0x60, 0x30, 0x60, 0xC6, 0xFE, 0x00}},  // capital sigma
    {0xE5, {0x00, 0x00, 0x7E, 0xD8, 0xD8, 0xD8, 0x70, 0x00}},  // sigma
    {0xE7, {0x00, 0x76, 0xDC, 0x18, 0x18, 0x18, 0x18, 0x00}},  // tau
    {0xE8, {0xFC, 0x30, 0x78, 0xCC, 0xCC, 0x78, 0x30, 0xFC}},  // capital phi
    {0xE9, {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0x6C, 0x38, 0x00}},  // capital theta
    {0xEA, {0x38, 0x6C, 0xC6, 0xC6, 0x6C, 0x6C, 0xEE, 0x00}},  // capital omega
    {0xEB, {0x38, 0x60, 0x30, 0x78, 0xCC, 0xCC, 0x78, 0x00}},  // delta
    {0xEC, {0x00, 0x00, 0x7E, 0xDB, 0xDB, 0x7E, 0x00, 0x00}},  // infinity
    {0xED, {0x18, 0x7E, 0xDB, 0xDB, 0x7E, 0x18, 0x18, 0x00}},  // phi
    {0xEE, {0x38, 0x60, 0xC0, 0xF8, 0xC0, 0x60, 0x38, 0x00}},  // epsilon
    {0xEF, {0x78, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x00}},  // intersection
    {0xF0, {0x00, 0xFC, 0x00, 0xFC, 0x00, 0xFC, 0x00, 0x00}},  // identical to
    {0xFF, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},  // no-break space
}};

// Box drawing with double lines. Each arm reaching from the centre to an
// edge is none (0), single (1) or double (2). Single lines match the
// console font's: columns 3-4 upright, row 4 across. Double lines run in
// columns 1-2 and 5-6, and in rows 3 and 5.
struct BoxGlyph {
    uint8_t character = 0;
    uint8_t up = 0;
    uint8_t down = 0;
    uint8_t left = 0;
    uint8_t right = 0;
};

constexpr std::array<BoxGlyph, 29> kBoxGlyphs = {{
    {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0}, {0xB7, 0, 2, 1, 0}, {0xB8, 0, 1, 2, 0},
    {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0}, {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0},
    {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0}, {0xC6, 1, 1, 0, 2}, {0xC7, 2, 2, 0, 1},
    {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2}, {0xCB, 0, 2, 2, 2},
    {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2}, {0xCF, 1, 0, 2, 2},
    {0xD0, 2, 0, 1, 1}, {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1}, {0xD3, 2, 0, 0, 1},
    {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2}, {0xD6, 0, 2, 0, 1}, {0xD7, 2, 2, 1, 1},
    {0xD8, 1, 1, 2, 2},
}};

struct Span {
    int first = 0;
    int last = 0;
};

void Fill(Glyph8& g, Span rows, Span columns) {
    for (int r = rows.first; r <= rows.last; ++r) {
        for (int c = columns.first; c <= columns.last; ++c) g[r] |= static_cast<uint8_t>(0x80 >> c);
    }
}

// Upright line columns and crossing line rows of a style.
std::span<const Span> Columns(int style) {
    static constexpr Span kSingle[] = {{3, 4}};
    static constexpr Span kDouble[] = {{1, 2}, {5, 6}};
    return style == 2 ? std::span<const Span>(kDouble) : std::span<const Span>(kSingle);
}
std::span<const Span> Rows(int style) {
    static constexpr Span kSingle[] = {{4, 4}};
    static constexpr Span kDouble[] = {{3, 3}, {5, 5}};
    return style == 2 ? std::span<const Span>(kDouble) : std::span<const Span>(kSingle);
}

// Double lines meeting double lines: each side without an arm has a
// straight outer line, each corner between two arms an inner bend.
Glyph8 DrawDoubleJoint(const BoxGlyph& b) {
    Glyph8 g{};
    const Span across = {b.left ? 0 : 1, b.right ? 7 : 6};
    const Span upright = {b.up ? 0 : 3, b.down ? 7 : 5};
    if (!b.up) Fill(g, {3, 3}, across);
    if (!b.down) Fill(g, {5, 5}, across);
    if (!b.left) Fill(g, upright, {1, 2});
    if (!b.right) Fill(g, upright, {5, 6});
    if (b.up && b.left) { Fill(g, {0, 3}, {1, 2}); Fill(g, {3, 3}, {0, 2}); }
    if (b.up && b.right) { Fill(g, {0, 3}, {5, 6}); Fill(g, {3, 3}, {5, 7}); }
    if (b.down && b.left) { Fill(g, {5, 7}, {1, 2}); Fill(g, {5, 5}, {0, 2}); }
    if (b.down && b.right) { Fill(g, {5, 7}, {5, 6}); Fill(g, {5, 5}, {5, 7}); }
    return g;
}

// Any other joint: an arm ends on the near line of a line running through,
// or on the far line of a bend.
Glyph8 DrawJoint(const BoxGlyph& b) {
    Glyph8 g{};
    const int upright = b.up > b.down ? b.up : b.down;
    const int across = b.left > b.right ? b.left : b.right;
    const bool uprightThrough = b.up && b.down;
    const bool acrossThrough = b.left && b.right;
    const int top = across == 2 ? 3 : 4;
    const int bottom = across == 2 ? 5 : 4;
    const int leftmost = upright == 2 ? 1 : 3;
    const int rightmost = upright == 2 ? 6 : 4;
    for (const Span column : Columns(upright)) {
        if (uprightThrough || !across) Fill(g, {0, 7}, column);
        else if (b.up) Fill(g, {0, acrossThrough ? top : bottom}, column);
        else if (b.down) Fill(g, {acrossThrough ? bottom : top, 7}, column);
    }
    if (!across) return g;
    for (const Span row : Rows(across)) {
        if (acrossThrough || !upright) Fill(g, row, {0, 7});
        else if (b.left) Fill(g, row, {0, uprightThrough ? leftmost : rightmost});
        else Fill(g, row, {uprightThrough ? rightmost : leftmost, 7});
    }
    return g;
}

void Place(Font8& font, uint8_t character, const Glyph8& rows) {
    for (std::size_t row = 0; row < 8; ++row) font[character * 8u + row] = rows[row];
}

Font8 MakeFont8x8() {
    Font8 font = fontdata::kRom8x8;
    for (const BoxGlyph& box : kBoxGlyphs) {
        const bool doubleMeetsDouble =
            (box.up == 2 || box.down == 2) && (box.left == 2 || box.right == 2);
        Place(font, box.character, doubleMeetsDouble ? DrawDoubleJoint(box) : DrawJoint(box));
    }
    for (const OwnGlyph& glyph : kOwnGlyphs) Place(font, glyph.character, glyph.rows);
    return font;
}

}  // namespace

const uint8_t* VideoFont16() { return fontdata::kRom8x16.data(); }

namespace vga {

const uint8_t* Font8x8() {
    static const Font8 font = MakeFont8x8();
    return font.data();
}

}  // namespace vga
}  // namespace pc

// The ROM fonts of the video BIOS: 8x16 (the 25-row text mode) and 8x8 (the
// 50-row text mode and the address of function 1130h), 256 characters in
// code page 437 order. Most glyphs come from the console fonts read at
// build time; the seven 8x8 glyphs the console font lacks are drawn here.
#include <array>

#include "platform/font_data.h"
#include "platform/video.h"
#include "platform/vga.h"

namespace pc {
namespace {

struct OwnGlyph {
    uint8_t character = 0;
    std::array<uint8_t, 8> rows{};
};

constexpr std::array<OwnGlyph, 7> kOwnGlyphs = {{
    {0x10, {0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00}},  // right-pointing triangle
    {0x11, {0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00}},  // left-pointing triangle
    {0x9E, {0xF8, 0xCC, 0xCC, 0xFA, 0xC6, 0xCF, 0xC6, 0xC7}},  // peseta sign
    {0xA9, {0x00, 0x00, 0x00, 0xFC, 0xC0, 0xC0, 0x00, 0x00}},  // reversed not sign
    {0xEC, {0x00, 0x00, 0x7E, 0xDB, 0xDB, 0x7E, 0x00, 0x00}},  // infinity
    {0xEF, {0x78, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x00}},  // intersection
    {0xF0, {0x00, 0xFC, 0x00, 0xFC, 0x00, 0xFC, 0x00, 0x00}},  // identical to
}};

std::array<uint8_t, 256 * 8> MakeFont8x8() {
    std::array<uint8_t, 256 * 8> font = fontdata::kRom8x8;
    for (const OwnGlyph& glyph : kOwnGlyphs) {
        for (std::size_t row = 0; row < 8; ++row) font[glyph.character * 8u + row] = glyph.rows[row];
    }
    return font;
}

}  // namespace

const uint8_t* VideoFont16() { return fontdata::kRom8x16.data(); }

namespace vga {

const uint8_t* Font8x8() {
    static const std::array<uint8_t, 256 * 8> font = MakeFont8x8();
    return font.data();
}

}  // namespace vga
}  // namespace pc

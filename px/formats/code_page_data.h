// The fonts of the DOS code pages, generated at build time from the
// system's console fonts (tools/codepage_fonts.cpp): the glyphs a code page
// has beyond code page 437, and for each character where its glyph is.
#pragma once

#include <cstdint>
#include <span>

namespace px::codepages {

struct CodePageFont {
    uint16_t page = 437;
    uint8_t height = 16;
    // For each character: below 256 the ROM font's glyph of that character
    // (8x16 and 8x8 only), else glyph (value - 256) of extra.
    const uint16_t* glyphOf = nullptr;
    const uint8_t* extra = nullptr;
};

std::span<const CodePageFont> CodePageFonts();

}  // namespace px::codepages

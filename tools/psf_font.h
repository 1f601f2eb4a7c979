// PC screen fonts (PSF version 1 or 2, uncompressed) as the build-time font
// tools read them: the glyphs and their Unicode table.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace tools {

struct PsfFont {
    int glyphCount = 0;
    int bytesPerGlyph = 0;
    int width = 8;
    int height = 0;
    std::vector<uint8_t> glyphs;
    // Code point -> glyph, for code points that come first in their glyph's
    // entry of the Unicode table: the glyph is drawn for that character.
    std::map<char32_t, int> glyphOfCodePoint;
    // Code point -> glyph for the later code points of an entry: the glyph
    // stands in for them (a single-line corner for a double-line one).
    std::map<char32_t, int> standInOfCodePoint;
};

// False, with a message on standard error, when the file cannot be read or
// is no PSF font.
bool ReadPsf(const std::string& path, PsfFont& font);

// bytes as a C++ table "const std::array<uint8_t, N> name = {...};".
void WriteByteTable(std::ostream& out, const std::string& name, const std::vector<uint8_t>& bytes);

// The message "<tool>: <message>" on standard error; false.
bool Fail(const std::string& tool, const std::string& message);

}  // namespace tools

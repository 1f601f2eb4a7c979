// Code page 437, the PC's character set, as Unicode: the glyph characters
// for 01h-1Fh (smiley, card suits, arrows...), ASCII, the house at 7Fh and
// the accented letters, box drawing, shades and symbols of 80h-FFh.
// Character 0 draws as a blank and maps to U+0020.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

char32_t Cp437ToUnicode(uint8_t character);

// The byte of a character in text given to DOS (a name, a command line):
// ASCII stays as it is, the accented letters, box drawing and symbols get
// their byte of 80h-FFh; nothing for a character the code page lacks.
std::optional<uint8_t> UnicodeToCp437(char32_t code);

// UTF-8 text in code page 437, by UnicodeToCp437. A character the code page
// lacks, or a byte that is not UTF-8, is left out, and the answer is false.
bool Utf8ToCp437(std::string_view utf8, std::string& cp437);

}  // namespace pc

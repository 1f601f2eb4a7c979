// Code page 437, the PC's character set, as Unicode: the glyph characters
// for 01h-1Fh (smiley, card suits, arrows...), ASCII, the house at 7Fh and
// the accented letters, box drawing, shades and symbols of 80h-FFh.
// Character 0 draws as a blank and maps to U+0020.
#pragma once

#include <cstdint>

namespace pc {

char32_t Cp437ToUnicode(uint8_t character);

}  // namespace pc

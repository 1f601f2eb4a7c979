// The fonts a SAUCE font name asks for: "IBM VGA" (8x16), "IBM VGA50" and
// "IBM EGA43" (8x8) and "IBM EGA" (8x14), each optionally followed by one
// of the DOS code pages art names (437, 737, 775, 850, 852, 855, 857,
// 860-863, 865, 866, 869). Code page 437 in 8x16 and 8x8 is the ROM's own;
// the rest is built into the program (px/formats/code_page_data.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace px {

// The glyphs of the font a name asks for, height bytes each in code page
// order, 256 of them; empty for the ROM's 8x16 font (and the empty name).
// False, with the ROM font, when there is no font of that name; note then
// says so.
bool LoadSauceFont(const std::string& name, std::vector<uint8_t>& glyphs, uint8_t& height, std::string& note);

// Whether there is a font of that name.
bool KnownFontName(const std::string& name);

}  // namespace px

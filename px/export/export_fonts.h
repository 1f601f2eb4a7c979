// The fonts a SAUCE record's font name asks for, read at run time from the
// system's console fonts (PSF version 1 or 2, gzip-compressed or not).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace px {

// The font for a SAUCE font name ("IBM VGA", "IBM EGA43 850", ...): glyphs
// of height bytes each in code page order, 256 of them, or empty for the
// ROM's 8x16 font. False, with the ROM font, when there is none for the
// name on this system; note then says why.
bool LoadSauceFont(const std::string& name, std::vector<uint8_t>& glyphs, uint8_t& height, std::string& note);

}  // namespace px

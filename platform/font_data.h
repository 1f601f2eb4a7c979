// The ROM fonts as generated at build time from the system's console fonts
// (see tools/fontgen.cpp), in code page 437 order, row 0 first, bit 7 the
// leftmost pixel. The 8x8 table holds zeros where the console font has no
// glyph of the character's own; kMissing8x8 marks those characters (1) and
// fonts.cpp draws them itself.
#pragma once

#include <array>
#include <cstdint>

namespace pc::fontdata {

extern const std::array<uint8_t, 256 * 16> kRom8x16;
extern const std::array<uint8_t, 256 * 8> kRom8x8;
extern const std::array<uint8_t, 256> kMissing8x8;

}  // namespace pc::fontdata

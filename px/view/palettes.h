// The six palette tables of PX (256 entries of red, green, blue, 6-bit
// values) and the four built-in tables the working ones are filled from.
#pragma once

#include <array>
#include <cstdint>

namespace px {

using PaletteTable = std::array<uint8_t, 768>;

extern PaletteTable TextPalette;
extern PaletteTable TextGreyPalette;
extern PaletteTable VgaPalette;
extern PaletteTable VgaGreyPalette;
extern PaletteTable ViewPalette;
extern PaletteTable ViewGreyPalette;

extern const PaletteTable BuiltInTextPalette;
extern const PaletteTable BuiltInTextGreyPalette;
extern const PaletteTable BuiltInVgaPalette;
extern const PaletteTable BuiltInVgaGreyPalette;

// The grey of one colour: (30 R + 59 G + 11 B + 50) div 100.
constexpr uint8_t GreyOf(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint8_t>((30 * red + 59 * green + 11 * blue + 50) / 100);
}

// Copies the four built-in tables into the four working ones.
void LoadBuiltInPalettes();
// Reads the adapter's own palettes into the four working tables instead,
// through the text mode and mode 13h; leaves the screen in mode 13h.
void RetrieveSystemPalettes();

}  // namespace px

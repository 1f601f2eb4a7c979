// The VGA colour registers: the saved palette, the retrace wait that paces
// every effect, the black palette and the fades.
#pragma once

#include <array>
#include <cstdint>

namespace reader {

constexpr int kPaletteBytes = 768;
using Palette = std::array<uint8_t, kPaletteBytes>;

extern Palette SavedPalette;

void WaitRetrace();
void BlackPalette();
void ReadPalette(Palette& palette);
void WritePalette(const Palette& palette);
void FadeOut(const Palette& palette);  // 64 steps to black
void FadeIn(const Palette& palette);   // 101 steps from black

}  // namespace reader

// The VGA preview modes: a text picture drawn as a pixel band in the
// 320x200, 256-colour mode 13h, one pixel per cell across and two pixel
// rows (VGA25) or one (VGA50) per text line. A cell lights its pixel by the
// shape of its character; the shade characters 176-178 show a blend of
// their two colours in a DAC register allocated on the fly.
#pragma once

#include <cstdint>

#include "px/render/render_buffer.h"

namespace px {

constexpr uint16_t kScreenPixels = 64000;   // 200 rows of 320 pixels
constexpr uint16_t kPixelRowBytes = 320;
constexpr uint16_t kBandLeft = 120;         // the 80 pixels of an ordinary file
constexpr uint16_t kBandWidth = 80;
constexpr uint16_t kWideBandLeft = 80;      // the 160 pixels of a 160-column file
constexpr uint16_t kWideBandWidth = 160;

// The 8 row bytes of character c in the adapter's 8x8 ROM font (row 0 the
// top, bit 7 the leftmost pixel); nullptr before the font address is known.
const uint8_t* Glyph8(uint8_t c);

// Pixel rows of one text line in the current preview mode: 2 in VGA25,
// 1 in VGA50.
uint16_t PixelRowsPerLine();

// The pixel offset of the top pixel of the cell at a render-window offset
// (row * 160 + column * 2), in the 80-pixel band.
uint16_t CellPixelOffset(uint16_t renderPos);

// The cell at RenderPos, in the 80-pixel band.
void PlotCell(uint8_t c, uint8_t attribute);
// The cell's pixel (VGA50) or pixels (VGA25), the top one at offset.
void PlotCellAt(uint8_t c, uint8_t attribute, uint16_t offset);

// Puts the blend of the attribute and shade character into register n of
// the four VGA-side tables and of the DAC, and advances NextShadeRegister.
void AllocateShadeColour(uint8_t n, uint8_t attribute, uint8_t c);
// One colour component of a shade blend of background b and foreground f.
uint8_t BlendShade(uint8_t c, uint8_t b, uint8_t f);

// One pixel-row step of a band of width pixels from x = left: up (row y + 1
// into row y, the row below the screen giving colour 0) or down (row y - 1
// into row y, row 0 colour 0).
void BandRowUp(uint16_t left, uint16_t width);
void BandRowDown(uint16_t left, uint16_t width);

}  // namespace px

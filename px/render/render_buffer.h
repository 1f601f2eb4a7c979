// The cell writer and the render window: every printable character of a
// rendered file becomes a cell at RenderPos in RenderBuffer (and, by the
// settings, on the text screen or in the preview picture); NewLine scrolls
// the window and hands finished lines to the scrollback file.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace px {

constexpr uint16_t kRenderBufferBytes = 32000;  // 200 rows of 160 bytes
constexpr uint16_t kRowBytes = 160;
constexpr uint16_t kRowCells = 80;
constexpr uint16_t kAttrStoreBytes = 16000;  // one byte per cell of the largest window
constexpr uint16_t kBlankCell = 0x0720;
constexpr uint8_t kPlainAttribute = 0x07;

extern std::array<uint8_t, kRenderBufferBytes> RenderBuffer;
// The line handed on as finished: a window row, its true attributes.
extern std::array<uint8_t, kRowBytes> FinishedLine;
extern uint16_t RenderPos;  // byte offset of the current cell, always even
extern uint8_t RenderAttribute;

// The viewer block in its role of attribute store: the true attribute of
// every window cell, index row * 80 + column.
uint8_t* AttrStore();

// The shade characters, which the preview modes show as blends.
constexpr uint8_t kFirstShade = 176;
constexpr uint8_t kLastShade = 178;
constexpr bool IsShade(uint8_t c) { return c >= kFirstShade && c <= kLastShade; }

// Shade accounting of the preview modes, by attribute and shade character
// (176, 177, 178).
extern std::array<std::array<uint32_t, 3>, 256> ShadeUsage;
extern std::array<std::array<uint8_t, 3>, 256> ShadeColour;
extern uint8_t NextShadeRegister;

// Counts one shade character c in the attribute; the pair's first meeting
// in a file gives it its colour (a blend of its own, or its plain
// foreground once the registers are used up).
void CountShade(uint8_t c, uint8_t attribute);
// The shade accounting as at the start of a file.
void ResetShadeTables();

// The whole render window blank, the attribute store plain.
void ClearRenderWindow();
// Everything of the cell writer as at the start of a file.
void ResetRenderState();

// How much a piece redraws what it drew, for the export: while CountRedraws
// is set, every window cell whose drawn content (anything but the blank
// cell) a character, an erase or a clear replaces with something else adds
// one to RedrawnCells, which each file starts at 0.
extern bool CountRedraws;
extern uint32_t RedrawnCells;
// Counts the cells from pos on that become the given characters in attribute.
void CountRedrawn(uint16_t pos, const uint8_t* chars, std::size_t count, uint8_t attribute);
// The same for count cells that become one character.
void CountRedrawnFill(uint16_t pos, uint8_t c, std::size_t count, uint8_t attribute);

void PutChars(std::span<const uint8_t> chars);
void PutChar(uint8_t c);
void NewLine(bool wrap);
// While a file renders into the scrollback TopLine - 1 lines are finished;
// true once the picture has its most lines and no more are taken.
bool PictureFull();

}  // namespace px

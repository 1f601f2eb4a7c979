// The 160-column view: a BIN file is a raw screen of 320-byte line records
// (160 cells) and serves as its own scrollback. The text modes show an
// 80-column window over it that Left and Right slide between the halves;
// the preview modes draw all 160 columns as a 160-pixel band.
//
// In the text modes the RenderBuffer holds the window as rows of 320 bytes,
// and the attribute store of the ASCII view uses index row * 160 + cell.
#pragma once

#include <array>
#include <cstdint>

#include "px/sys/files.h"
#include "px/sys/text.h"

namespace px {

constexpr uint16_t kWideRecordBytes = 320;
constexpr uint16_t kWideRowCells = 160;

// Byte offset of the window's first column within a row: 0 to 160 in
// steps of 2.
extern uint16_t PanOffset;
// The record just read.
extern std::array<uint8_t, kWideRecordBytes> WideLine;
extern RecordFile WideRecords;

// Enters the display mode and prepares the file; in a preview mode it
// allocates the shade colours (scrollback on) or draws the file
// (scrollback off).
void OpenWideFile(const PathText& path);
void CloseWideFile();

void DrawWideVga();
void DrawWideWindow();

// The wide forms of the line movements, with the guards and the effect on
// TopLine of the ordinary ones.
void WideShowNextLine();
void WideShowPreviousLine();
void WideBlankLineBelow(bool attributesToo);
void WideBlankLineAbove();

void PanLeft();
void PanRight();

}  // namespace px

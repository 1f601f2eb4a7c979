// The scrollback store: the scratch file SCROLL.DAT of 160-byte line
// records and the line movements of the paging loop and the renderer (the
// numbering of the window over it, TopLine and LineCount, is shared).
#pragma once

#include <array>
#include <cstdint>

#include "px/core/state.h"
#include "px/sys/files.h"
#include "px/sys/text.h"

namespace px {

extern std::array<uint8_t, 160> LineBuffer;
extern RecordFile ScrollbackFile;
// "SCROLL.DAT" in the current directory; when a file of that name is already
// there (a user's own), the first free of SCROLL1.DAT to SCROLL99.DAT, so
// that a viewing never overwrites or erases a file it did not make.
extern PathText ScrollbackName;

// The renderer's side of the file: created empty, one record per line in
// order, closed. Lines are gathered and written a few records at a time;
// the file holds every line written once it is closed.
void CreateScrollbackFile();
void WriteScrollLine(const uint8_t* line);
void CloseScrollbackFile();
// Removes the scratch file of a viewing that was stopped from outside (the
// window closed, a signal, the end of a script): nothing of it is kept.
void DiscardScrollbackFile();

bool CanMoveBack();
bool CanMoveForward();
bool PictureBelowTop();

void ShowRenderBuffer();
void ShowNextLine();
void ShowPreviousLine();
void BlankLineBelow(bool attributesToo);
void BlankLineAbove();

}  // namespace px

// The ANSI sequence interpreter: reads one art file in blocks, carries out
// the control characters and the escape sequences the art uses, and hands
// printable characters to the cell writer.
#pragma once

#include <array>
#include <cstdint>

#include "px/sys/text.h"

namespace px {

constexpr uint8_t kSeqLimit = 250;
constexpr uint16_t kNothingSaved = 0xFFFF;

extern bool InSequence;
extern std::array<uint8_t, 256> SeqBuffer;  // position 0 always holds "["
extern uint8_t SeqLength;
extern uint16_t SavedPos;
extern bool RenderAborted;
// Whether the last RenderFile could open its file; when not, nothing was
// shown or created.
extern bool RenderOpened;
// Whether the last RenderFile stopped at the longest picture with more of
// the file still to draw (the rest of it not read).
extern bool RenderCutShort;

void RenderFile(const PathText& path);
void ExecuteSequence();
void ApplySgr(uint16_t value);
void CursorUp(uint16_t count);
void CursorDown(uint16_t count);
void CursorForward(uint16_t count);
void CursorBack(uint16_t count);

}  // namespace px

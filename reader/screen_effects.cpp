// Cursor shape bit 5 of the start line hides the cursor.
#include "reader/screen_effects.h"

#include <cstdint>

#include "reader/palette.h"
#include "reader/sys.h"

namespace reader {

namespace {
constexpr uint16_t kCursorOffBit = 0x2000;
}

void HideCursor() { SetCursorShape(CursorShape() | kCursorOffBit); }

void ShowCursor() { SetCursorShape(static_cast<uint16_t>(CursorShape() & ~kCursorOffBit)); }

void ScrollOff() {
    SetCursorPos(1, 1);
    for (int row = 0; row < kScreenRowCount; ++row) {
        DeleteLine();
        WaitRetrace();
    }
}

}  // namespace reader

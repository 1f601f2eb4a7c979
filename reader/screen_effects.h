// The cursor switch and the scroll-off of the end sequence.
#pragma once

namespace reader {

void HideCursor();
void ShowCursor();
// Empties the screen upwards, one row per frame.
void ScrollOff();

}  // namespace reader

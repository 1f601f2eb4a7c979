// The box of block characters drawn over the middle of the text screen: the
// processing notice of a render into the scrollback and the PCX viewer's
// messages share its frame.
#pragma once

namespace px {

// Dims the rows ScreenLines div 2 - 1 to ScreenLines div 2 + 3, then writes
// the top of the frame, the given middle line (pipe codes, ending in CR LF)
// and the bottom of the frame from row ScreenLines div 2, column 1.
void ShowCentredBox(const char* middleLine);

}  // namespace px

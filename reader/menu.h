// The menu: seven of the thirteen articles in a framed list, a highlight
// moved by the cursor keys, a three-step marker beside the list, Enter to
// read the highlighted article and Escape to leave.
#pragma once

#include <cstdint>

namespace reader {

extern int16_t FirstEntry;  // article in the first list row, 1 to 7
extern int16_t MenuRow;     // screen row of the highlight, 15 to 21
extern bool FadeInPending;  // only the first showing of the menu fades in

void ShowMenuScreen();
void DrawMenuList();
void DrawMenuMarker(uint8_t character);
// Attribute bytes of count cells from (row from 0, column from 1), moving
// right (direction 0) or down.
void SetCellAttributes(int row, int column, uint8_t attribute, int count, int direction);
void MenuLoop();

}  // namespace reader

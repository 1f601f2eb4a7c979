// The browser screen: the list window of twelve names in three columns of
// four, the highlight and its moves, tagging, mouse clicks, the clock, the
// information panel and the position bar.
#pragma once

#include <cstdint>

namespace px {

constexpr uint8_t kFirstCellRow = 18;
constexpr uint8_t kLastCellRow = 21;
constexpr uint8_t kFirstCellColumn = 10;
constexpr uint8_t kLastCellColumn = 58;
constexpr uint8_t kCellColumnStep = 24;

// The cell row of an entry: 18 + (index - 1) mod 4.
constexpr uint8_t RowOfIndex(uint16_t index) {
    return static_cast<uint8_t>(kFirstCellRow + (index - 1) % 4);
}

// Draws the twelve cells of the page that starts with entry pageStart, or
// "No Files" for an empty list.
void ShowListPage(uint16_t pageStart);
void HighlightCell(uint8_t row, uint8_t column, uint16_t entry);
void UnhighlightCell(uint8_t row, uint8_t column, uint16_t entry);

// Puts the highlight on entry (1 to FileCount) as moving down to it from
// the first file would: on the first page when it is among the first
// twelve, else in the last window column. Returns the page's first entry;
// draws nothing.
uint16_t PlaceHighlight(uint16_t entry);

void MoveUp();
void MoveDown();
void MoveLeft();
void MoveRight();
void MoveHome();
void MoveEnd();
void ToggleTag();

// A left click at the mouse driver's pixel position: moves the highlight
// within the page, or sets KeyCode to the key of the spot clicked (Enter on
// the highlight, a label's key), or leaves KeyCode 0.
void ClickToKey(uint16_t y, uint16_t x);

void UpdateClock();
void UpdateInfoPanel();
void UpdatePositionBar();
// UpdatePositionBar, IdentifyFile, UpdateInfoPanel.
void RefreshFileInfo();

// Forget what the fields show, so that the next update writes them again.
void ForgetClockTexts();
void ForgetPanelTexts();

}  // namespace px

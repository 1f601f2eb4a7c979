// The article menu over MenuScreen's list frame.
#include "reader/menu.h"

#include <cstring>

#include "reader/article_display.h"
#include "reader/article_table.h"
#include "reader/palette.h"
#include "reader/stored_screens.h"
#include "reader/sys.h"

namespace reader {

// Shows a seven-row window over the thirteen articles and turns keys into a selection. FirstEntry
// is the article in the top list row and MenuRow the screen row of the highlight; together they
// give the chosen article. MenuLoop clears the old highlight and marker, changes these two, and
// paints again on its next pass. Enter runs ShowArticle and then rebuilds the whole screen, since
// the article has overwritten it.
int16_t FirstEntry = 1;
int16_t MenuRow = 15;
bool FadeInPending = true;

namespace {

constexpr int16_t kFirstListRow = 15;
constexpr int16_t kLastListRow = 21;
constexpr int kListRows = kLastListRow - kFirstListRow + 1;
// 13 - 7 + 1 = 7: with article 7 on top, article 13 fills the last row, so DrawMenuList stays
// inside the table.
constexpr int16_t kLastFirstEntry = kArticleCount - kListRows + 1;
constexpr int kListColumn = 45;
constexpr int kMarkerLeftColumn = 43;
constexpr int kMarkerRightColumn = 79;
constexpr uint8_t kFullBlock = 219;
constexpr uint8_t kLightShade = 176;
constexpr uint8_t kHighlight = 0x0E;
constexpr uint8_t kListColour = 0x05;

// With FirstEntry 3 and MenuRow 18 this is 3 + 18 - 15 = 6, counted from 1.
int HighlightedArticle() { return FirstEntry + MenuRow - kFirstListRow; }

void PaintHighlight(uint8_t attribute) {
    // SetCellAttributes counts rows from 0 but columns from 1, hence MenuRow - 1 beside an
    // unchanged column.
    SetCellAttributes(MenuRow - 1, kListColumn, attribute, kMenuTextLength, 0);
}

void PutCell(int row, int column, uint8_t character, uint8_t attribute) {
    uint8_t* cell = TextScreen() + (row - 1) * kRowBytes + (column - 1) * 2;
    cell[0] = character;
    cell[1] = attribute;
}

}  // namespace

void ShowMenuScreen() {
    std::memcpy(TextScreen(), ScreenCells(MenuScreen), kScreenBytes);
    DrawMenuList();
    DrawMenuMarker(kFullBlock);
    PaintHighlight(kHighlight);
    if (FadeInPending) FadeIn(SavedPalette);
}

void DrawMenuList() {
    TextAttr = kListColour;
    for (int i = 0; i < kListRows; ++i) {
        SetCursorPos(static_cast<uint8_t>(kFirstListRow + i), kListColumn);
        WriteLine(ArticleTable[FirstEntry - 1 + i].MenuText);
    }
}

void DrawMenuMarker(uint8_t character) {
    const int g = HighlightedArticle() + 1;
    // Articles 1 to 4 put the marker on row 17, 5 to 9 on row 18 and 10 to 13 on row 19.
    const int row = g <= 5 ? 17 : g <= 10 ? 18 : 19;
    PutCell(row, kMarkerLeftColumn, character, 0x0F);
    PutCell(row, kMarkerRightColumn, character, 0x0F);
}

void SetCellAttributes(int row, int column, uint8_t attribute, int count, int direction) {
    const int step = direction == 0 ? 2 : kRowBytes;
    // The final + 1 selects the attribute byte of the cell, so the characters stay as they are.
    // Direction 0 runs along the row, any other value down the column.
    uint8_t* cell = TextScreen() + row * kRowBytes + (column - 1) * 2 + 1;
    for (int i = 0; i < count; ++i, cell += step) *cell = attribute;
}

void MenuLoop() {
    FadeInPending = false;
    FlushKeyboard();
    for (;;) {
        PaintHighlight(kHighlight);
        DrawMenuMarker(kFullBlock);
        uint8_t code = ReadKey();
        // Both are undone before the key is handled, because their positions come from FirstEntry
        // and MenuRow and the old place would be lost once these change.
        DrawMenuMarker(kLightShade);
        PaintHighlight(kListColour);
        if (code == 0) {
            code = ReadKey();
        } else if (code != 13 && code != 27) {
            continue;
        }
        switch (code) {
            case 80:  // Down
                // At the bottom row the list scrolls while entries remain; otherwise the highlight
                // moves.
                if (MenuRow == kLastListRow && FirstEntry < kLastFirstEntry) {
                    ++FirstEntry;
                    DrawMenuList();
                } else {
                    ++MenuRow;
                }
                break;
            case 72:  // Up
                if (MenuRow == kFirstListRow && FirstEntry > 1) {
                    --FirstEntry;
                    DrawMenuList();
                } else {
                    --MenuRow;
                }
                break;
            case 79:  // End
                FirstEntry = kLastFirstEntry;
                MenuRow = kLastListRow;
                DrawMenuList();
                break;
            case 71:  // Home
                FirstEntry = 1;
                MenuRow = kFirstListRow;
                DrawMenuList();
                break;
            case 13:
                ShowArticle(HighlightedArticle());
                ShowMenuScreen();
                break;
            case 27:
                return;
            default:
                break;
        }
        // Down on the last article takes MenuRow to 22 and Up on the first to 14; the limits bring
        // it back to 21 or 15.
        if (MenuRow > kLastListRow) MenuRow = kLastListRow;
        if (MenuRow < kFirstListRow) MenuRow = kFirstListRow;
    }
}

}  // namespace reader

// The browser screen and its navigation.
#include "px/shell/browser.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "px/core/state.h"
#include "px/render/pipe_writer.h"
#include "px/shell/field_text.h"
#include "px/shell/file_info.h"
#include "px/shell/file_list.h"
#include "px/shell/key_codes.h"
#include "px/sys/files.h"
#include "px/sys/services.h"

namespace px {

namespace {

// Shows the file list through a window of twelve cells and moves a highlight over it by key or
// mouse. CurrentIndex, CursorRow and CursorColumn in the shared State together imply which entry
// the window starts with, so code that changes one must keep the others in step. The moves go
// through MoveHighlight, which restores the old cell, applies the change, redraws the page if
// asked, paints the new cell and refreshes the panel. The info fields and the position bar
// remember what they last drew and skip equal updates, so once the screen is overdrawn they need
// the Forget functions first.
constexpr uint8_t kNormal = 0x07;
constexpr uint8_t kTagged = 0x0E;
constexpr uint8_t kHighlight = 0x4F;
constexpr uint8_t kTaggedHighlight = 0x4E;
constexpr uint8_t kToggled = 0x6F;
constexpr uint8_t kTaggedToggled = 0x6E;
constexpr uint8_t kInfoAttribute = 0x0E;
// One cell more than the name on either side: painted from column 9 it covers 9 to 22 around a
// name at 10 to 21, the same span CellColumnOf accepts.
constexpr uint16_t kHighlightWidth = 14;
constexpr uint16_t kToggleWidth = 12;
constexpr uint8_t kExtensionOffset = 9;

constexpr uint8_t kBarRow = 12;
constexpr uint8_t kBarColumn = 12;
constexpr uint16_t kBarWidth = 30;
constexpr uint16_t kBarEmpty = 0x07B2;
constexpr uint16_t kBarFull = 0x0EDB;

Text<8> ShownTime;
Text<8> ShownDate;
Text<8> ShownSize;
Text<36> ShownDescription;
Text<20> ShownArtist;
uint8_t ShownBarLength = 0;

BrowserStateRecord& State = BrowserState;

bool IsTagged(uint16_t entry) { return TagFlags[entry] != 0; }

// Works back from the highlight: entry 7 at column 34, row 20 gives 7 - 4 * 1 - 2 = 1. It reads
// the live State, so a move has to call it before changing index, row or column.
uint16_t PageStart() {
    return static_cast<uint16_t>(State.CurrentIndex - 4 * ((State.CursorColumn - kFirstCellColumn) / kCellColumnStep) -
                                 (State.CursorRow - kFirstCellRow));
}

void WriteAt(uint8_t row, uint8_t column, std::string_view text) {
    SetCursorPos(row, column);
    WritePipeText(text);
}

// Writes a yellow text over a blank field when it differs from the text
// the field was last given. The texts come from files as well as from the
// clock, so they are drawn literally.
template <std::size_t N, std::size_t M>
void UpdateField(uint8_t row, uint8_t column, Text<N>& shown, const Text<M>& text) {
    const std::string_view now = text.view().substr(0, N);
    if (shown == now) return;
    shown.Assign(now);
    WriteFieldText(row, column, N, kInfoAttribute, now);
}

void WriteCell(uint8_t row, uint8_t column, uint16_t entry) {
    WriteAt(row, column, "|07            ");
    // The cell is already blanked here, so a page running past the end of the list keeps no old
    // names in its spare cells.
    if (entry > State.FileCount) return;
    const Text<12> name = FileListName(entry);
    const std::string_view colour = IsTagged(entry) ? "|0E" : "|07";
    LineText text(colour);
    text.Append(FileBaseName(name.view()).view());
    WriteAt(row, column, text.view());
    text.Assign(colour);
    text.Append(FileExtension(name.view()).view());
    WriteAt(row, static_cast<uint8_t>(column + kExtensionOffset), text.view());
}

// Moves the highlight from the current cell to the one set by change(),
// redrawing the page when change() answers a new page start.
template <typename Change>
void MoveHighlight(Change change) {
    // Has to come before change(), which overwrites the position and entry needed to find the old
    // cell and its tag colour.
    UnhighlightCell(State.CursorRow, State.CursorColumn, State.CurrentIndex);
    const uint16_t newPage = change();
    // 0 can mean "no redraw" because entries count from 1. The page is drawn before the highlight,
    // since WriteCell sets the cells back to their plain or tagged colours.
    if (newPage != 0) ShowListPage(newPage);
    HighlightCell(State.CursorRow, State.CursorColumn, State.CurrentIndex);
    RefreshFileInfo();
}

// Whole kilobytes, rounded down, from 1024 up: 1023 gives 1023B, 1536 gives 1k. The largest 32-bit
// size gives 4194303k, just the eight characters the text holds.
Text<8> SizeText(uint32_t size) {
    const bool kilobytes = size >= 1024;
    uint32_t value = kilobytes ? size / 1024 : size;
    std::array<char, 10> digits{};
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    Text<8> text;
    while (count > 0) text.Append(digits[--count]);
    text.Append(kilobytes ? 'k' : 'B');
    return text;
}

// A clickable stretch of the screen, rows and columns from 1, lastColumn included. Ranges on one
// row must not overlap, as ClickToKey takes the first hit.
struct Label {
    uint8_t row = 0;
    uint8_t firstColumn = 0;
    uint8_t lastColumn = 0;
    Key key = Key::Click;
};

constexpr std::array<Label, 11> kLabels = {{
    {1, 3, 9, Key::F1},           // F1 Help
    {2, 3, 25, Key::F2},          // F2 Display Mode [.....]
    {1, 28, 51, Key::F3},         // F3 Scrollback [........]
    {2, 28, 39, Key::F4},         // F4 Speed [.]
    {1, 54, 78, Key::F5},         // F5 File Mask [..........]
    {2, 54, 77, Key::F6},         // F6 Slide Show [........]
    {24, 3, 77, Key::F7},         // F7 Path [...]
    {25, 3, 24, Key::UpperI},     // I Ice Color [........]
    {25, 26, 48, Key::UpperG},    // G Grey Scale [........]
    {25, 50, 67, Key::UpperA},    // A Ascii [........]
    {25, 70, 77, Key::Escape},    // ESC Quit
}};

uint8_t CellColumnOf(uint8_t column) {
    if (column >= 9 && column <= 22) return 10;
    if (column >= 33 && column <= 46) return 34;
    if (column >= 57 && column <= 70) return 58;
    return 0;
}

void ClickInList(uint8_t row, uint8_t column) {
    State.KeyCode = 0;
    const uint8_t cellColumn = CellColumnOf(column);
    if (cellColumn == 0) return;
    if (row == State.CursorRow && cellColumn == State.CursorColumn) {
        State.KeyCode = KeyValue(Key::Enter);
        return;
    }
    // Counted from the highlight: with entry 6 at column 34, row 19, a click at column 58, row 18
    // gives 6 + 4 * 1 - 1 = 9. The sum is signed because a click further up or left makes the
    // offsets negative.
    const int entry = State.CurrentIndex + 4 * ((cellColumn - State.CursorColumn) / kCellColumnStep) +
                      (row - State.CursorRow);
    if (entry < 1 || entry > State.FileCount) return;
    MoveHighlight([&] {
        State.CurrentIndex = static_cast<uint16_t>(entry);
        State.CursorColumn = cellColumn;
        State.CursorRow = row;
        return uint16_t{0};
    });
}

}  // namespace

void ShowListPage(uint16_t pageStart) {
    if (State.FileCount == 0) {
        WriteAt(19, 36, "|07No Files  ");
        return;
    }
    for (uint16_t k = 0; k < 3; ++k) {
        for (uint16_t r = 0; r < 4; ++r) {
            WriteCell(static_cast<uint8_t>(kFirstCellRow + r),
                      static_cast<uint8_t>(kFirstCellColumn + k * kCellColumnStep),
                      static_cast<uint16_t>(pageStart + 4 * k + r));
        }
    }
}

void HighlightCell(uint8_t row, uint8_t column, uint16_t entry) {
    PaintAttributes(row, static_cast<uint8_t>(column - 1), IsTagged(entry) ? kTaggedHighlight : kHighlight,
                    kHighlightWidth, 0);
}

void UnhighlightCell(uint8_t row, uint8_t column, uint16_t entry) {
    PaintAttributes(row, static_cast<uint8_t>(column - 1), IsTagged(entry) ? kTagged : kNormal,
                    kHighlightWidth, 0);
}

void MoveDown() {
    if (State.CurrentIndex >= State.FileCount) return;
    MoveHighlight([] {
        const uint16_t page = PageStart();
        uint16_t newPage = 0;
        ++State.CurrentIndex;
        // Leaving the last cell scrolls by one column and keeps the highlight in the last one:
        // entry 12 on page 1 becomes entry 13 on page 5, at row 18, column 58.
        if (State.CursorRow == kLastCellRow && State.CursorColumn == kLastCellColumn) {
            newPage = static_cast<uint16_t>(page + 4);
        } else if (State.CursorRow == kLastCellRow) {
            State.CursorColumn = static_cast<uint8_t>(State.CursorColumn + kCellColumnStep);
        }
        State.CursorRow = State.CursorRow == kLastCellRow ? kFirstCellRow : static_cast<uint8_t>(State.CursorRow + 1);
        return newPage;
    });
}

void MoveUp() {
    if (State.CurrentIndex <= 1) return;
    MoveHighlight([] {
        const uint16_t page = PageStart();
        uint16_t newPage = 0;
        --State.CurrentIndex;
        if (State.CursorRow == kFirstCellRow && State.CursorColumn == kFirstCellColumn) {
            // The first cell of page 1 holds entry 1, for which MoveUp has already returned, so
            // page is at least 5 here and the result cannot become the 0 that means no redraw.
            newPage = static_cast<uint16_t>(page - 4);
        } else if (State.CursorRow == kFirstCellRow) {
            State.CursorColumn = static_cast<uint8_t>(State.CursorColumn - kCellColumnStep);
        }
        State.CursorRow = State.CursorRow == kFirstCellRow ? kLastCellRow : static_cast<uint8_t>(State.CursorRow - 1);
        return newPage;
    });
}

void MoveRight() {
    const uint32_t nextColumnStart = State.CurrentIndex - (State.CursorRow - kFirstCellRow) + 4u;
    if (nextColumnStart > State.FileCount) return;
    MoveHighlight([] {
        const uint16_t page = PageStart();
        uint16_t newPage = 0;
        // A shorter column pulls the highlight up to its last file: of 6 files, entry 4 on row 21
        // moves to min(8, 6) = 6 on row 19.
        State.CurrentIndex = std::min<uint16_t>(static_cast<uint16_t>(State.CurrentIndex + 4), State.FileCount);
        State.CursorRow = RowOfIndex(State.CurrentIndex);
        if (State.CursorColumn == kLastCellColumn) {
            newPage = static_cast<uint16_t>(page + 4);
        } else {
            State.CursorColumn = static_cast<uint8_t>(State.CursorColumn + kCellColumnStep);
        }
        return newPage;
    });
}

void MoveLeft() {
    if (State.CurrentIndex < 5) return;
    MoveHighlight([] {
        const uint16_t page = PageStart();
        uint16_t newPage = 0;
        State.CurrentIndex = static_cast<uint16_t>(State.CurrentIndex - 4);
        if (State.CursorColumn == kFirstCellColumn) {
            newPage = static_cast<uint16_t>(page - 4);
        } else {
            State.CursorColumn = static_cast<uint8_t>(State.CursorColumn - kCellColumnStep);
        }
        return newPage;
    });
}

// Entry 30 is in list column 29 / 4 = 7, shown as window column 2, on row 18 + 29 % 4 = 19; the
// page starts at 1 + 4 * 5 = 21.
uint16_t PlaceHighlight(uint16_t entry) {
    const uint16_t column = static_cast<uint16_t>((entry - 1) / 4);
    const uint16_t windowColumn = std::min<uint16_t>(column, 2);
    State.CurrentIndex = entry;
    State.CursorRow = RowOfIndex(entry);
    State.CursorColumn = static_cast<uint8_t>(kFirstCellColumn + windowColumn * kCellColumnStep);
    return static_cast<uint16_t>(1 + 4 * (column - windowColumn));
}

void MoveHome() {
    if (State.CurrentIndex == 1) return;
    MoveHighlight([] {
        State.CurrentIndex = 1;
        State.CursorRow = kFirstCellRow;
        State.CursorColumn = kFirstCellColumn;
        return uint16_t{1};
    });
}

// The last file goes into the last window column a list of that length
// uses, so a short list keeps its first page.
void MoveEnd() {
    if (State.CurrentIndex == State.FileCount) return;
    MoveHighlight([] {
        const uint16_t count = State.FileCount;
        const uint16_t windowColumn = count <= 4 ? 0 : (count <= 8 ? 1 : 2);
        State.CurrentIndex = count;
        State.CursorRow = RowOfIndex(count);
        State.CursorColumn = static_cast<uint8_t>(kFirstCellColumn + windowColumn * kCellColumnStep);
        return static_cast<uint16_t>(count - (State.CursorRow - kFirstCellRow) - 4 * windowColumn);
    });
}

void ToggleTag() {
    const uint16_t entry = State.CurrentIndex;
    TagFlags[entry] = IsTagged(entry) ? 0 : 1;
    PaintAttributes(State.CursorRow, State.CursorColumn, IsTagged(entry) ? kTaggedToggled : kToggled,
                    kToggleWidth, 0);
    // Leaving the cell repaints it in its new tag colour. On the last file MoveDown returns at
    // once, so the toggled colours stay on the screen there.
    MoveDown();
}

void ClickToKey(uint16_t y, uint16_t x) {
    const int row = y / 8 + 1;
    const int column = x / 8 + 1;
    if (row >= kFirstCellRow && row <= kLastCellRow && State.FileCount > 0) {
        // Clamped before narrowing, since a column such as 266 would wrap round to 10 and hit the
        // first cell column.
        ClickInList(static_cast<uint8_t>(row), static_cast<uint8_t>(std::min(column, 255)));
        return;
    }
    State.KeyCode = 0;
    for (const Label& label : kLabels) {
        if (row == label.row && column >= label.firstColumn && column <= label.lastColumn) {
            State.KeyCode = KeyValue(label.key);
            return;
        }
    }
}

void UpdateClock() {
    UpdateField(9, 61, ShownTime, FormatTime());
    UpdateField(10, 61, ShownDate, FormatDate());
}

void UpdateInfoPanel() {
    // The name is appended directly, so BrowseDir must already end in its separator.
    PathText path = State.BrowseDir;
    path.Append(FileListName(State.CurrentIndex).view());
    UpdateField(11, 61, ShownSize, SizeText(FileSizeOf(path)));
    UpdateField(15, 9, ShownDescription, FileDescription);
    UpdateField(15, 48, ShownArtist, FileArtist);
}

void UpdatePositionBar() {
    const uint32_t count = State.FileCount;
    if (count == 0) return;
    // Rounded up, so the first of 100 files still gives (30 + 99) / 100 = 1 and the last fills all
    // 30. A length of at least 1 also lets ShownBarLength 0 stand for "not drawn".
    const auto length = static_cast<uint8_t>((kBarWidth * State.CurrentIndex + count - 1) / count);
    if (length == ShownBarLength) return;
    ShownBarLength = length;
    uint8_t* bar = TextScreen() + (kBarRow - 1) * 160 + (kBarColumn - 1) * 2;
    FillWords(bar, kBarWidth, kBarEmpty);
    FillWords(bar, length, kBarFull);
}

void RefreshFileInfo() {
    UpdatePositionBar();
    // Has to precede UpdateInfoPanel, which would otherwise show the artist and description of the
    // file selected before.
    IdentifyFile();
    UpdateInfoPanel();
}

void ForgetClockTexts() {
    ShownTime.Clear();
    ShownDate.Clear();
}

void ForgetPanelTexts() {
    ShownSize.Clear();
    ShownDescription.Clear();
    ShownArtist.Clear();
    ShownBarLength = 0;
}

}  // namespace px

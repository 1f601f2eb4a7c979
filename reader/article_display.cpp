// Rendering, capture and the scrolling window of an article.
#include "reader/article_display.h"

#include <algorithm>
#include <cstring>

#include "reader/article_table.h"
#include "reader/data_file.h"
#include "reader/menu.h"
#include "reader/palette.h"
#include "reader/screen_effects.h"
#include "reader/stored_screens.h"
#include "reader/sys.h"

namespace reader {

// Draws an article's ANSI text through the console, copies the finished screens into
// CaptureBuffer, then shows that buffer through a window moved by the keys. ShowArticle runs the
// stages in order: RenderArticle fills the buffer, LineCount comes from the table, and
// ArticleKeyLoop changes TopLine and has ShowPage repaint. TopLine picks the buffer rows to copy,
// and together with LineCount it sets the position bar.
std::array<uint8_t, kCaptureRows * 160> CaptureBuffer{};
uint8_t LineCount = 0;
uint8_t TopLine = 1;

namespace {

constexpr int kHeaderRows = 5;
constexpr int kBarRow = 3;
constexpr int kBarColumn = 35;
constexpr int kBarCells = 19;
constexpr uint8_t kFullBlock = 219;
constexpr uint8_t kDarkShade = 178;

// Rows written on the screen before a page is captured; row 25 is never
// drawn on, so nothing scrolls.
void CapturePage(std::size_t& offset) {
    // The cursor stands below the last row written, so cursor row 25 means 24 rows to copy. The
    // count is cut to the room left, so an overlong article loses its end and offset never passes
    // the buffer's size.
    const std::size_t rows = CursorRow() - 1u;
    const std::size_t count = std::min(rows * kRowBytes, CaptureBuffer.size() - offset);
    std::memcpy(CaptureBuffer.data() + offset, TextScreen(), count);
    offset += count;
    ClearScreen();
}

void PutCells(int row, int column, uint8_t character, uint8_t attribute, int count) {
    uint8_t* cell = TextScreen() + (row - 1) * kRowBytes + (column - 1) * 2;
    for (int i = 0; i < count; ++i, cell += 2) {
        cell[0] = character;
        cell[1] = attribute;
    }
}

// Worked out as int: below 20 lines it turns negative and CanMoveDown is false, where a uint8_t
// would wrap. For 34 lines it is 14.
int LastTopLine() { return LineCount - kWindowRows; }

bool CanMoveDown() { return TopLine < LastTopLine(); }

// ShowPage waits for the retrace, which paces the glide. The key that stops it is flushed, not
// acted on.
void GlideToEnd() {
    while (CanMoveDown() && !KeyPressed()) {
        ++TopLine;
        ShowPage();
    }
    FlushKeyboard();
    if (CanMoveDown()) ShowPage();
}

void GlideToStart() {
    while (TopLine > 1 && !KeyPressed()) {
        --TopLine;
        ShowPage();
    }
    FlushKeyboard();
    if (TopLine != 1) ShowPage();
}

void PageUp() {
    if (TopLine < 2) return;
    // The target can fall below 1: from TopLine 15 it is -5, and the test for TopLine >= 2 ends
    // the move at 1.
    const int target = TopLine - kWindowRows;
    while (TopLine != target && TopLine >= 2 && !KeyPressed()) {
        --TopLine;
        ShowPage();
    }
    FlushKeyboard();
    ShowPage();
}

void PageDown() {
    if (!CanMoveDown()) return;
    const int target = TopLine + kWindowRows;
    while (TopLine != target && CanMoveDown() && !KeyPressed()) {
        ++TopLine;
        ShowPage();
    }
    FlushKeyboard();
    ShowPage();
}

void ArticleKeyLoop() {
    for (;;) {
        uint8_t code = ReadKey();
        // Ordinary keys are dropped before any scan code is read: 'P' is also 80 and 'H' 72, and
        // they would otherwise act as Down and Up.
        if (code != 0 && code != 13 && code != 27 && code != 32) continue;
        if (code == 0) code = ReadKey();
        switch (code) {
            case 13:
            case 27:
                TextAttr = 0x07;
                ClearScreen();
                FadeInPending = false;
                FlushKeyboard();
                return;
            case 32:
            case 79:  // End
                GlideToEnd();
                break;
            case 71:  // Home
                GlideToStart();
                break;
            case 72:  // Up
                if (TopLine >= 2) {
                    --TopLine;
                    ShowPage();
                }
                break;
            case 80:  // Down
                if (CanMoveDown()) {
                    ++TopLine;
                    ShowPage();
                }
                break;
            case 73:  // PgUp
                PageUp();
                break;
            case 81:  // PgDn
                PageDown();
                break;
            default:
                break;
        }
    }
}

}  // namespace

void ResetAnsi() { WriteStdout("\x1b[0m"); }

void RenderArticle(int number) {
    ClearScreen();
    BlackPalette();
    ResetAnsi();
    CaptureBuffer.fill(0);
    OpenSection(ArticleTable[number - 1].Key);
    // Starting at row 6 leaves five rows at the head of the capture, which ShowPage's kHeaderRows
    // offset skips.
    SetCursorPos(6, 1);
    std::size_t offset = 0;
    LineText line;
    bool ended = false;
    while (!ended) {
        while (CursorRow() != kScreenRowCount) {
            if (!NextArticleLine(line)) {
                ended = true;
                break;
            }
            WriteStdout(line.View());
            WriteStdout("\r\n");
        }
        CapturePage(offset);
    }
    CloseSection();
}

void ShowArticle(int number) {
    RenderArticle(number);
    LineCount = ArticleTable[number - 1].LineCount;
    SetTextMode();
    HideCursor();
    std::memcpy(TextScreen(), ScreenCells(ArticleHeader), kHeaderRows * kRowBytes);
    TopLine = 1;
    ShowPage();
    FlushKeyboard();
    ArticleKeyLoop();
}

void ShowPage() {
    WaitRetrace();
    std::memcpy(TextScreen() + kHeaderRows * kRowBytes,
                CaptureBuffer.data() + (TopLine + kHeaderRows) * kRowBytes,
                kWindowRows * kRowBytes);
    DrawPositionBar();
}

void DrawPositionBar() {
    // For 34 lines at TopLine 1, 2100 / 34 is 61, and 61 / 5 - 1 gives 11 full cells and 8 dark
    // ones. The bar fills completely only at 100 per cent; LineCount must not be 0.
    int filled = ((TopLine + kWindowRows) * 100 / LineCount) / 5 - 1;
    if (filled < 0) filled = 0;
    if (filled > 18) filled = kBarCells;
    PutCells(kBarRow, kBarColumn, kFullBlock, 0x0E, filled);
    if (filled <= 18) PutCells(kBarRow, kBarColumn + filled, kDarkShade, 0x07, kBarCells - filled);
}

}  // namespace reader

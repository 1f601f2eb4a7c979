// The 160-column view: preparing a BIN file, its wide window in the text
// modes with the panning, its 160-pixel band in the preview modes, and the
// wide forms of the line movements.
#include "px/view/wide_view.h"

#include <algorithm>
#include <cstring>

#include "px/core/state.h"
#include "px/render/ansi.h"
#include "px/render/render_buffer.h"
#include "px/sys/services.h"
#include "px/view/preview.h"
#include "px/view/scrollback.h"
#include "px/view/text_view.h"

namespace px {

uint16_t PanOffset = 0;
std::array<uint8_t, kWideRecordBytes> WideLine{};
RecordFile WideRecords;

namespace {

constexpr uint16_t kLastPan = 160;
constexpr uint16_t kLeftKey = 0x4B00;
constexpr uint16_t kRightKey = 0x4D00;

// A file shorter than one record: its only line is what there is of it,
// padded with blank cells.
bool ShortWideFile = false;

bool PreviewDisplay() { return mode::IsPreview(Settings.DisplayMode); }

uint8_t* WideRow(uint16_t row) { return RenderBuffer.data() + row * kWideRecordBytes; }
uint16_t LastRow() { return static_cast<uint16_t>(ScreenLines - 1); }

void ReadWideLine(uint16_t record) {
    RecordSeek(WideRecords, record);
    if (!ShortWideFile) {
        RecordRead(WideRecords, WideLine.data());
        return;
    }
    for (uint16_t k = 0; k < kWideRowCells; ++k) {
        WideLine[2 * k] = ' ';
        WideLine[2 * k + 1] = kPlainAttribute;
    }
    RecordReadPart(WideRecords, WideLine.data());
}

// In the ASCII view the true attributes of the entering line go to the
// attribute store's row, and the line shows plain.
void StoreWideAttributes(uint16_t row) {
    uint8_t* store = AttrStore() + row * kWideRowCells;
    for (uint16_t k = 0; k < kWideRowCells; ++k) {
        store[k] = WideLine[2 * k + 1];
        WideLine[2 * k + 1] = kPlainAttribute;
    }
}

void WindowUp() {
    std::memmove(WideRow(0), WideRow(1), LastRow() * kWideRecordBytes);
}

void AttrStoreUp() {
    uint8_t* store = AttrStore();
    std::memmove(store, store + kWideRowCells, LastRow() * kWideRowCells);
}

void CountLineShades() {
    for (uint16_t k = 0; k < kWideRowCells; ++k) {
        const uint8_t c = WideLine[2 * k];
        if (IsShade(c)) CountShade(c, WideLine[2 * k + 1]);
    }
}

void PlotWideLine(uint16_t offset) {
    for (uint16_t k = 0; k < kWideRowCells; ++k) {
        PlotCellAt(WideLine[2 * k], WideLine[2 * k + 1], static_cast<uint16_t>(offset + k));
    }
}

// The band's bottom line: its top pixel row.
uint16_t BottomLineOffset() {
    return static_cast<uint16_t>(kScreenPixels - PixelRowsPerLine() * kPixelRowBytes +
                                 kWideBandLeft);
}

void MoveWideBand(void (*step)(uint16_t, uint16_t)) {
    for (uint16_t i = 0; i < PixelRowsPerLine(); ++i) step(kWideBandLeft, kWideBandWidth);
}

// The slide of the window towards target, one column a frame, until
// another key comes or the target is reached; that key is not acted on.
void Pan(uint16_t target, int16_t step, uint16_t ownKey) {
    if (PreviewDisplay() || PanOffset == target) return;
    do {
        PanOffset = static_cast<uint16_t>(PanOffset + step);
        DrawWideWindow();
        PollViewerInput();
    } while ((ViewerKey == 0 || ViewerKey == ownKey) && PanOffset != target);
}

}  // namespace

void OpenWideFile(const PathText& path) {
    EnterPictureMode();
    ResetShadeTables();
    ClearRenderWindow();
    FillBytes(GraphicsScreen(), kScreenPixels, 0);
    FillBytes(TextScreen(), 8000, 0);
    RecordReset(WideRecords, path, kWideRecordBytes);
    const uint32_t size = FileSizeOf(path);
    ShortWideFile = size < kWideRecordBytes;
    LineCount = static_cast<uint16_t>(std::min<uint32_t>(size / kWideRecordBytes, kMaxPictureLines));
    if (LineCount == 0) LineCount = 1;
    TopLine = 1;
    PanOffset = 0;
    RenderAborted = false;
    if (!PreviewDisplay()) return;
    if (Settings.ScrollbackOn) {
        for (uint16_t record = 0; record < LineCount; ++record) {
            ReadWideLine(record);
            CountLineShades();
        }
    } else {
        DrawWideVga();
    }
}

void CloseWideFile() {
    if (WideRecords.open) RecordClose(WideRecords);
}

// The band fills from the top; once full, each further line moves it up
// and is drawn at the bottom, so the end of the file stays on the screen
// with its last line on the bottom row (the band moves only when a line
// is due below it).
void DrawWideVga() {
    const uint16_t lineStep = static_cast<uint16_t>(PixelRowsPerLine() * kPixelRowBytes);
    uint16_t p = 0;
    for (uint16_t record = 0; record < LineCount; ++record) {
        PollViewerInput();
        if (ViewerKey == kLeaveViewer) return;
        ReadWideLine(record);
        CountLineShades();
        if (p == kScreenPixels) {
            WideBlankLineBelow(false);
            p = static_cast<uint16_t>(p - lineStep);
        }
        PlotWideLine(static_cast<uint16_t>(p + kWideBandLeft));
        p = static_cast<uint16_t>(p + lineStep);
    }
    Beep();
}

// The service copies one row more than asked, outside the visible page.
void DrawWideWindow() {
    WaitRetraceEnd();
    CopyWideRows(PanOffset, ScreenLines);
}

void WideShowNextLine() {
    if (!CanMoveForward()) return;
    TopLine = static_cast<uint16_t>(TopLine + 1);
    ReadWideLine(static_cast<uint16_t>(TopLine + ScreenLines - 2));
    if (PreviewDisplay()) {
        WideBlankLineBelow(false);
        TopLine = static_cast<uint16_t>(TopLine - 1);
        PlotWideLine(BottomLineOffset());
        return;
    }
    if (Settings.AsciiOn) {
        AttrStoreUp();
        StoreWideAttributes(LastRow());
    }
    WindowUp();
    std::memcpy(WideRow(LastRow()), WideLine.data(), kWideRecordBytes);
    DrawWideWindow();
}

void WideShowPreviousLine() {
    if (!CanMoveBack()) return;
    TopLine = static_cast<uint16_t>(TopLine - 1);
    ReadWideLine(static_cast<uint16_t>(TopLine - 1));
    if (PreviewDisplay()) {
        WideBlankLineAbove();
        TopLine = static_cast<uint16_t>(TopLine + 1);
        PlotWideLine(kWideBandLeft);
        return;
    }
    if (Settings.AsciiOn) {
        uint8_t* store = AttrStore();
        std::memmove(store + kWideRowCells, store, LastRow() * kWideRowCells);
        StoreWideAttributes(0);
    }
    std::memmove(WideRow(1), WideRow(0), LastRow() * kWideRecordBytes);
    std::memcpy(WideRow(0), WideLine.data(), kWideRecordBytes);
    DrawWideWindow();
}

void WideBlankLineBelow(bool attributesToo) {
    TopLine = static_cast<uint16_t>(TopLine + 1);
    if (PreviewDisplay()) {
        MoveWideBand(BandRowUp);
        return;
    }
    WindowUp();
    uint8_t* row = WideRow(LastRow());
    for (uint16_t k = 0; k < kWideRowCells; ++k) {
        row[2 * k] = ' ';
        row[2 * k + 1] = kPlainAttribute;
    }
    if (attributesToo && Settings.AsciiOn) {
        AttrStoreUp();
        std::memset(AttrStore() + LastRow() * kWideRowCells, kPlainAttribute, kWideRowCells);
    }
    DrawWideWindow();
}

void WideBlankLineAbove() {
    TopLine = static_cast<uint16_t>(TopLine - 1);
    MoveWideBand(BandRowDown);
}

void PanLeft() { Pan(0, -2, kLeftKey); }
void PanRight() { Pan(kLastPan, 2, kRightKey); }

}  // namespace px

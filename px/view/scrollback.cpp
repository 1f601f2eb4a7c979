// The scrollback store and the four line movements. In the text modes the
// window is moved in memory and redrawn whole after a vertical retrace, so
// one record is read per line step; in the preview modes the pixel band
// moves and the entering line is drawn.
#include "px/view/scrollback.h"

#include <cstring>
#include <string>

#include "px/core/state.h"
#include "px/render/render_buffer.h"
#include "px/sys/services.h"
#include "px/view/preview.h"
#include "px/view/wide_view.h"

namespace px {

std::array<uint8_t, 160> LineBuffer{};
RecordFile ScrollbackFile;
PathText ScrollbackName("SCROLL.DAT");

namespace {

constexpr uint16_t kShownBytes = 8000;  // 50 rows
constexpr uint16_t kGatheredLines = 256;  // scroll lines a DOS write takes, 40 KB
constexpr int kOtherScratchNames = 99;
constexpr uint16_t kAccessDenied = 5;

std::array<uint8_t, kGatheredLines * 160> GatheredLines{};
uint16_t GatheredCount = 0;

void WriteGatheredLines() {
    RecordWriteMany(ScrollbackFile, GatheredLines.data(), GatheredCount);
    GatheredCount = 0;
}

uint16_t WindowCells() { return static_cast<uint16_t>(ScreenLines * kRowCells); }
uint16_t LastRowOffset() { return static_cast<uint16_t>((ScreenLines - 1) * kRowBytes); }

void ReadLine(uint16_t record) {
    RecordSeek(ScrollbackFile, record);
    RecordRead(ScrollbackFile, LineBuffer.data());
}

// In the ASCII view the true attributes of a line that enters the window go
// to the attribute store at the given row, and the line shows plain.
void StoreLineAttributes(uint16_t row) {
    if (!Settings.AsciiOn) return;
    uint8_t* store = AttrStore() + row * kRowCells;
    for (uint16_t k = 0; k < kRowCells; ++k) {
        store[k] = LineBuffer[2 * k + 1];
        LineBuffer[2 * k + 1] = kPlainAttribute;
    }
}

// The 80 cells of LineBuffer into the picture's row at RenderPos.
void PlotLineBuffer() {
    for (uint16_t k = 0; k < kRowCells; ++k) {
        PlotCell(LineBuffer[2 * k], LineBuffer[2 * k + 1]);
        RenderPos = static_cast<uint16_t>(RenderPos + 2);
    }
}

void MoveBand(void (*step)(uint16_t, uint16_t)) {
    for (uint16_t i = 0; i < PixelRowsPerLine(); ++i) step(kBandLeft, kBandWidth);
}

void BlankRow(uint8_t* row) {
    for (uint16_t k = 0; k < kRowCells; ++k) {
        row[2 * k] = ' ';
        row[2 * k + 1] = kPlainAttribute;
    }
}

}  // namespace

// The first of SCROLL.DAT, SCROLL1.DAT ... SCROLL99.DAT that nothing holds
// (no file, directory or link), created new in one step, so that a viewing
// never writes into anything it did not make; in the current directory, or
// on the run's private scratch drive where there is one.
void CreateScrollbackFile() {
    GatheredCount = 0;
    const std::string directory(ScratchDirectory().view());
    for (int n = 0; n <= kOtherScratchNames; ++n) {
        ScrollbackName =
            PathText(directory + (n == 0 ? std::string("SCROLL.DAT") : "SCROLL" + std::to_string(n) + ".DAT"));
        if (RecordCreateNew(ScrollbackFile, ScrollbackName, kRowBytes)) return;
    }
    RuntimeError(kAccessDenied);
}

void WriteScrollLine(const uint8_t* line) {
    std::memcpy(GatheredLines.data() + GatheredCount * kRowBytes, line, kRowBytes);
    GatheredCount = static_cast<uint16_t>(GatheredCount + 1);
    if (GatheredCount == kGatheredLines) WriteGatheredLines();
}

void CloseScrollbackFile() {
    WriteGatheredLines();
    RecordClose(ScrollbackFile);
}

void DiscardScrollbackFile() {
    if (!ScrollbackFile.open) return;
    GatheredCount = 0;
    RecordAbandon(ScrollbackFile);
    DeleteFile(ScrollbackName);
}

bool CanMoveBack() { return TopLine > 1 && TopLine < kNegativeLines; }

bool CanMoveForward() {
    return static_cast<uint16_t>(TopLine + ScreenLines - 1) < LineCount;
}

bool PictureBelowTop() { return TopLine > kNegativeLines; }

void ShowRenderBuffer() {
    WaitRetraceEnd();
    std::memcpy(TextScreen(), RenderBuffer.data(), kShownBytes);
}

// For a 160-column file each movement hands over to its wide form.

void ShowNextLine() {
    if (WideFile) {
        WideShowNextLine();
        return;
    }
    if (!CanMoveForward()) return;
    TopLine = static_cast<uint16_t>(TopLine + 1);
    ReadLine(static_cast<uint16_t>(TopLine + ScreenLines - 2));
    if (!mode::IsText(Settings.DisplayMode)) {
        BlankLineBelow(false);
        TopLine = static_cast<uint16_t>(TopLine - 1);
        RenderPos = static_cast<uint16_t>(ScreenLastOffset - (kRowBytes - 1));
        PlotLineBuffer();
        return;
    }
    if (Settings.AsciiOn) {
        uint8_t* store = AttrStore();
        std::memmove(store, store + kRowCells, WindowCells() - kRowCells);
        StoreLineAttributes(ScreenLines - 1);
    }
    std::memmove(RenderBuffer.data(), RenderBuffer.data() + kRowBytes, LastRowOffset());
    std::memcpy(RenderBuffer.data() + LastRowOffset(), LineBuffer.data(), kRowBytes);
    ShowRenderBuffer();
}

void ShowPreviousLine() {
    if (WideFile) {
        WideShowPreviousLine();
        return;
    }
    if (!CanMoveBack()) return;
    TopLine = static_cast<uint16_t>(TopLine - 1);
    ReadLine(static_cast<uint16_t>(TopLine - 1));
    if (!mode::IsText(Settings.DisplayMode)) {
        BlankLineAbove();
        TopLine = static_cast<uint16_t>(TopLine + 1);
        RenderPos = 0;
        PlotLineBuffer();
        return;
    }
    if (Settings.AsciiOn) {
        uint8_t* store = AttrStore();
        std::memmove(store + kRowCells, store, WindowCells() - kRowCells);
        StoreLineAttributes(0);
    }
    std::memmove(RenderBuffer.data() + kRowBytes, RenderBuffer.data(), LastRowOffset());
    std::memcpy(RenderBuffer.data(), LineBuffer.data(), kRowBytes);
    ShowRenderBuffer();
}

void BlankLineBelow(bool attributesToo) {
    if (WideFile) {
        WideBlankLineBelow(attributesToo);
        return;
    }
    TopLine = static_cast<uint16_t>(TopLine + 1);
    if (!mode::IsText(Settings.DisplayMode)) {
        MoveBand(BandRowUp);
        return;
    }
    std::memmove(RenderBuffer.data(), RenderBuffer.data() + kRowBytes, LastRowOffset());
    BlankRow(RenderBuffer.data() + LastRowOffset());
    if (attributesToo && Settings.AsciiOn) {
        uint8_t* store = AttrStore();
        std::memmove(store, store + kRowCells, WindowCells() - kRowCells);
        std::memset(store + WindowCells() - kRowCells, kPlainAttribute, kRowCells);
    }
    ShowRenderBuffer();
}

// Only the preview form of ShowPreviousLine uses this, so it only moves
// pixels.
void BlankLineAbove() {
    if (WideFile) {
        WideBlankLineAbove();
        return;
    }
    TopLine = static_cast<uint16_t>(TopLine - 1);
    MoveBand(BandRowDown);
}

}  // namespace px

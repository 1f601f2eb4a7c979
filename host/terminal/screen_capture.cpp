/*
 * Turns the display's current contents into a grid of coloured cells, and that grid into terminal
 * output. CaptureScreenInto chooses the text or the graphics path by video mode, and both fill the
 * same grid and cursor fields. The text path also leaves its source bytes, colours and blink state
 * in the capture, so that the next call into the same object can skip rows that did not change.
 * TerminalFrames::Next carries state from one capture to the next, so its output must reach the
 * terminal in the order of the calls.
 */
#include "host/terminal/screen_capture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/cp437.h"
#include "platform/video.h"

namespace host {
namespace {

constexpr char32_t kUpperHalfBlock = 0x2580;
constexpr int kGraphicsWidth = 320;
constexpr int kGraphicsHeight = 200;

// Scales a 6-bit DAC level to 8 bits; adding 31, half of 63, rounds to the nearest: 32 gives 8191
// / 63 = 130, and 63 gives 255. The mask keeps the result within a byte.
uint8_t Expand(uint8_t v) { return static_cast<uint8_t>(((v & 0x3F) * 255 + 31) / 63); }


void CaptureText(Capture& capture, int terminalColumns, int terminalRows, bool blinkPhaseOn) {
    std::array<uint8_t, 768> dac{};
    pc::ReadDac(dac);
    std::array<Rgb, 16> colours{};
    for (int c = 0; c < 16; ++c) {
        // Each DAC entry is three bytes, so index 20 reads bytes 60 to 62; an index must stay
        // below 256 to fit the 768 bytes.
        const int index = pc::AttributePaletteRegister(c);
        colours[c] = Rgb{Expand(dac[index * 3]), Expand(dac[index * 3 + 1]), Expand(dac[index * 3 + 2])};
    }
    const bool blink = pc::VideoBlinkEnabled();
    const uint8_t* text = pc::TextMemory();
    const int displayRows = pc::VideoTextRows();
    const int columns = std::min(80, terminalColumns);
    const int rows = std::min(displayRows, terminalRows);
    ScreenGrid& grid = capture.grid;
    // Rows as they were can be kept when nothing else the cells show changed.
    const bool again = capture.textMemory.size() == static_cast<std::size_t>(displayRows) * 160 &&
                       grid.columns == columns && grid.rows == rows && capture.colours == colours &&
                       capture.blink == blink && (!blink || capture.blinkPhaseOn == blinkPhaseOn);
    // The fields overwritten from here on are the ones compared above, so the comparison has to
    // come first.
    capture.text = true;
    capture.displayColumns = 80;
    capture.displayRows = displayRows;
    grid.columns = columns;
    grid.rows = rows;
    // When rows may be kept the old cells must survive, because the loop below skips the unchanged
    // ones without writing them again.
    if (!again) grid.cells.assign(static_cast<std::size_t>(columns) * rows, ScreenCell{});
    grid.rowsAsBefore.assign(static_cast<std::size_t>(rows), false);
    for (int row = 0; row < rows; ++row) {
        // A row is 80 pairs of character and attribute, 160 bytes. Only the visible columns are
        // compared, so a change beyond the terminal's right edge does not cause a redraw.
        if (again && std::memcmp(capture.textMemory.data() + row * 160, text + row * 160, static_cast<std::size_t>(columns) * 2) == 0) {
            grid.rowsAsBefore[static_cast<std::size_t>(row)] = true;
            continue;
        }
        for (int column = 0; column < columns; ++column) {
            const uint8_t character = text[row * 160 + column * 2];
            const uint8_t attribute = text[row * 160 + column * 2 + 1];
            // Attribute 0x9E has background 1 and foreground 14. With blinking on, the character
            // vanishes in the off phase; with it off, the background becomes 9.
            int background = (attribute >> 4) & 7;
            bool hidden = false;
            if (attribute & 0x80) {
                if (blink) hidden = !blinkPhaseOn;
                else background |= 8;
            }
            ScreenCell& cell = grid.cells[static_cast<std::size_t>(row) * columns + column];
            // A hidden character becomes a blank that keeps its background colour, so the cell
            // itself stays visible.
            cell.glyph = hidden ? U' ' : pc::Cp437ToUnicode(character);
            cell.foreground = colours[attribute & 15];
            cell.background = colours[background];
        }
    }
    // All display rows are copied, even those the terminal cannot show, because the size test
    // above expects displayRows * 160 bytes.
    capture.textMemory.assign(text, text + static_cast<std::size_t>(displayRows) * 160);
    capture.colours = colours;
    capture.blink = blink;
    capture.blinkPhaseOn = blinkPhaseOn;
    const int cursorRow = pc::VideoCursorRow();
    const int cursorColumn = pc::VideoCursorColumn();
    capture.cursorVisible = pc::VideoCursorVisible() && cursorRow < grid.rows && cursorColumn < grid.columns;
    capture.cursorRow = cursorRow;
    capture.cursorColumn = cursorColumn;
}

// The average colour of the frame's pixels in [x0, x1) x [y0, y1).
Rgb Average(const pc::Frame& frame, int x0, int x1, int y0, int y1) {
    int r = 0;
    int g = 0;
    int b = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = &frame.rgb[(static_cast<std::size_t>(y) * frame.width + x) * 3];
            r += p[0];
            g += p[1];
            b += p[2];
        }
    }
    // An empty area would divide by zero; with a count of 1 it comes out black. The sums fit an
    // int even for the whole picture: 64000 pixels of 255 make about 16 million.
    const int count = std::max(1, (x1 - x0) * (y1 - y0));
    return {static_cast<uint8_t>(r / count), static_cast<uint8_t>(g / count), static_cast<uint8_t>(b / count)};
}

void CaptureGraphics(Capture& capture, int terminalColumns, int terminalRows) {
    auto frame = std::make_unique<pc::Frame>();
    pc::RenderFrame(*frame);
    capture.text = false;
    ScreenGrid& grid = capture.grid;
    // At most 80 x 50 cells (4 x 4 pixels each), fewer on a smaller terminal.
    grid.columns = std::clamp(terminalColumns, 1, 80);
    grid.rows = std::clamp(terminalRows, 1, 50);
    capture.displayColumns = grid.columns;
    capture.displayRows = grid.rows;
    grid.cells.assign(static_cast<std::size_t>(grid.columns) * grid.rows, ScreenCell{});
    // Each cell stands for two bands of the picture. With 24 rows there are 48 bands: row 0 covers
    // pixel rows 0-3 and 4-7, and row 1 starts at 8, so rounding leaves no gap or overlap.
    const int halves = grid.rows * 2;
    for (int row = 0; row < grid.rows; ++row) {
        const int top0 = (row * 2) * kGraphicsHeight / halves;
        const int top1 = (row * 2 + 1) * kGraphicsHeight / halves;
        const int bottom1 = (row * 2 + 2) * kGraphicsHeight / halves;
        for (int column = 0; column < grid.columns; ++column) {
            const int x0 = column * kGraphicsWidth / grid.columns;
            const int x1 = (column + 1) * kGraphicsWidth / grid.columns;
            ScreenCell& cell = grid.cells[static_cast<std::size_t>(row) * grid.columns + column];
            cell.glyph = kUpperHalfBlock;
            // The glyph's upper half takes the foreground and its lower half the background, hence
            // the two averages. The max keeps a band at least one pixel row high.
            cell.foreground = Average(*frame, x0, x1, top0, std::max(top1, top0 + 1));
            cell.background = Average(*frame, x0, x1, top1, std::max(bottom1, top1 + 1));
        }
    }
    capture.cursorVisible = false;
}

}  // namespace

void CaptureScreenInto(Capture& capture, int terminalColumns, int terminalRows, bool blinkPhaseOn) {
    if (pc::IsTextMode(pc::VideoMode())) {
        CaptureText(capture, terminalColumns, terminalRows, blinkPhaseOn);
    } else {
        // An empty textMemory fails the size test in CaptureText, so the first text capture after
        // graphics rebuilds every cell instead of keeping parts of the picture. The row marks go
        // too, as they described text rows.
        capture.textMemory.clear();
        capture.grid.rowsAsBefore.clear();
        CaptureGraphics(capture, terminalColumns, terminalRows);
    }
}

// Starts from an empty capture, so no row is ever marked as kept.
Capture CaptureScreen(int terminalColumns, int terminalRows, bool blinkPhaseOn) {
    Capture capture;
    CaptureScreenInto(capture, terminalColumns, terminalRows, blinkPhaseOn);
    return capture;
}

std::string TerminalFrames::Next(const Capture& capture) {
    std::string out = screen_.Update(capture.grid);
    // The terminal's cursor would run along with the output.
    if (!out.empty() && cursorShown_) out.insert(0, hideCursor_);
    if (!out.empty()) cursorShown_ = false;
    if (capture.cursorVisible) {
        if (!out.empty() || !cursorShown_) {
            out += screen_.Position(capture.cursorRow, capture.cursorColumn) + showCursor_;
            screen_.CursorMovedTo(capture.cursorRow, capture.cursorColumn);
        }
    } else if (cursorShown_ || !drawn_) {
        // Before the first frame, and after Invalidate, the terminal's real cursor state is
        // unknown, so the hiding string is sent even if cursorShown_ is false.
        out += hideCursor_;
    }
    cursorShown_ = capture.cursorVisible;
    drawn_ = true;
    return out;
}

// Cells outside the display are clamped to its edge. In 80 x 25 text, column 41 and row 13 give x
// = 40 * 640 / 80 = 320 and y = 12 * 200 / 25 = 96. The display sizes must be at least 1, as they
// are divisors.
void CellToMousePosition(const Capture& capture, int column, int row, uint16_t& x, uint16_t& y) {
    const int c = std::clamp(column, 1, capture.displayColumns) - 1;
    const int r = std::clamp(row, 1, capture.displayRows) - 1;
    x = static_cast<uint16_t>(c * 640 / capture.displayColumns);
    y = static_cast<uint16_t>(r * 200 / capture.displayRows);
}

}  // namespace host

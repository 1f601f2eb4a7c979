// The display of the platform as terminal cells.
//
// Text modes: one cell per character cell, colours through the attribute
// controller's palette registers and the DAC; bit 7 hides the character in
// the blink phase that is off, or brightens the background when blinking
// is off. Rows and columns beyond the terminal's size are not shown.
// Graphics modes: the 320x200 picture in upper half blocks, two pixel rows
// of the scaled-down picture per cell, averaged.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/terminal/terminal_screen.h"

namespace host {

struct Capture {
    // A text mode's cells, or a graphics mode's picture in half blocks.
    bool text = true;
    ScreenGrid grid;
    // The cells the whole display would take (80 x 25 or 50 in text, the
    // grid itself in graphics), for mapping cells to mouse positions.
    int displayColumns = 80;
    int displayRows = 25;
    // The text cursor, 0-based, when it is to be shown.
    bool cursorVisible = false;
    int cursorRow = 0;
    int cursorColumn = 0;
    // What a text capture was made of, for the next one into it.
    std::vector<uint8_t> textMemory;
    std::array<Rgb, 16> colours{};
    bool blink = false;
    bool blinkPhaseOn = false;
};

Capture CaptureScreen(int terminalColumns, int terminalRows, bool blinkPhaseOn);
// The same into a capture made before: the rows of a text screen whose
// cells, colours and blink are as they were are kept, and marked so in
// grid.rowsAsBefore for TerminalScreen::Update.
void CaptureScreenInto(Capture& capture, int terminalColumns, int terminalRows, bool blinkPhaseOn);

// The output that brings a terminal from the capture it shows to the next
// one: the cells that changed (TerminalScreen) and the cursor, hidden while
// cells are written and shown where the display has it. The terminal
// front-end writes it to the terminal, a recording into its asciicast.
class TerminalFrames {
public:
    TerminalFrames(ColourDepth depth, TerminalStrings strings, std::string hideCursor, std::string showCursor)
        : screen_(depth, std::move(strings)), hideCursor_(std::move(hideCursor)), showCursor_(std::move(showCursor)) {}

    std::string Next(const Capture& capture);
    TerminalScreen& Screen() { return screen_; }
    // The terminal shows nothing known (resized, continued): all is drawn.
    void Invalidate() {
        screen_.Invalidate();
        drawn_ = false;
    }

private:
    TerminalScreen screen_;
    std::string hideCursor_;
    std::string showCursor_;
    bool drawn_ = false;
    bool cursorShown_ = false;
};

// The mouse driver's position (640 x 200 virtual screen) of a 1-based cell.
void CellToMousePosition(const Capture& capture, int column, int row, uint16_t& x, uint16_t& y);

}  // namespace host

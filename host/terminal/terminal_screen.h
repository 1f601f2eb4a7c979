// What a text terminal shows: a grid of cells, each a character with a
// foreground and a background colour, and the escape sequences that bring
// the terminal from the grid it shows to a new one, touching only the cells
// that changed.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace host {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

struct ScreenCell {
    char32_t glyph = U' ';
    Rgb foreground;
    Rgb background;
    bool operator==(const ScreenCell&) const = default;
};

struct ScreenGrid {
    int columns = 0;
    int rows = 0;
    // Row by row.
    std::vector<ScreenCell> cells;
    // Rows known to be as in the grid given to the last Update (empty:
    // none known), which Update then need not look at.
    std::vector<bool> rowsAsBefore;
};

// Truecolour (ESC [ 38;2;r;g;b m), the xterm 256-colour palette
// (ESC [ 38;5;n m), the sixteen ANSI colours (30-37, 90-97 and 40-47,
// 100-107), the eight ANSI colours with bold for a bright foreground (the
// Linux console), or no colour at all.
enum class ColourDepth { TrueColour, Palette256, Ansi16, Ansi8, Monochrome };

// The nearest colour of the xterm 256-colour palette's cube and grey ramp.
int NearestXtermColour(Rgb colour);
// The nearest of the sixteen ANSI colours (0 black, 1 red, ... 7 white,
// 8-15 their bright forms), as a VGA shows them. Where only eight are
// there, a bright colour takes its dark form.
int NearestAnsiColour(Rgb colour);

// How the terminal scrolls a band of rows: a scroll region (ESC [ t ; b r)
// and the strings that move its lines up one (at its bottom) and down one
// (at its top). Without one, a scrolled screen is written out.
struct ScrollStrings {
    bool available = false;
    std::string up = "\n";
    std::string down = "\x1bM";
};

// The grid's rows as plain lines with colours, for the normal screen after
// the program (what DOS left at its prompt): up to the last row that is not
// blank black, each ended by a colour reset and a new line.
std::string GridAsLines(const ScreenGrid& grid, ColourDepth depth);

class TerminalScreen {
public:
    explicit TerminalScreen(ColourDepth depth = ColourDepth::TrueColour, ScrollStrings scroll = {})
        : depth_(depth), scroll_(std::move(scroll)) {}

    // The output that shows grid: every cell after a change of size or an
    // Invalidate (the screen is cleared first), else the changed cells only.
    // A band of rows that moved up or down (a scrolling picture) is moved
    // by the terminal's own scroll first, so that only the rows that came
    // in are written. Each run of changed cells starts with a cursor
    // position; colours are set when they differ from the terminal's.
    std::string Update(const ScreenGrid& grid);
    // The terminal's contents are unknown (resized, written by others).
    void Invalidate() { valid_ = false; }
    // The terminal's height, when the grid may be shorter: a band that
    // spans it scrolls without a scroll region.
    void SetTerminalRows(int rows) { terminalRows_ = rows; }
    // Others moved the terminal's cursor (0-based), or moved it to where
    // this cannot know.
    void CursorMovedTo(int row, int column) {
        cursorRow_ = row;
        cursorColumn_ = column;
    }
    void CursorUnknown() { cursorRow_ = -1; }
    ColourDepth Depth() const { return depth_; }

private:
    friend std::string GridAsLines(const ScreenGrid& grid, ColourDepth depth);
    // The colours as the terminal takes them: for each depth its own
    // numbers, so that colours that look alike there are not set again.
    struct Pen {
        uint32_t foreground = 0;
        uint32_t background = 0;
        bool operator==(const Pen&) const = default;
    };
    Pen PenOf(const ScreenCell& cell) const;
    void SetPen(std::string& out, const Pen& pen);
    // Moves the rows the terminal shows by the terminal's scroll when a band
    // of the new grid is the old one moved; the rows that came in are then
    // unknown.
    void Scroll(std::string& out, const ScreenGrid& grid, const std::vector<uint64_t>& newHashes);

    ColourDepth depth_ = ColourDepth::TrueColour;
    ScrollStrings scroll_;
    ScreenGrid shown_;
    std::vector<uint64_t> shownHashes_;  // of the rows of shown_
    // The rows the last Update moved by the terminal's scroll.
    int scrolledTop_ = 0;
    int scrolledBottom_ = -1;
    bool valid_ = false;
    int terminalRows_ = 0;
    // Where the terminal's cursor is; row -1 when not known.
    int cursorRow_ = -1;
    int cursorColumn_ = 0;
    // The terminal's colours, when known.
    bool penKnown_ = false;
    Pen pen_;
};

}  // namespace host

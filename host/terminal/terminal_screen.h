// What a text terminal shows: a grid of cells, each a character with a
// foreground and a background colour, and the escape sequences that bring
// the terminal from the grid it shows to a new one, touching only the cells
// that changed.
#pragma once

#include <cstdint>
#include <string>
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
};

// Truecolour (ESC [ 38;2;r;g;b m) or the xterm 256-colour palette
// (ESC [ 38;5;n m) for terminals without it.
enum class ColourDepth { TrueColour, Palette256 };

// The nearest colour of the xterm 256-colour palette's cube and grey ramp.
int NearestXtermColour(Rgb colour);

// The grid's rows as plain lines with colours, for the normal screen after
// the program (what DOS left at its prompt): up to the last row that is not
// blank black, each ended by a colour reset and a new line.
std::string GridAsLines(const ScreenGrid& grid, ColourDepth depth);

class TerminalScreen {
public:
    explicit TerminalScreen(ColourDepth depth = ColourDepth::TrueColour) : depth_(depth) {}

    // The output that shows grid: every cell after a change of size or an
    // Invalidate (the screen is cleared first), else the changed cells only.
    // Each run of changed cells starts with a cursor position; colours are
    // set when they differ from the cell written before.
    std::string Update(const ScreenGrid& grid);
    // The terminal's contents are unknown (resized, written by others).
    void Invalidate() { valid_ = false; }
    ColourDepth Depth() const { return depth_; }

private:
    ColourDepth depth_ = ColourDepth::TrueColour;
    ScreenGrid shown_;
    bool valid_ = false;
};

}  // namespace host

// What a text terminal shows: a grid of cells, each a character with a
// foreground and a background colour, and the escape sequences that bring
// the terminal from the grid it shows to a new one, touching only the cells
// that changed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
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

// Truecolour (ESC [ 38;2;r;g;b m, asked for by $COLORTERM), the xterm
// 256-colour palette, the sixteen ANSI colours, the eight ANSI colours with
// bold for a bright foreground (the Linux console), all of them as the
// terminal's setaf and setab write them; or no colour at all: bold for
// bright text and reverse video where the background is the brighter.
enum class ColourDepth { TrueColour, Palette256, Ansi16, Ansi8, Monochrome };

// The nearest colour of the xterm 256-colour palette's cube and grey ramp.
int NearestXtermColour(Rgb colour);
// The nearest of the sixteen ANSI colours (0 black, 1 red, ... 7 white,
// 8-15 their bright forms), as a VGA shows them. Where only eight are
// there, a bright colour takes its dark form.
int NearestAnsiColour(Rgb colour);

// What the terminal is sent to place the cursor, clear, scroll and set
// colours and attributes: its terminfo entry's strings, the ones that take
// numbers in terminfo's own language (%p1%d and the like), which
// TerminfoString fills in. The defaults are ECMA-48's, as xterm takes them.
struct TerminalStrings {
    // cup: to row %p1, column %p2 (from 0).
    std::string cursorAddress = "\x1b[%i%p1%d;%p2%dH";
    // cuf and cuf1: right by %p1 columns, by one; empty when absent.
    std::string cursorRight = "\x1b[%p1%dC";
    std::string cursorRightOne = "\x1b[C";
    // clear: the whole screen, the cursor home.
    std::string clear = "\x1b[H\x1b[2J";
    // sgr0, bold and rev: attributes off, bold (bright), reverse video.
    std::string normal = "\x1b[0m";
    std::string bold = "\x1b[1m";
    std::string reverse = "\x1b[7m";
    // setaf and setab: colour %p1 of the terminal's own (0-7 the ANSI
    // colours, 8-15 their bright forms, up to 255 xterm's palette).
    std::string foreground = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    std::string background = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
    // csr (rows %p1 to %p2), ind (up one at its bottom) and ri (down one at
    // its top); scrolls are drawn as such only when all three are there.
    std::string scrollRegion;
    std::string scrollUp = "\n";
    std::string scrollDown = "\x1bM";
    bool CanScroll() const { return !scrollRegion.empty() && !scrollUp.empty() && !scrollDown.empty(); }
};

// A terminfo string with its numbers filled in (ncurses' tiparm).
std::string TerminfoString(const std::string& capability, int first, int second = 0);

// The grid's rows as plain lines with colours, for the normal screen after
// the program (what DOS left at its prompt): up to the last row that is not
// blank black, each ended by the attributes off and a new line.
std::string GridAsLines(const ScreenGrid& grid, ColourDepth depth, const TerminalStrings& strings = {});

class TerminalScreen {
public:
    explicit TerminalScreen(ColourDepth depth = ColourDepth::TrueColour, TerminalStrings strings = {});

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
    const TerminalStrings& Strings() const { return strings_; }
    // The output that puts the terminal's cursor at row, column (from 0).
    const std::string& Position(int row, int column);

private:
    friend std::string GridAsLines(const ScreenGrid& grid, ColourDepth depth, const TerminalStrings& strings);
    // The colours as the terminal takes them: for each depth its own
    // numbers, so that colours that look alike there are not set again;
    // bold for bright text where colours are few, and reverse video where
    // there are none.
    struct Pen {
        uint32_t foreground = 0;
        uint32_t background = 0;
        bool bold = false;
        bool reverse = false;
        bool operator==(const Pen&) const = default;
    };
    Pen PenOf(const ScreenCell& cell) const;
    void SetPen(std::string& out, const Pen& pen);
    // The attributes off (the terminal's own colours): the pen is unknown.
    void Normal(std::string& out);
    // Moves the rows the terminal shows by the terminal's scroll when a band
    // of the new grid is the old one moved; the rows that came in are then
    // unknown.
    void Scroll(std::string& out, const ScreenGrid& grid, const std::vector<uint64_t>& newHashes);

    ColourDepth depth_ = ColourDepth::TrueColour;
    TerminalStrings strings_;
    // setaf and setab filled in for each colour number, and the cursor
    // positions asked for so far.
    std::vector<std::string> foregrounds_;
    std::vector<std::string> backgrounds_;
    std::unordered_map<uint32_t, std::string> positions_;
    // The cursor moved right by 1 to 4 columns (empty: not possible).
    std::array<std::string, 5> rights_;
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
    // The terminal's colours and attributes, when known; unknown only
    // after the attributes were turned off.
    bool penKnown_ = false;
    Pen pen_;
};

}  // namespace host

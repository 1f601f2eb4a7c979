/*
 * Turns a grid of coloured characters into the bytes that bring a terminal from the frame it shows
 * to the next one. Update drives the work: it hashes the rows, lets Scroll move a band when that
 * saves rewriting, then writes the cells that still differ, going through Position, PenOf and
 * SetPen. These share a model of the terminal: the grid and row hashes it shows, its cursor and
 * its pen. Whatever sends bytes must keep that model true or mark it unknown, since later output
 * is left out on the strength of it. GridAsLines uses only the pen half, for plain lines without
 * cursor addressing.
 */
#include "host/terminal/terminal_screen.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/common/utf8.h"

namespace host {
namespace {

// The intensities a channel can take in the 6x6x6 colour cube of the 256-colour palette; the gaps
// are uneven, so the nearest step is searched for, not computed.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

// The index into kCubeLevels closest to value. A tie keeps the lower step: 115 is 20 away from
// both 95 and 135 and gives step 1.
int NearestCubeStep(int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
        if (std::abs(kCubeLevels[i] - value) < std::abs(kCubeLevels[best] - value)) best = i;
    }
    return best;
}

int DistanceSquared(Rgb a, int r, int g, int b) {
    return (a.r - r) * (a.r - r) + (a.g - g) * (a.g - g) + (a.b - b) * (a.b - b);
}

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

// The VGA's sixteen colours in the order of the ANSI colour numbers.
constexpr std::array<Rgb, 16> kAnsiColours = {{
    {0, 0, 0},      {170, 0, 0},    {0, 170, 0},    {170, 85, 0},
    {0, 0, 170},    {170, 0, 170},  {0, 170, 170},  {170, 170, 170},
    {85, 85, 85},   {255, 85, 85},  {85, 255, 85},  {255, 255, 85},
    {85, 85, 255},  {255, 85, 255}, {85, 255, 255}, {255, 255, 255},
}};

// A cell the terminal shows that is not known: unlike every real cell.
constexpr ScreenCell kUnknownCell{static_cast<char32_t>(0xFFFFFFFF), {}, {}};

// What a colour's brightness looks like to the eye (ITU-R BT.601), times 1000.
int Luma(Rgb colour) { return 299 * colour.r + 587 * colour.g + 114 * colour.b; }

// ESC [ ... m with numbers only, which may be written as one with others.
bool PlainRendition(std::string_view text) {
    // Three bytes is the shortest form, ESC [ m, and the size test also keeps size() - 3 below
    // from wrapping round.
    if (text.size() < 3 || text.substr(0, 2) != "\x1b[" || text.back() != 'm') return false;
    return text.substr(2, text.size() - 3).find_first_not_of("0123456789;") == std::string_view::npos;
}

// The parts in order, those that are plain renditions one after the other
// written as one (ESC [ 1 m and ESC [ 37 m as ESC [ 1;37 m).
void AppendRenditions(std::string& out, const std::vector<std::string_view>& parts) {
    // The parameters of the sequence being gathered, without its ESC [ and m; empty means that no
    // sequence is open.
    std::string numbers;
    auto flush = [&] {
        if (numbers.empty()) return;
        out += "\x1b[";
        out += numbers;
        out += 'm';
        numbers.clear();
    };
    for (std::string_view part : parts) {
        // What cannot be merged goes out as it stands, after the numbers gathered so far, so the
        // terminal gets the parts in their given order. An empty part adds nothing but still ends
        // the run.
        if (!PlainRendition(part)) {
            flush();
            out += part;
            continue;
        }
        std::string_view middle = part.substr(2, part.size() - 3);
        if (!numbers.empty()) numbers += ';';
        // ESC [ m is ESC [ 0 m.
        numbers += middle.empty() ? std::string_view("0") : middle;
    }
    flush();
}

// The hash of each row; rows marked in same keep the one in before.
std::vector<uint64_t> RowHashes(const ScreenGrid& grid, const std::vector<bool>* same = nullptr,
                                const std::vector<uint64_t>& before = {}) {
    std::vector<uint64_t> hashes(static_cast<std::size_t>(grid.rows));
    for (int row = 0; row < grid.rows; ++row) {
        // A row is hashed afresh when there are no hints or when before has no entry for it, as
        // with the empty default.
        if (same != nullptr && (*same)[static_cast<std::size_t>(row)] && static_cast<std::size_t>(row) < before.size()) {
            hashes[static_cast<std::size_t>(row)] = before[static_cast<std::size_t>(row)];
            continue;
        }
        // Equal hashes are a hint, not proof: the two colours overlap in value, so foreground {0,
        // 0, 1} on black and black on {0, 1, 0} both contribute 0x100. Scroll therefore confirms a
        // match with SameRow.
        uint64_t hash = 1469598103934665603u;
        for (int column = 0; column < grid.columns; ++column) {
            const ScreenCell& cell = grid.cells[static_cast<std::size_t>(row) * grid.columns + column];
            const uint64_t value = static_cast<uint64_t>(cell.glyph) << 32 ^
                                   (static_cast<uint64_t>(cell.foreground.r) << 16 | cell.foreground.g << 8 | cell.foreground.b) << 8 ^
                                   (static_cast<uint64_t>(cell.background.r) << 16 | cell.background.g << 8 | cell.background.b);
            hash = (hash ^ value) * 1099511628211u;
        }
        hashes[static_cast<std::size_t>(row)] = hash;
    }
    return hashes;
}

// Compares a.columns cells, so both grids must be equally wide and both rows must exist; Update
// calls it, and Scroll, only when the sizes match.
bool SameRow(const ScreenGrid& a, int rowA, const ScreenGrid& b, int rowB) {
    const auto startA = a.cells.begin() + static_cast<std::ptrdiff_t>(rowA) * a.columns;
    const auto startB = b.cells.begin() + static_cast<std::ptrdiff_t>(rowB) * b.columns;
    return std::equal(startA, startA + a.columns, startB);
}

}  // namespace

// The closest entry by squared RGB distance, the lower number on a tie. Grey 128 is 42 per channel
// from 170 and 43 from 85, so it becomes 7 and not 8.
int NearestAnsiColour(Rgb colour) {
    int best = 0;
    for (int i = 1; i < 16; ++i) {
        const Rgb& c = kAnsiColours[i];
        if (DistanceSquared(colour, c.r, c.g, c.b) < DistanceSquared(colour, kAnsiColours[best].r,
                                                                       kAnsiColours[best].g, kAnsiColours[best].b)) {
            best = i;
        }
    }
    return best;
}

// Tries the best cube entry and the best grey and takes the closer, the cube on a tie. Grey 128
// gives cube entry 16 + 72 + 12 + 2 = 102 at distance 3 * 49 = 147, but grey step 12 is exactly
// 128, so the result is 244. Numbers 0 to 15 are never returned, as terminals let users redefine
// them.
int NearestXtermColour(Rgb colour) {
    const int r = NearestCubeStep(colour.r);
    const int g = NearestCubeStep(colour.g);
    const int b = NearestCubeStep(colour.b);
    const int cube = 16 + 36 * r + 6 * g + b;
    const int cubeDistance = DistanceSquared(colour, kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]);
    // The grey ramp 232..255: 8, 18, ..., 238.
    const int average = (colour.r + colour.g + colour.b) / 3;
    // Subtracting 3 rounds to the nearest grey: averages 13 to 22 give step 1, which is grey 18.
    // The clamp holds the ends, where an average of 255 would give step 25.
    const int step = std::min(23, std::max(0, (average - 3) / 10));
    const int grey = 8 + 10 * step;
    const int greyDistance = DistanceSquared(colour, grey, grey, grey);
    return greyDistance < cubeDistance ? 232 + step : cube;
}

namespace {

// A glyph in the colour of its background cannot be seen, so it counts as blank like a space does.
bool IsBlankBlack(const ScreenCell& cell) {
    return (cell.glyph == U' ' || cell.foreground == cell.background) && cell.background == Rgb{};
}

}  // namespace

// Blank black rows are dropped from the end only; those between other rows stay, to keep the
// layout. A grid that is blank throughout gives an empty string.
std::string GridAsLines(const ScreenGrid& grid, ColourDepth depth, const TerminalStrings& strings) {
    int rows = grid.rows;
    auto rowIsBlank = [&](int row) {
        for (int column = 0; column < grid.columns; ++column) {
            if (!IsBlankBlack(grid.cells[static_cast<std::size_t>(row) * grid.columns + column])) return false;
        }
        return true;
    };
    while (rows > 0 && rowIsBlank(rows - 1)) --rows;
    TerminalScreen writer(depth, strings);
    std::string out;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < grid.columns; ++column) {
            const ScreenCell& cell = grid.cells[static_cast<std::size_t>(row) * grid.columns + column];
            writer.SetPen(out, writer.PenOf(cell));
            AppendUtf8(out, cell.glyph);
        }
        // Attributes are reset before the line ends, because many terminals fill a line that
        // scrolls in with the current background. It also makes the next row send its pen in full
        // and leaves the terminal in its normal colours after the last.
        writer.Normal(out);
        out += "\r\n";
    }
    return out;
}

// Expands the colour and cursor-right strings once, so that drawing a frame only copies them. The
// body must read strings_, since the parameter has been moved from. True colour and monochrome
// leave the colour tables empty, and SetPen does not index them there. An entry of rights_ stays
// empty when the terminal has no string for it, which Update takes as a sign to address the cursor
// instead.
TerminalScreen::TerminalScreen(ColourDepth depth, TerminalStrings strings)
    : depth_(depth), strings_(std::move(strings)) {
    int colours = 0;
    if (depth_ == ColourDepth::Palette256) colours = 256;
    else if (depth_ == ColourDepth::Ansi16) colours = 16;
    else if (depth_ == ColourDepth::Ansi8) colours = 8;
    for (int colour = 0; colour < colours; ++colour) {
        foregrounds_.push_back(TerminfoString(strings_.foreground, colour));
        backgrounds_.push_back(TerminfoString(strings_.background, colour));
    }
    for (int steps = 1; steps < static_cast<int>(rights_.size()); ++steps) {
        if (steps == 1 && !strings_.cursorRightOne.empty()) rights_[steps] = strings_.cursorRightOne;
        else if (!strings_.cursorRight.empty()) rights_[steps] = TerminfoString(strings_.cursorRight, steps);
    }
}

// Row and column count from 0. Each address is expanded on first use and kept under row and column
// packed in one key: row 24, column 10 is 24 * 65536 + 10 = 1572874.
const std::string& TerminalScreen::Position(int row, int column) {
    const uint32_t key = static_cast<uint32_t>(row) << 16 | static_cast<uint32_t>(column & 0xFFFF);
    auto found = positions_.find(key);
    if (found == positions_.end()) {
        found = positions_.emplace(key, TerminfoString(strings_.cursorAddress, row, column)).first;
    }
    return found->second;
}

// Reduces a cell's colours to what the terminal can show. Colours that fall on the same number
// give equal pens, so SetPen writes nothing between such cells.
TerminalScreen::Pen TerminalScreen::PenOf(const ScreenCell& cell) const {
    auto packed = [](Rgb c) { return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b; };
    switch (depth_) {
    case ColourDepth::TrueColour: return {packed(cell.foreground), packed(cell.background)};
    case ColourDepth::Palette256:
        return {static_cast<uint32_t>(NearestXtermColour(cell.foreground)),
                static_cast<uint32_t>(NearestXtermColour(cell.background))};
    case ColourDepth::Ansi16:
        return {static_cast<uint32_t>(NearestAnsiColour(cell.foreground)),
                static_cast<uint32_t>(NearestAnsiColour(cell.background))};
    case ColourDepth::Ansi8: {
        // Only eight colours can be named, so bold stands in for the bright half: {85, 85, 255} is
        // number 12 and becomes colour 4 with bold. A bright background just loses its brightness.
        const int foreground = NearestAnsiColour(cell.foreground);
        return {static_cast<uint32_t>(foreground & 7), static_cast<uint32_t>(NearestAnsiColour(cell.background) & 7),
                foreground >= 8};
    }
    case ColourDepth::Monochrome:
        // Light backgrounds stay light: reverse video where the background
        // is the brighter, bold for bright text.
        return {0, 0, NearestAnsiColour(cell.foreground) >= 8, Luma(cell.background) > Luma(cell.foreground)};
    }
    return {};
}

// The terminal's own default colours have no Pen to describe them, so the pen is marked unknown
// and the next SetPen sends both colours again.
void TerminalScreen::Normal(std::string& out) {
    out += strings_.normal;
    penKnown_ = false;
}

// Appends what leads from the current pen to the wanted one, and nothing when they are equal. With
// an unknown pen both colours are sent, but only those attributes that are to be on.
void TerminalScreen::SetPen(std::string& out, const Pen& pen) {
    if (penKnown_ && pen == pen_) return;
    std::vector<std::string_view> parts;
    // An attribute is turned off by turning them all off: the colours are
    // set again after.
    bool known = penKnown_;
    if (known && ((pen_.bold && !pen.bold) || (pen_.reverse && !pen.reverse))) {
        // The reset has to be the first part: after the colours or attributes it would undo them.
        // Clearing known then makes the lines below send everything again, including an attribute
        // that was on and stays on.
        parts.push_back(strings_.normal);
        known = false;
    }
    if (pen.bold && (!known || !pen_.bold)) parts.push_back(strings_.bold);
    if (pen.reverse && (!known || !pen_.reverse)) parts.push_back(strings_.reverse);
    const bool foreground = !known || pen.foreground != pen_.foreground;
    const bool background = !known || pen.background != pen_.background;
    // These two live at function level because parts holds only views into them, which must stay
    // valid until AppendRenditions has run.
    std::string trueForeground;
    std::string trueBackground;
    auto trueColour = [](std::string& out, const char* lead, uint32_t value) {
        out += "\x1b[";
        out += lead;
        AppendNumber(out, static_cast<int>(value >> 16 & 0xFF));
        out += ';';
        AppendNumber(out, static_cast<int>(value >> 8 & 0xFF));
        out += ';';
        AppendNumber(out, static_cast<int>(value & 0xFF));
        out += 'm';
    };
    switch (depth_) {
    case ColourDepth::TrueColour:
        // 24-bit colour has no terminfo string: the ECMA-48 form xterm,
        // VTE and the others that $COLORTERM names take.
        if (foreground) {
            trueColour(trueForeground, "38;2;", pen.foreground);
            parts.push_back(trueForeground);
        }
        if (background) {
            trueColour(trueBackground, "48;2;", pen.background);
            parts.push_back(trueBackground);
        }
        break;
    case ColourDepth::Palette256:
    case ColourDepth::Ansi16:
    case ColourDepth::Ansi8:
        if (foreground) parts.push_back(foregrounds_[pen.foreground]);
        if (background) parts.push_back(backgrounds_[pen.background]);
        break;
    case ColourDepth::Monochrome: break;
    }
    AppendRenditions(out, parts);
    pen_ = pen;
    penKnown_ = true;
}

// Looks for a band of rows that appears in the new grid at another height, has the terminal move
// it, and makes the same move in shown_, so that Update then writes only what still differs. Needs
// a grid the size of shown_ and shownHashes_ still from the last frame.
void TerminalScreen::Scroll(std::string& out, const ScreenGrid& grid, const std::vector<uint64_t>& newHashes) {
    const int rows = grid.rows;
    if (!strings_.CanScroll() || rows < 3) return;
    // The best band: the one that saves the most rows that changed.
    int bestGain = 1;
    int bestShift = 0;
    int bestTop = 0;
    int bestEnd = 0;
    const std::vector<uint64_t>& oldHashes = shownHashes_;
    // A scroll saves rows only when two or more rows changed.
    int changedRows = 0;
    for (int row = 0; row < rows && changedRows < 2; ++row) {
        if (newHashes[static_cast<std::size_t>(row)] != oldHashes[static_cast<std::size_t>(row)]) ++changedRows;
    }
    if (changedRows < 2) return;
    // The hash rules out most rows cheaply; the cell comparison keeps a chance match from moving
    // the wrong row.
    auto same = [&](int row, int oldRow) {
        return newHashes[static_cast<std::size_t>(row)] == oldHashes[static_cast<std::size_t>(oldRow)] &&
               SameRow(grid, row, shown_, oldRow);
    };
    const int most = std::min(rows - 1, 12);
    // A positive shift moves text up, a negative one down. With shift 2, new row 5 was old row 7.
    for (int shift = -most; shift <= most; ++shift) {
        if (shift == 0) continue;
        const int n = std::abs(shift);
        // Rows r of the new grid that are old row r + shift.
        int runStart = -1;
        int gain = 0;
        const int first = shift > 0 ? 0 : n;
        const int last = shift > 0 ? rows - n : rows;
        // Goes one row past the end so that a run reaching the last row is closed and weighed too;
        // row < last keeps that extra row from being looked up.
        for (int row = first; row <= last; ++row) {
            if (row < last && same(row, row + shift)) {
                if (runStart < 0) {
                    runStart = row;
                    gain = 0;
                }
                // A row that already looks right in place, such as blank on blank, extends the run
                // but saves nothing.
                if (!same(row, row)) ++gain;
                continue;
            }
            if (runStart >= 0 && gain > bestGain) {
                bestGain = gain;
                bestShift = shift;
                bestTop = runStart;
                bestEnd = row;
            }
            runStart = -1;
        }
    }
    if (bestShift == 0) return;
    const int n = std::abs(bestShift);
    // The region holds the band's rows before and after the move.
    const int top = bestShift > 0 ? bestTop : bestTop - n;
    // With shift 1 and new rows 0 to 22 matching, bestEnd is 23 and the region is rows 0 to 23:
    // old rows 1 to 23 move up and row 23 comes in. A status line on row 24 is not touched.
    const int bottom = bestShift > 0 ? bestEnd - 1 + n : bestEnd - 1;
    scrolledTop_ = top;
    scrolledBottom_ = bottom;
    // The rows that come in take the terminal's own background.
    Normal(out);
    const int terminalRows = terminalRows_ > 0 ? terminalRows_ : rows;
    // Without a region the terminal scrolls its full height, so a grid shorter than the terminal
    // needs one even when all its rows move.
    const bool wholeTerminal = top == 0 && bottom == terminalRows - 1;
    if (!wholeTerminal) out += TerminfoString(strings_.scrollRegion, top, bottom);
    const auto rowStart = [&](int row) { return shown_.cells.begin() + static_cast<std::ptrdiff_t>(row) * grid.columns; };
    if (bestShift > 0) {
        // The cursor is placed after the region is set, since setting one may move it, and on the
        // bottom line because scrollUp scrolls only from there. Scrolling down needs the top line
        // likewise.
        out += Position(bottom, 0);
        for (int i = 0; i < n; ++i) out += strings_.scrollUp;
        // Runs from the top down so that each row is read before it is overwritten; the downward
        // move below runs the other way for the same reason.
        for (int row = top; row <= bottom - n; ++row) std::copy(rowStart(row + n), rowStart(row + n + 1), rowStart(row));
        // No real cell equals kUnknownCell, so Update writes the rows that came in completely,
        // blanks included.
        std::fill(rowStart(bottom - n + 1), rowStart(bottom + 1), kUnknownCell);
        cursorRow_ = bottom;
    } else {
        out += Position(top, 0);
        for (int i = 0; i < n; ++i) out += strings_.scrollDown;
        for (int row = bottom; row >= top + n; --row) std::copy(rowStart(row - n), rowStart(row - n + 1), rowStart(row));
        std::fill(rowStart(top), rowStart(top + n), kUnknownCell);
        cursorRow_ = top;
    }
    cursorColumn_ = 0;
    if (!wholeTerminal) {
        // The whole terminal again; the cursor is then where terminfo does
        // not say.
        out += TerminfoString(strings_.scrollRegion, 0, terminalRows - 1);
        // No row is -1, so the next cell written is preceded by a full cursor address.
        cursorRow_ = -1;
    }
}

// Returns the bytes that make the terminal show grid, empty when nothing changed. The first frame
// and a change of size clear the screen and write every cell. The caller must send the result
// whole and in order, because shown_ counts it as on the screen from then on.
std::string TerminalScreen::Update(const ScreenGrid& grid) {
    std::string out;
    const bool everything = !valid_ || grid.columns != shown_.columns || grid.rows != shown_.rows;
    if (everything) {
        // Cleared in the terminal's own background; the cursor goes home.
        Normal(out);
        out += strings_.clear;
        cursorRow_ = 0;
        cursorColumn_ = 0;
    }
    // Rows the caller knows are as before keep their hashes.
    const bool hinted = !everything && grid.rowsAsBefore.size() == static_cast<std::size_t>(grid.rows);
    // An empty range, which no row falls in. Scroll can return without setting it, and the last
    // frame's band would otherwise count as moved again.
    scrolledTop_ = 0;
    scrolledBottom_ = -1;
    std::vector<uint64_t> hashes = RowHashes(grid, hinted ? &grid.rowsAsBefore : nullptr, shownHashes_);
    if (!everything) Scroll(out, grid, hashes);
    auto cellAt = [](const ScreenGrid& g, int row, int column) -> const ScreenCell& {
        return g.cells[static_cast<std::size_t>(row) * g.columns + column];
    };
    for (int row = 0; row < grid.rows; ++row) {
        // A row as before is what the terminal shows, unless the scroll
        // just moved it.
        const bool moved = row >= scrolledTop_ && row <= scrolledBottom_;
        if (hinted && grid.rowsAsBefore[static_cast<std::size_t>(row)] && (!moved || SameRow(grid, row, shown_, row))) {
            continue;
        }
        for (int column = 0; column < grid.columns; ++column) {
            const ScreenCell& cell = cellAt(grid, row, column);
            // Testing everything first also keeps shown_ from being indexed while its size differs
            // from the grid's.
            if (!everything && cellAt(shown_, row, column) == cell) continue;
            if (row == cursorRow_ && column > cursorColumn_ && column - cursorColumn_ <= 4) {
                // A short gap on the row: its cells written again when they
                // take the colours the terminal has (fewer bytes), else the
                // cursor steps over them.
                const Pen pen = penKnown_ ? pen_ : Pen{};
                bool rewrite = penKnown_;
                std::string gap;
                for (int at = cursorColumn_; at < column && rewrite; ++at) {
                    const ScreenCell& skipped = cellAt(grid, row, at);
                    rewrite = PenOf(skipped) == pen;
                    AppendUtf8(gap, skipped.glyph);
                }
                const int steps = column - cursorColumn_;
                // Counted in bytes, not cells: three ASCII characters are written again, while two
                // box-drawing characters take six bytes in UTF-8 and are stepped over. If the loop
                // stopped early, gap is incomplete, but rewrite is then false.
                if (rewrite && gap.size() < 4) {
                    out += gap;
                } else if (!rights_[steps].empty()) {
                    out += rights_[steps];
                } else {
                    out += Position(row, column);
                }
            } else if (row != cursorRow_ || column != cursorColumn_) {
                out += Position(row, column);
            }
            // The pen may change only now, as the gap above relies on the old one.
            SetPen(out, PenOf(cell));
            AppendUtf8(out, cell.glyph);
            cursorRow_ = row;
            cursorColumn_ = column + 1;
            // Past the last column the terminal's cursor waits to wrap.
            if (cursorColumn_ >= grid.columns) cursorRow_ = -1;
        }
    }
    // Done last, since the comparisons above need the previous frame. The hashes are replaced
    // along with the grid, as Scroll moves rows in shown_ without touching shownHashes_.
    shown_ = grid;
    shownHashes_ = std::move(hashes);
    valid_ = true;
    return out;
}

}  // namespace host

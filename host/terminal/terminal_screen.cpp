#include "host/terminal/terminal_screen.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "host/common/utf8.h"

namespace host {
namespace {

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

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

void AppendPosition(std::string& out, int row, int column) {
    out += "\x1b[";
    AppendNumber(out, row + 1);
    out += ';';
    AppendNumber(out, column + 1);
    out += 'H';
}

// The hash of each row; rows marked in same keep the one in before.
std::vector<uint64_t> RowHashes(const ScreenGrid& grid, const std::vector<bool>* same = nullptr,
                                const std::vector<uint64_t>& before = {}) {
    std::vector<uint64_t> hashes(static_cast<std::size_t>(grid.rows));
    for (int row = 0; row < grid.rows; ++row) {
        if (same != nullptr && (*same)[static_cast<std::size_t>(row)] && static_cast<std::size_t>(row) < before.size()) {
            hashes[static_cast<std::size_t>(row)] = before[static_cast<std::size_t>(row)];
            continue;
        }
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

bool SameRow(const ScreenGrid& a, int rowA, const ScreenGrid& b, int rowB) {
    const auto startA = a.cells.begin() + static_cast<std::ptrdiff_t>(rowA) * a.columns;
    const auto startB = b.cells.begin() + static_cast<std::ptrdiff_t>(rowB) * b.columns;
    return std::equal(startA, startA + a.columns, startB);
}

}  // namespace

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

int NearestXtermColour(Rgb colour) {
    const int r = NearestCubeStep(colour.r);
    const int g = NearestCubeStep(colour.g);
    const int b = NearestCubeStep(colour.b);
    const int cube = 16 + 36 * r + 6 * g + b;
    const int cubeDistance = DistanceSquared(colour, kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]);
    // The grey ramp 232..255: 8, 18, ..., 238.
    const int average = (colour.r + colour.g + colour.b) / 3;
    const int step = std::min(23, std::max(0, (average - 3) / 10));
    const int grey = 8 + 10 * step;
    const int greyDistance = DistanceSquared(colour, grey, grey, grey);
    return greyDistance < cubeDistance ? 232 + step : cube;
}

namespace {

bool IsBlankBlack(const ScreenCell& cell) {
    return (cell.glyph == U' ' || cell.foreground == cell.background) && cell.background == Rgb{};
}

}  // namespace

std::string GridAsLines(const ScreenGrid& grid, ColourDepth depth) {
    int rows = grid.rows;
    auto rowIsBlank = [&](int row) {
        for (int column = 0; column < grid.columns; ++column) {
            if (!IsBlankBlack(grid.cells[static_cast<std::size_t>(row) * grid.columns + column])) return false;
        }
        return true;
    };
    while (rows > 0 && rowIsBlank(rows - 1)) --rows;
    TerminalScreen writer(depth);
    std::string out;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < grid.columns; ++column) {
            const ScreenCell& cell = grid.cells[static_cast<std::size_t>(row) * grid.columns + column];
            writer.SetPen(out, writer.PenOf(cell));
            AppendUtf8(out, cell.glyph);
        }
        out += "\x1b[0m\r\n";
        writer.penKnown_ = false;
    }
    return out;
}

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
    case ColourDepth::Ansi8:
        return {static_cast<uint32_t>(NearestAnsiColour(cell.foreground)),
                static_cast<uint32_t>(NearestAnsiColour(cell.background) & 7)};
    case ColourDepth::Monochrome: return {};
    }
    return {};
}

void TerminalScreen::SetPen(std::string& out, const Pen& pen) {
    if (depth_ == ColourDepth::Monochrome) return;
    if (penKnown_ && pen == pen_) return;
    const bool foreground = !penKnown_ || pen.foreground != pen_.foreground;
    const bool background = !penKnown_ || pen.background != pen_.background;
    out += "\x1b[";
    bool first = true;
    auto separate = [&] {
        if (!first) out += ';';
        first = false;
    };
    auto number = [&](uint32_t value) {
        separate();
        AppendNumber(out, static_cast<int>(value));
    };
    auto rgb = [&](const char* lead, uint32_t value) {
        separate();
        out += lead;
        AppendNumber(out, static_cast<int>(value >> 16 & 0xFF));
        out += ';';
        AppendNumber(out, static_cast<int>(value >> 8 & 0xFF));
        out += ';';
        AppendNumber(out, static_cast<int>(value & 0xFF));
    };
    auto indexed = [&](const char* lead, uint32_t value) {
        separate();
        out += lead;
        AppendNumber(out, static_cast<int>(value));
    };
    switch (depth_) {
    case ColourDepth::TrueColour:
        if (foreground) rgb("38;2;", pen.foreground);
        if (background) rgb("48;2;", pen.background);
        break;
    case ColourDepth::Palette256:
        if (foreground) indexed("38;5;", pen.foreground);
        if (background) indexed("48;5;", pen.background);
        break;
    case ColourDepth::Ansi16:
        if (foreground) number(pen.foreground < 8 ? 30 + pen.foreground : 90 + pen.foreground - 8);
        if (background) number(pen.background < 8 ? 40 + pen.background : 100 + pen.background - 8);
        break;
    case ColourDepth::Ansi8: {
        // Bright foregrounds are bold.
        const bool bold = pen.foreground >= 8;
        if (!penKnown_ || bold != (pen_.foreground >= 8)) number(bold ? 1 : 22);
        if (!penKnown_ || (pen.foreground & 7) != (pen_.foreground & 7)) number(30 + (pen.foreground & 7));
        if (background) number(40 + pen.background);
        break;
    }
    case ColourDepth::Monochrome: break;
    }
    out += 'm';
    pen_ = pen;
    penKnown_ = true;
}

void TerminalScreen::Scroll(std::string& out, const ScreenGrid& grid, const std::vector<uint64_t>& newHashes) {
    const int rows = grid.rows;
    if (!scroll_.available || rows < 3) return;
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
    auto same = [&](int row, int oldRow) {
        return newHashes[static_cast<std::size_t>(row)] == oldHashes[static_cast<std::size_t>(oldRow)] &&
               SameRow(grid, row, shown_, oldRow);
    };
    const int most = std::min(rows - 1, 12);
    for (int shift = -most; shift <= most; ++shift) {
        if (shift == 0) continue;
        const int n = std::abs(shift);
        // Rows r of the new grid that are old row r + shift.
        int runStart = -1;
        int gain = 0;
        const int first = shift > 0 ? 0 : n;
        const int last = shift > 0 ? rows - n : rows;
        for (int row = first; row <= last; ++row) {
            if (row < last && same(row, row + shift)) {
                if (runStart < 0) {
                    runStart = row;
                    gain = 0;
                }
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
    const int bottom = bestShift > 0 ? bestEnd - 1 + n : bestEnd - 1;
    scrolledTop_ = top;
    scrolledBottom_ = bottom;
    // The rows that come in take the terminal's own background.
    out += "\x1b[0m";
    penKnown_ = false;
    const bool wholeTerminal = top == 0 && bottom == terminalRows_ - 1;
    if (!wholeTerminal) {
        out += "\x1b[";
        AppendNumber(out, top + 1);
        out += ';';
        AppendNumber(out, bottom + 1);
        out += 'r';
    }
    const auto rowStart = [&](int row) { return shown_.cells.begin() + static_cast<std::ptrdiff_t>(row) * grid.columns; };
    if (bestShift > 0) {
        AppendPosition(out, bottom, 0);
        for (int i = 0; i < n; ++i) out += scroll_.up;
        for (int row = top; row <= bottom - n; ++row) std::copy(rowStart(row + n), rowStart(row + n + 1), rowStart(row));
        std::fill(rowStart(bottom - n + 1), rowStart(bottom + 1), kUnknownCell);
        cursorRow_ = bottom;
    } else {
        AppendPosition(out, top, 0);
        for (int i = 0; i < n; ++i) out += scroll_.down;
        for (int row = bottom; row >= top + n; --row) std::copy(rowStart(row - n), rowStart(row - n + 1), rowStart(row));
        std::fill(rowStart(top), rowStart(top + n), kUnknownCell);
        cursorRow_ = top;
    }
    cursorColumn_ = 0;
    if (!wholeTerminal) {
        // Leaving the region puts the cursor home.
        out += "\x1b[r";
        cursorRow_ = 0;
    }
}

std::string TerminalScreen::Update(const ScreenGrid& grid) {
    std::string out;
    const bool everything = !valid_ || grid.columns != shown_.columns || grid.rows != shown_.rows;
    if (everything) {
        out += "\x1b[0m\x1b[2J";
        penKnown_ = false;
        cursorRow_ = -1;
    }
    // Rows the caller knows are as before keep their hashes.
    const bool hinted = !everything && grid.rowsAsBefore.size() == static_cast<std::size_t>(grid.rows);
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
                if (rewrite && gap.size() < 4) {
                    out += gap;
                } else {
                    out += "\x1b[";
                    if (column - cursorColumn_ > 1) AppendNumber(out, column - cursorColumn_);
                    out += 'C';
                }
            } else if (row != cursorRow_ || column != cursorColumn_) {
                AppendPosition(out, row, column);
            }
            SetPen(out, PenOf(cell));
            AppendUtf8(out, cell.glyph);
            cursorRow_ = row;
            cursorColumn_ = column + 1;
            // Past the last column the terminal's cursor waits to wrap.
            if (cursorColumn_ >= grid.columns) cursorRow_ = -1;
        }
    }
    shown_ = grid;
    shownHashes_ = std::move(hashes);
    valid_ = true;
    return out;
}

}  // namespace host

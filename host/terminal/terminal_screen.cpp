#include "host/terminal/terminal_screen.h"

#include <array>
#include <cstdlib>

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

void AppendColour(std::string& out, bool foreground, Rgb colour, ColourDepth depth) {
    out += foreground ? "38;" : "48;";
    if (depth == ColourDepth::TrueColour) {
        out += "2;";
        AppendNumber(out, colour.r);
        out += ';';
        AppendNumber(out, colour.g);
        out += ';';
        AppendNumber(out, colour.b);
    } else {
        out += "5;";
        AppendNumber(out, NearestXtermColour(colour));
    }
}

}  // namespace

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

void AppendColours(std::string& out, const ScreenCell& cell, const ScreenCell* current,
                   ColourDepth depth) {
    const bool foreground = current == nullptr || current->foreground != cell.foreground;
    const bool background = current == nullptr || current->background != cell.background;
    if (!foreground && !background) return;
    out += "\x1b[";
    if (foreground) AppendColour(out, true, cell.foreground, depth);
    if (foreground && background) out += ';';
    if (background) AppendColour(out, false, cell.background, depth);
    out += 'm';
}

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
    std::string out;
    for (int row = 0; row < rows; ++row) {
        const ScreenCell* colours = nullptr;
        for (int column = 0; column < grid.columns; ++column) {
            const ScreenCell& cell = grid.cells[static_cast<std::size_t>(row) * grid.columns + column];
            AppendColours(out, cell, colours, depth);
            AppendUtf8(out, cell.glyph);
            colours = &cell;
        }
        out += "\x1b[0m\r\n";
    }
    return out;
}

std::string TerminalScreen::Update(const ScreenGrid& grid) {
    std::string out;
    const bool everything = !valid_ || grid.columns != shown_.columns || grid.rows != shown_.rows;
    if (everything) out += "\x1b[0m\x1b[2J";
    // What the terminal's cursor and colours are known to be during this output.
    const ScreenCell* colours = nullptr;
    int cursorRow = -1;
    int cursorColumn = -1;
    for (int row = 0; row < grid.rows; ++row) {
        for (int column = 0; column < grid.columns; ++column) {
            const std::size_t index = static_cast<std::size_t>(row) * grid.columns + column;
            const ScreenCell& cell = grid.cells[index];
            if (!everything && shown_.cells[index] == cell) continue;
            if (row != cursorRow || column != cursorColumn) {
                out += "\x1b[";
                AppendNumber(out, row + 1);
                out += ';';
                AppendNumber(out, column + 1);
                out += 'H';
            }
            AppendColours(out, cell, colours, depth_);
            AppendUtf8(out, cell.glyph);
            colours = &cell;
            cursorRow = row;
            cursorColumn = column + 1;
        }
    }
    shown_ = grid;
    valid_ = true;
    return out;
}

}  // namespace host

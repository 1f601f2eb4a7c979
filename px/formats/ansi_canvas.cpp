// ANSI art wider than the renderer's 80 columns, for an export that follows
// the SAUCE record's width.
#include <algorithm>
#include <cstring>

#include "px/formats/art_formats.h"

namespace px {

namespace {

constexpr uint8_t kPlain = 0x07;
// Indexed by ANSI colour number, where red is 1 and blue is 4: SGR 31 gives PC colour 4.
constexpr std::array<uint8_t, 8> kPcColour = {0, 4, 2, 6, 1, 5, 3, 7};

// The screen grows downwards as it is written. The cursor's row may lie below the cells held,
// which are always whole rows; Reach must succeed before a row is touched.
struct Screen {
    uint16_t columns = 80;
    uint32_t row = 0;
    uint32_t column = 0;
    uint8_t attribute = kPlain;
    std::vector<uint8_t> cells;

    bool Reach(uint32_t wanted) {
        // Checked before any memory is taken, so a move far down cannot make the screen larger
        // than a canvas may be.
        if (static_cast<std::size_t>(wanted + 1) * columns > kMaxCanvasCells) return false;
        const std::size_t need = static_cast<std::size_t>(wanted + 1) * columns * 2;
        if (cells.size() < need) {
            const std::size_t from = cells.size();
            cells.resize(need);
            for (std::size_t i = from; i < need; i += 2) {
                cells[i] = ' ';
                cells[i + 1] = kPlain;
            }
        }
        return true;
    }
    void Put(uint8_t character) {
        // Past the limit the character is dropped and the cursor stays.
        if (!Reach(row)) return;
        const std::size_t at = (static_cast<std::size_t>(row) * columns + column) * 2;
        cells[at] = character;
        cells[at + 1] = attribute;
        // Wraps as soon as the last column is written, which keeps column below columns for the
        // next Put.
        if (++column == columns) {
            column = 0;
            ++row;
        }
    }
};

// Applies the numbers in order to the current attribute. From 07h, 1;33;44 gives 0Fh, then 0Eh,
// then 1Eh; a 7 after that swaps the colours and leaves the bright and blink bits in place, giving
// 69h. Other numbers are ignored.
void Rendition(Screen& screen, const std::vector<uint32_t>& values) {
    if (values.empty()) {
        screen.attribute = kPlain;
        return;
    }
    for (const uint32_t v : values) {
        uint8_t& a = screen.attribute;
        if (v == 0) a = kPlain;
        else if (v == 1) a |= 0x08;
        else if (v == 5) a |= 0x80;
        else if (v == 7) a = static_cast<uint8_t>((a & 0x88) | ((a & 0x07) << 4) | ((a >> 4) & 0x07));
        else if (v == 22) a &= 0xF7;
        else if (v == 25) a &= 0x7F;
        else if (v >= 30 && v <= 37) a = static_cast<uint8_t>((a & 0xF8) | kPcColour[v - 30]);
        else if (v == 39) a = static_cast<uint8_t>((a & 0xF8) | 7);
        else if (v >= 40 && v <= 47) a = static_cast<uint8_t>((a & 0x8F) | kPcColour[v - 40] << 4);
        else if (v == 49) a &= 0x8F;
    }
}

}  // namespace

// Plays the stream on a Screen: plain bytes are put at the cursor, controls and escape sequences
// move it or change the attribute. The screen is then cut after its last line with content and
// moved into canvas.
void RenderAnsiCanvas(const uint8_t* data, std::size_t size, uint16_t columns, ArtCanvas& canvas) {
    canvas = ArtCanvas{};
    Screen screen;
    screen.columns = columns == 0 ? 80 : columns;
    // A restore without an earlier save goes to the top left.
    uint32_t savedRow = 0;
    uint32_t savedColumn = 0;
    const std::size_t end = ReadSauceFacts(data, size).dataBytes;
    for (std::size_t at = 0; at < end; ++at) {
        const uint8_t c = data[at];
        if (c == 0x1A) break;
        if (c == '\r') {
            screen.column = 0;
        } else if (c == '\n') {
            // A line feed also returns to the first column, so lines ended by it alone do not
            // drift to the right.
            screen.column = 0;
            ++screen.row;
        } else if (c == '\b') {
            if (screen.column > 0) --screen.column;
        } else if (c == 0x1B && at + 1 < end && data[at + 1] == '[') {
            std::vector<uint32_t> values;
            uint32_t value = 0;
            bool digits = false;
            std::size_t k = at + 2;
            // Collects the numbers up to the final byte, the first one of 40h or more. Other bytes
            // below 40h, such as "?", are skipped.
            for (; k < end && k < at + 250; ++k) {
                const uint8_t p = data[k];
                if (p >= '0' && p <= '9') {
                    // The cap keeps the next multiplication by ten within 32 bits, however many
                    // digits follow.
                    value = std::min<uint32_t>(value * 10 + (p - '0'), 0xFFFF);
                    digits = true;
                } else if (p == ';') {
                    // A number left out counts as 0: ";5" gives 0 and 5.
                    values.push_back(value);
                    value = 0;
                } else if (p < 0x40) {
                    continue;
                } else {
                    break;
                }
            }
            // Without a final byte in reach the rendering ends here, and what was drawn so far is
            // kept.
            if (k >= end || k >= at + 250) break;
            // "5;" gives 5 and 0, while a sequence without digits or semicolons leaves values
            // empty.
            if (digits || !values.empty()) values.push_back(value);
            // The distance of a cursor move: missing or 0 means 1.
            const uint32_t n = values.empty() || values[0] == 0 ? 1 : values[0];
            switch (data[k]) {
                case 'm': Rendition(screen, values); break;
                case 'A': screen.row = screen.row > n ? screen.row - n : 0; break;
                // Only the cursor moves; the rows between come into being when something is
                // written below them.
                case 'B': screen.row += n; break;
                case 'C': screen.column = std::min<uint32_t>(screen.column + n, screen.columns - 1u); break;
                case 'D': screen.column = screen.column > n ? screen.column - n : 0; break;
                case 'H':
                case 'f':
                    // Positions count from 1: 5;10 is row 4, column 9. A missing or zero number
                    // means the first.
                    screen.row = values.empty() || values[0] == 0 ? 0 : values[0] - 1;
                    screen.column = values.size() < 2 || values[1] == 0 ? 0 : values[1] - 1;
                    screen.column = std::min<uint32_t>(screen.column, screen.columns - 1u);
                    break;
                case 's': savedRow = screen.row; savedColumn = screen.column; break;
                case 'u': screen.row = savedRow; screen.column = savedColumn; break;
                case 'J':
                    if (!values.empty() && values[0] == 2) {
                        // Dropping the cells is enough, as Reach makes new ones blank. The
                        // attribute stays as it was.
                        screen.cells.clear();
                        screen.row = 0;
                        screen.column = 0;
                    }
                    break;
                case 'K':
                    // Clears from the cursor to the end of the line in the current attribute, so a
                    // coloured background fills the rest. The cursor does not move.
                    if (screen.Reach(screen.row)) {
                        for (uint32_t x = screen.column; x < screen.columns; ++x) {
                            const std::size_t cell = (static_cast<std::size_t>(screen.row) * screen.columns + x) * 2;
                            screen.cells[cell] = ' ';
                            screen.cells[cell + 1] = screen.attribute;
                        }
                    }
                    break;
                default: break;
            }
            // Left on the final byte; the loop's own step goes past it.
            at = k;
        } else {
            // An ESC that no "[" follows also comes here and is drawn as a character.
            screen.Put(c);
        }
        // Below this row Put can draw nothing, so a move too far down ends the rendering.
        if (screen.row > kMaxCanvasCells / screen.columns) break;
    }
    // The blank lines at the bottom are not part of the picture.
    const std::size_t rowBytes = static_cast<std::size_t>(screen.columns) * 2;
    std::size_t lines = screen.cells.size() / rowBytes;
    auto blank = [&](std::size_t line) {
        for (std::size_t i = line * rowBytes; i < (line + 1) * rowBytes; i += 2) {
            // Spaces and zeros on background 0 are blank, whatever their foreground or blink bit;
            // a coloured background keeps the line.
            if ((screen.cells[i] != ' ' && screen.cells[i] != 0) || (screen.cells[i + 1] & 0x70) != 0) return false;
        }
        return true;
    };
    while (lines > 0 && blank(lines - 1)) --lines;
    screen.cells.resize(lines * rowBytes);
    canvas.columns = screen.columns;
    canvas.lines = static_cast<uint32_t>(lines);
    canvas.cells = std::move(screen.cells);
}

}  // namespace px

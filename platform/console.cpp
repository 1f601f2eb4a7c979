// The ANSI console driver behind DOS standard output. It draws straight into
// the text buffer at the BIOS cursor of page 0 with an attribute of its own
// and leaves the BIOS cursor where the next character goes.
//
// Escape sequences are ESC "[", parameters (decimal numbers separated by
// ";", quoted strings as in key reassignments, "=" and "?" prefixes) and a
// final letter:
//   m      SGR: 0 reset (07h), 1 bold (bright foreground), 5 blink (bit 7),
//          7 reverse, 8 concealed, 30-37 foreground, 40-47 background in
//          ANSI order, mapped to the PC's black, red, green, brown, blue,
//          magenta, cyan, white (0, 4, 2, 6, 1, 5, 3, 7); others ignored
//   H, f   cursor to row;column, 1-based, default 1, clamped to the screen
//   A-D    up, down, forward, back by n (default 1), stopping at the edges
//   s, u   save and restore the cursor position
//   2J     clear the screen in the current attribute and home the cursor
//   K      clear from the cursor to the end of its row
// Everything else is swallowed. A sequence may be split across writes.
//
// Characters: writing column 80 moves the cursor to column 1 of the next row
// at once; a new row below the bottom scrolls the screen up, blanking the new
// row in the current attribute. CR returns to column 1, LF moves one row down
// in the same column, BS one column back without erasing, TAB to the next
// multiple of 8 (from column 73 on to the next row), BEL beeps. Every other
// byte is drawn as its glyph.
#include <algorithm>
#include <array>

#include "platform/console.h"
#include "platform/internal.h"
#include "platform/machine.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace pc {
namespace {

constexpr int kColumns = 80;
constexpr size_t kMaxParameters = 16;
// A sequence longer than this is broken off and dropped.
constexpr size_t kMaxSequenceBytes = 128;
constexpr uint16_t kBellHertz = 800;
constexpr uint64_t kBellLength_us = 125000;
constexpr std::array<uint8_t, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

enum class ParseState { Text, Escape, Sequence, Quoted };

struct Console {
    uint8_t attribute = 0x07;
    ParseState state = ParseState::Text;
    std::array<int, kMaxParameters> parameters{};
    size_t parameterCount = 0;
    bool parameterStarted = false;
    size_t sequenceBytes = 0;
    bool saved = false;
    int savedRow = 0;
    int savedColumn = 0;
    int row = 0;
    int column = 0;
};

Console console;

int Rows() { return VideoTextRows(); }

void PutCell(int row, int column, uint8_t character, uint8_t attribute) {
    uint8_t* cell = TextMemory() + row * kColumns * 2 + column * 2;
    cell[0] = character;
    cell[1] = attribute;
}

void LineFeed() {
    if (console.row + 1 < Rows()) {
        ++console.row;
        return;
    }
    VideoScrollUp(1, console.attribute, 0, 0, static_cast<uint8_t>(Rows() - 1), kColumns - 1);
}

void Beep() {
    SpeakerOn(kBellHertz);
    AdvanceTo(NowMicroseconds() + kBellLength_us);
    SpeakerOff();
}

void Draw(uint8_t character) {
    switch (character) {
    case '\r':
        console.column = 0;
        return;
    case '\n':
        LineFeed();
        return;
    case '\b':
        if (console.column > 0) --console.column;
        return;
    case '\t':
        console.column = (console.column / 8 + 1) * 8;
        break;
    case 7:
        Beep();
        return;
    default:
        PutCell(console.row, console.column, character, console.attribute);
        ++console.column;
        break;
    }
    if (console.column >= kColumns) {
        console.column = 0;
        LineFeed();
    }
}

int Parameter(size_t index, int fallback) {
    if (index >= console.parameterCount || console.parameters[index] == 0) return fallback;
    return console.parameters[index];
}

void SelectGraphicRendition() {
    if (console.parameterCount == 0) console.attribute = 0x07;
    for (size_t i = 0; i < console.parameterCount; ++i) {
        int value = console.parameters[i];
        uint8_t& a = console.attribute;
        if (value == 0) a = 0x07;
        else if (value == 1) a |= 0x08;
        else if (value == 5) a |= 0x80;
        else if (value == 7) a = static_cast<uint8_t>((a & 0x88) | (a & 0x07) << 4 | (a & 0x70) >> 4);
        else if (value == 8) a = static_cast<uint8_t>((a & 0xF0) | (a & 0x70) >> 4);
        else if (value >= 30 && value <= 37) a = static_cast<uint8_t>((a & 0xF8) | kAnsiToPc[value - 30]);
        else if (value >= 40 && value <= 47) a = static_cast<uint8_t>((a & 0x8F) | kAnsiToPc[value - 40] << 4);
    }
}

void ClearCells(int fromRow, int fromColumn, int toRow, int toColumn) {
    for (int row = fromRow; row <= toRow; ++row)
        for (int column = (row == fromRow ? fromColumn : 0); column <= (row == toRow ? toColumn : kColumns - 1); ++column)
            PutCell(row, column, ' ', console.attribute);
}

void Execute(uint8_t final) {
    int rows = Rows();
    switch (final) {
    case 'm':
        SelectGraphicRendition();
        break;
    case 'H':
    case 'f':
        console.row = std::clamp(Parameter(0, 1), 1, rows) - 1;
        console.column = std::clamp(Parameter(1, 1), 1, kColumns) - 1;
        break;
    case 'A':
        console.row = std::max(0, console.row - Parameter(0, 1));
        break;
    case 'B':
        console.row = std::min(rows - 1, console.row + Parameter(0, 1));
        break;
    case 'C':
        console.column = std::min(kColumns - 1, console.column + Parameter(0, 1));
        break;
    case 'D':
        console.column = std::max(0, console.column - Parameter(0, 1));
        break;
    case 's':
        console.saved = true;
        console.savedRow = console.row;
        console.savedColumn = console.column;
        break;
    case 'u':
        if (console.saved) {
            console.row = std::min(console.savedRow, rows - 1);
            console.column = console.savedColumn;
        }
        break;
    case 'J':
        if (console.parameterCount == 1 && console.parameters[0] == 2) {
            ClearCells(0, 0, rows - 1, kColumns - 1);
            console.row = 0;
            console.column = 0;
        }
        break;
    case 'K':
        ClearCells(console.row, console.column, console.row, kColumns - 1);
        break;
    default:
        break;
    }
}

void BeginSequence() {
    console.state = ParseState::Sequence;
    console.parameters.fill(0);
    console.parameterCount = 0;
    console.parameterStarted = false;
    console.sequenceBytes = 0;
}

void Feed(uint8_t byte) {
    switch (console.state) {
    case ParseState::Text:
        if (byte == 27) console.state = ParseState::Escape;
        else Draw(byte);
        return;
    case ParseState::Escape:
        if (byte == '[') {
            BeginSequence();
        } else {
            console.state = ParseState::Text;
            Feed(byte);
        }
        return;
    case ParseState::Quoted:
        if (++console.sequenceBytes > kMaxSequenceBytes) console.state = ParseState::Text;
        else if (byte == '"') console.state = ParseState::Sequence;
        return;
    case ParseState::Sequence:
        break;
    }
    if (++console.sequenceBytes > kMaxSequenceBytes) {
        console.state = ParseState::Text;
        return;
    }
    if (byte >= '0' && byte <= '9') {
        if (!console.parameterStarted) {
            console.parameterStarted = true;
            if (console.parameterCount < kMaxParameters) ++console.parameterCount;
        }
        int& value = console.parameters[console.parameterCount - 1];
        value = std::min(value * 10 + (byte - '0'), 9999);
    } else if (byte == ';') {
        if (!console.parameterStarted && console.parameterCount < kMaxParameters) ++console.parameterCount;
        console.parameterStarted = false;
    } else if (byte == '"') {
        console.state = ParseState::Quoted;
    } else if (byte == '=' || byte == '?' || byte == ' ') {
        // Mode prefixes and padding carry no parameter of their own.
    } else if (byte >= 0x40 && byte <= 0x7E) {
        console.state = ParseState::Text;
        Execute(byte);
    } else if (byte == 27) {
        // A broken-off sequence gives way to the next one.
        console.state = ParseState::Escape;
    } else {
        console.state = ParseState::Text;
    }
}

}  // namespace

void ConsoleWrite(std::string_view bytes) {
    console.row = std::min<int>(VideoCursorRow(), Rows() - 1);
    console.column = std::min<int>(VideoCursorColumn(), kColumns - 1);
    for (char byte : bytes) Feed(static_cast<uint8_t>(byte));
    VideoSetCursorPos(static_cast<uint8_t>(console.row), static_cast<uint8_t>(console.column));
}

uint8_t ConsoleAttribute() { return console.attribute; }
void ConsoleSetAttribute(uint8_t attribute) { console.attribute = attribute; }
void ConsoleReset() { console = Console{}; }

namespace internal {
void ResetConsole() { ConsoleReset(); }
}  // namespace internal

}  // namespace pc

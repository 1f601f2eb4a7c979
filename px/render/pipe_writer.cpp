// The pipe-code writer.
#include "px/render/pipe_writer.h"

#include <array>

#include "px/core/state.h"
#include "px/sys/services.h"

namespace px {

// Turns a text into screen cells and attribute changes. WritePipeText takes PipeOffset from the
// hardware cursor, passes the stretches between bars to WriteTextRun and lets DecodePipeCode act
// on up to two characters after each bar. Both move the shared PipeOffset, so it must be set
// before either runs; the hardware cursor follows only once, at the end.
uint8_t PipeAttribute = 0x07;
uint16_t PipeOffset = 0;

namespace {

constexpr uint16_t kRowBytes = 160;
constexpr std::size_t kMaxText = 255;

// Lower-case letters give -1 too, so a code has to pass through Capital first.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char Capital(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// One row is enough because callers check after each advance, which is a row at most; the column
// stays the same.
void BottomCheck() {
    if (PipeOffset > ScreenLastOffset) {
        ScrollWindowUp(1, 1, static_cast<uint8_t>(ScreenLines), 80);
        PipeOffset = static_cast<uint16_t>(PipeOffset - kRowBytes);
    }
}

// Stores one cell; nothing lands outside the text buffer, wherever the
// cursor stood.
void PutCell(uint8_t character) {
    if (PipeOffset + 1u >= kTextScreenBytes) return;
    uint8_t* screen = TextScreen();
    screen[PipeOffset] = character;
    screen[PipeOffset + 1] = PipeAttribute;
}

}  // namespace

void WriteTextRun(std::string_view text) {
    for (char ch : text) {
        auto c = static_cast<uint8_t>(ch);
        if (c == 8) {
            // From column 1 the step back lands in column 80 of the row above; at offset 0 it
            // would wrap around.
            if (PipeOffset > 0) {
                PipeOffset = static_cast<uint16_t>(PipeOffset - 2);
                PutCell(' ');
            }
        } else if (c == 10) {
            PipeOffset = static_cast<uint16_t>(PipeOffset + kRowBytes);
        } else if (c == 13) {
            PipeOffset = static_cast<uint16_t>(PipeOffset - PipeOffset % kRowBytes);
        } else {
            PutCell(c);
            PipeOffset = static_cast<uint16_t>(PipeOffset + 2);
        }
        BottomCheck();
    }
}

Text<2> DecodePipeCode(std::string_view code) {
    if (code == "CS") return {};
    if (code == "LF") {
        uint16_t next = static_cast<uint16_t>(PipeOffset + kRowBytes);
        // Offset 170 in row 2 becomes 330, less 330 % 160 = 10, so 320, the start of row 3.
        PipeOffset = static_cast<uint16_t>(next - next % kRowBytes);
        BottomCheck();
        return {};
    }
    if (code.size() == 2 && HexValue(code[0]) >= 0 && HexValue(code[1]) >= 0) {
        PipeAttribute = static_cast<uint8_t>(HexValue(code[0]) * 16 + HexValue(code[1]));
        return {};
    }
    // The bar is written at once and only what followed it goes back, so a second bar can still
    // open a code: "||1F" writes one bar, then sets 1Fh.
    WriteTextRun("|");
    return Text<2>(code);
}

void WritePipeText(std::string_view text) {
    text = text.substr(0, kMaxText);
    if (text.empty()) return;
    PipeOffset = static_cast<uint16_t>((WhereColumn() - 1) * 2 + (WhereRow() - 1) * kRowBytes);

    // The text is worked on in a copy whose unread part starts at `start`;
    // a code that is put back is written just in front of the unread part.
    std::array<char, kMaxText> work{};
    std::copy(text.begin(), text.end(), work.begin());
    std::size_t start = 0;
    std::size_t end = text.size();
    for (;;) {
        std::string_view rest(work.data() + start, end - start);
        std::size_t bar = rest.find('|');
        if (bar == std::string_view::npos) break;
        WriteTextRun(rest.substr(0, bar));
        std::size_t codeStart = start + bar + 1;
        std::size_t codeLength = std::min<std::size_t>(2, end - codeStart);
        std::array<char, 2> code{};
        for (std::size_t i = 0; i < codeLength; ++i) code[i] = Capital(work[codeStart + i]);
        Text<2> back = DecodePipeCode(std::string_view(code.data(), codeLength));
        // At most the characters just taken come back, so they fit in front of the unread part,
        // now capitalised.
        start = codeStart + codeLength - back.length;
        std::copy_n(back.chars.data(), back.length, work.begin() + start);
    }
    WriteTextRun(std::string_view(work.data() + start, end - start));
    SetCursorPos(static_cast<uint8_t>(PipeOffset / kRowBytes + 1),
                 static_cast<uint8_t>((PipeOffset % kRowBytes) / 2 + 1));
}

}  // namespace px

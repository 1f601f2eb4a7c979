// The reader's thin layer over the platform.
#include "reader/sys.h"

#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace reader {

// Thin wrappers pass the reader's calls on to the platform, with a small console writer on top.
// WriteText, ClearScreen and DeleteLine share TextAttr and the platform's cursor, which counts
// from 0 while SetCursorPos and CursorRow count from 1. ReadKey and KeyPressed share
// PendingScanCode, so an extended key arrives in two calls.
uint8_t TextAttr = 0x07;

namespace {

// The second half of an extended key, given by the next ReadKey.
uint8_t PendingScanCode = 0;

constexpr uint8_t kLastRow = kScreenRowCount - 1;
constexpr uint8_t kLastColumn = kScreenColumnCount - 1;

// On the last row the number stays at 24 and the screen moves up instead, which keeps WriteText
// inside the 25 visible rows.
void NextRow(uint8_t& row) {
    if (row < kLastRow) {
        ++row;
    } else {
        pc::VideoScrollUp(1, TextAttr, 0, 0, kLastRow, kLastColumn);
    }
}

}  // namespace

uint8_t* TextScreen() { return pc::TextMemory(); }

void SetTextMode() { pc::VideoSetMode(0x03); }

void SetCursorPos(uint8_t row, uint8_t column) {
    pc::VideoSetCursorPos(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1));
}

uint8_t CursorRow() { return static_cast<uint8_t>(pc::VideoCursorRow() + 1); }

uint16_t CursorShape() { return pc::VideoCursorShape(); }

void SetCursorShape(uint16_t shape) { pc::VideoSetCursorShape(shape); }

void OutPort(uint16_t port, uint8_t value) { pc::OutPort(port, value); }

uint8_t InPort(uint16_t port) { return pc::InPort(port); }

void ClearScreen() {
    // A count of 0 blanks the whole window, as in the video BIOS.
    pc::VideoScrollUp(0, TextAttr, 0, 0, kLastRow, kLastColumn);
    pc::VideoSetCursorPos(0, 0);
}

void DeleteLine() {
    pc::VideoScrollUp(1, TextAttr, pc::VideoCursorRow(), 0, kLastRow, kLastColumn);
}

void WriteText(std::string_view text) {
    uint8_t row = pc::VideoCursorRow();
    uint8_t column = pc::VideoCursorColumn();
    uint8_t* screen = pc::TextMemory();
    for (char c : text) {
        const uint8_t ch = static_cast<uint8_t>(c);
        if (ch == '\r') {
            column = 0;
        } else if (ch == '\n') {
            NextRow(row);
        } else if (ch == 8) {
            if (column > 0) --column;
        } else {
            // Two bytes per cell, character then attribute: row 2, column 5 gives 2 * 160 + 10 =
            // 330 and 331.
            screen[row * kRowBytes + column * 2] = ch;
            screen[row * kRowBytes + column * 2 + 1] = TextAttr;
            // The wrap comes right after column 80 is filled, so WriteLine with exactly 80
            // characters from column 1 leaves an empty row behind.
            if (++column > kLastColumn) {
                column = 0;
                NextRow(row);
            }
        }
    }
    pc::VideoSetCursorPos(row, column);
}

void WriteLine(std::string_view text) {
    WriteText(text);
    WriteText("\r\n");
}

void WriteStdout(std::string_view bytes) { pc::DosWriteStdout(bytes); }

bool KeyPressed() { return PendingScanCode != 0 || pc::KeyAvailable(); }

uint8_t ReadKey() {
    if (PendingScanCode != 0) {
        const uint8_t scan = PendingScanCode;
        PendingScanCode = 0;
        return scan;
    }
    const uint16_t key = pc::KeyRead();
    const uint8_t character = static_cast<uint8_t>(key & 0xFF);
    // A key word of 0x4800 returns 0 now and 0x48 on the next call.
    if (character == 0) PendingScanCode = static_cast<uint8_t>(key >> 8);
    return character;
}

// KeyPressed also counts a waiting scan code, so no half key is left over.
void FlushKeyboard() {
    while (KeyPressed()) ReadKey();
}

void Delay(uint16_t milliseconds) { pc::WaitMicroseconds(uint32_t{milliseconds} * 1000); }

void ReleaseTimeSlice() { pc::Idle(); }

void Sound(uint16_t hertz) { pc::SpeakerOn(hertz); }

void NoSound() { pc::SpeakerOff(); }

uint16_t FileOpenRead(std::string_view name, uint16_t& handle) {
    const pc::DosResult result = pc::DosOpen(name, 0);
    // Overwritten even on failure; use the handle only when the result is 0.
    handle = static_cast<uint16_t>(result.value);
    return result.error;
}

uint16_t FileSeekFromEnd(uint16_t handle, int32_t offset) {
    // Origin 2 is the file end, so offsets into the file are negative.
    return pc::DosSeek(handle, offset, 2).error;
}

uint16_t FileRead(uint16_t handle, void* buffer, uint16_t count, uint16_t& got) {
    const pc::DosResult result = pc::DosRead(handle, buffer, count);
    // Zero bytes without an error means end of file, which Peek relies on.
    got = static_cast<uint16_t>(result.value);
    return result.error;
}

uint16_t FileClose(uint16_t handle) { return pc::DosClose(handle); }

void ExitProgram(int code) { pc::Terminate(code); }

}  // namespace reader

// The text stream of the runtime, over DOS handles.
#include "reader/text_file.h"

#include <cstdio>

#include "reader/sys.h"

namespace reader {

namespace {

constexpr uint8_t kEndOfFileMark = 26;

// The next byte without taking it; false at the physical end.
bool Peek(TextFile& file, uint8_t& byte) {
    if (file.position >= file.filled) {
        uint16_t got = 0;
        const uint16_t error =
            FileRead(file.handle, file.buffer.data(), static_cast<uint16_t>(file.buffer.size()), got);
        if (error != 0) RuntimeError(error);
        file.position = 0;
        file.filled = got;
        if (got == 0) return false;
    }
    byte = file.buffer[file.position];
    return true;
}

}  // namespace

// The stop can come while a faded palette and a hidden cursor are in force;
// the text mode brings back the adapter's palette and cursor, and the
// message is written in light grey, so it is always seen.
void RuntimeError(uint16_t code) {
    char message[32] = {};
    std::snprintf(message, sizeof message, "Runtime error %03u", static_cast<unsigned>(code));
    SetTextMode();
    TextAttr = 0x07;
    WriteLine(message);
    ExitProgram(code);
}

void TextReset(TextFile& file, std::string_view name) {
    file.position = 0;
    file.filled = 0;
    const uint16_t error = FileOpenRead(name, file.handle);
    if (error != 0) RuntimeError(error);
    file.open = true;
}

bool TextEof(TextFile& file) {
    uint8_t byte = 0;
    return !Peek(file, byte) || byte == kEndOfFileMark;
}

void TextReadLine(TextFile& file, LineText& line) {
    line.length = 0;
    uint8_t byte = 0;
    while (Peek(file, byte) && byte != '\r' && byte != '\n' && byte != kEndOfFileMark) {
        if (line.length < kMaxLineLength) line.chars[line.length++] = static_cast<char>(byte);
        ++file.position;
    }
    if (Peek(file, byte) && byte == '\r') ++file.position;
    if (Peek(file, byte) && byte == '\n') ++file.position;
}

void TextClose(TextFile& file) {
    if (!file.open) return;
    file.open = false;
    const uint16_t error = FileClose(file.handle);
    if (error != 0) RuntimeError(error);
}

}  // namespace reader

// The runtime's text stream for reading a file line by line, with the
// I/O-error stop: any DOS error ends the program at once with
// "Runtime error NNN" and NNN as the exit code.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace reader {

constexpr int kMaxLineLength = 255;

// A length-prefixed text of at most 255 characters.
struct LineText {
    uint8_t length = 0;
    std::array<char, kMaxLineLength> chars{};
    std::string_view View() const { return {chars.data(), length}; }
};

struct TextFile {
    uint16_t handle = 0;
    bool open = false;
    std::array<uint8_t, 128> buffer{};
    uint16_t position = 0;
    uint16_t filled = 0;
};

void TextReset(TextFile& file, std::string_view name);  // open for reading
// At the physical end or at a byte 26, the DOS end-of-file mark.
bool TextEof(TextFile& file);
// Reads up to the line end (CR LF, CR or LF) and past it; characters after
// the 255th are skipped.
void TextReadLine(TextFile& file, LineText& line);
void TextClose(TextFile& file);

[[noreturn]] void RuntimeError(uint16_t code);

}  // namespace reader

// The editable text form of stored text-mode screens, shared by the build
// tools that turn such sources into program data.
//
// Sources are UTF-8 with LF line ends; every character is a code page 437
// glyph written as its Unicode equivalent. A screen source holds optional
// "#" comment lines, then three blocks in this order, each a line holding
// only its name and one line of 80 characters per screen row:
//   chars:  the glyphs of the cells
//   fg:     hex digits 0-F, the foreground colour of each cell
//   bg:     hex digits 0-F, the background; 8-F set the blink bit:
//           attribute = fg | (bg & 7) << 4 | (bg >= 8 ? 80h : 0)
// Blank lines may follow the bg: block, nothing else.
//
// Every fault is reported as a SourceError whose message names the file
// and the line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace screen_source {

struct SourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws a SourceError "FILE:LINE: WHAT" (no line part when line is 0).
[[noreturn]] void Refuse(const std::filesystem::path& file, std::size_t line,
                         const std::string& what);

std::string ReadWholeFile(const std::filesystem::path& file);

// Lines split at LF; a final LF ends the last line rather than starting an
// empty one. A CR before the LF is dropped.
std::vector<std::string> SplitLines(const std::string& text);

std::u32string DecodeUtf8(const std::string& bytes, const std::filesystem::path& file,
                          std::size_t line);

// Unicode to code page 437; the printable ASCII range wins where the
// table gives a character twice.
uint8_t ToCp437(char32_t c, const std::filesystem::path& file, std::size_t line);

// The cells of a screen source with the given number of rows: character
// and attribute byte per cell, 160 bytes a row.
std::vector<uint8_t> ReadScreenCells(const std::filesystem::path& file, int rows);

// Bytes as the inside of a C++ braced list, 16 a line: " 0x50, 0x00, ...".
void AppendByteList(std::string& out, std::span<const uint8_t> bytes);

// Written beside the target first and renamed, so a failed run leaves no
// half-written output.
void WriteOutput(const std::filesystem::path& file, const std::string& bytes);

}  // namespace screen_source

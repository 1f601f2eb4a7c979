// Dumps of the display, chosen by the file's extension:
//   .txt   the visible text rows as UTF-8, code page 437 glyphs, 80 a row
//   .bin   the same rows' raw cells, 160 bytes a row
//   .png   the display as a screen shows it, with the DAC in force; text
//          cells 8 dots wide (640x400) unless SetPictureCellWidth asks for
//          the VGA's nine (720x400)
//   .dac   the 768 bytes of the DAC
//   .json  mode, text rows, cursor and background (bright or blink)
// The text rows are 25 or 50 by the text mode; in a graphics mode the text
// memory's first 25 rows.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/video.h"

namespace host {

enum class DumpKind { Text, Cells, Png, Dac, Json };

// The cell width of the .png dumps that follow, for the whole process.
void SetPictureCellWidth(pc::CellWidth cells);

std::optional<DumpKind> DumpKindForPath(std::string_view path);
// The endings of the dumps, in the order messages name them, and that
// list as words: ".txt, .bin, .png, .dac or .json".
struct DumpEnding {
    std::string_view ending;
    DumpKind kind;
};
inline constexpr std::array<DumpEnding, 5> kDumpEndings = {{
    {"txt", DumpKind::Text}, {"bin", DumpKind::Cells}, {"png", DumpKind::Png}, {"dac", DumpKind::Dac},
    {"json", DumpKind::Json},
}};
std::string DumpEndingsText();

std::string TextDump();
std::string CellDump();
std::string DacDump();
std::string JsonDump();

// Writes the dump its extension names; false (with a message in error) when
// the extension is unknown or the file cannot be written.
bool WriteDump(const std::string& path, std::string& error);

}  // namespace host
